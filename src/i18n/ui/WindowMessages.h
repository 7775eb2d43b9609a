#pragma once

#include <QString>

#include <Qt>

class QAbstractItemView;
class QWidget;

namespace tavlo::lng {

// Texts of the message table that a window shows in its dialogs. The window
// names the entry and its built-in text once; the translator puts the entry
// of the language in use into it, like any caption, and the window reads it
// when it speaks.
void useMessage(QWidget *window, int index, const QString &builtIn);
QString message(const QWidget *window, int index);

// The property a message is kept in, for the translator.
QByteArray messageProperty(int index);
// The entry a property name holds, or -1 when it is not a message.
int messageIndexOf(const QByteArray &property);

// The hot-key list's action names: the first column of `view`, whose rows
// keep their built-in names under this role, takes the language's names.
inline constexpr int kBuiltInNameRole = Qt::UserRole + 17;
void useHotKeyActionNames(QAbstractItemView *view);
bool usesHotKeyActionNames(const QWidget *view);

} // namespace tavlo::lng
