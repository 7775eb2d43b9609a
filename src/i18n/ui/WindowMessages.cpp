/*
 * Keeps a window's message texts, and the hot-key list's flag, as dynamic Qt properties on the
 * widget. Each message is stored under the prefix plus its index, so the translator can recognise
 * message properties by name.
 */
#include "WindowMessages.h"

#include <QAbstractItemView>
#include <QVariant>
#include <QWidget>

namespace tavlo::lng {

namespace {
constexpr char kPrefix[] = "tavloMessage";
constexpr char kActionNames[] = "tavloHotKeyActionNames";
} // namespace

QByteArray messageProperty(int index)
{
    return QByteArray(kPrefix) + QByteArray::number(index);
}

int messageIndexOf(const QByteArray &property)
{
    if (!property.startsWith(kPrefix))
        return -1;
    bool ok = false;
    // sizeof counts the closing zero, hence the minus one; e.g. "tavloMessage12" gives 12, and a
    // non-numeric suffix gives -1.
    const int index = property.mid(int(sizeof kPrefix) - 1).toInt(&ok);
    return ok ? index : -1;
}

void useMessage(QWidget *window, int index, const QString &builtIn)
{
    const QByteArray name = messageProperty(index);
    // The built-in text is set only once, so a translation already stored is kept.
    if (!window->property(name).isValid())
        window->setProperty(name, builtIn);
}

QString message(const QWidget *window, int index)
{
    return window->property(messageProperty(index)).toString();
}

void useHotKeyActionNames(QAbstractItemView *view)
{
    view->setProperty(kActionNames, true);
}

bool usesHotKeyActionNames(const QWidget *view)
{
    return view->property(kActionNames).toBool();
}

} // namespace tavlo::lng
