#pragma once

#include <QLineEdit>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavlo {

class GlobalKeys;
class HotKeyTable;

// The field a key is typed into: every key press but a lone modifier
// becomes a key text, Tab and Enter included; nothing is typed.
class KeyCaptureField : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyCaptureField(QWidget *parent = nullptr);

signals:
    // "" for a key that binds nothing (the Super keys).
    void captured(const QString &keyText);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The "HotKeys" page's list: each action of the table with its key and
// whether it is taken from the whole desktop; the key field sets the
// selected row's key, "Clear" in the list's menu empties it, and
// "Global Hotkey" takes it from the desktop or lets it go.
class HotKeysPage : public QWidget {
    Q_OBJECT
public:
    // The settings window's message shown when a key is already taken.
    static constexpr int kKeyTakenMessage = 8;
    static QString builtInKeyTaken();

    HotKeysPage(HotKeyTable &table, GlobalKeys &global, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    KeyCaptureField *keyField() const { return m_field; }
    QLabel *warning() const { return m_warning; }
    QPushButton *globalButton() const { return m_global; }
    QAction *clearAction() const { return m_clear; }

    void selectRow(int row);
    int selectedRow() const;

private:
    void setSelectedKey(const QString &text);
    void showRow(int row);
    void showSelection();

    HotKeyTable &m_table;
    GlobalKeys &m_globalKeys;
    QTreeWidget *m_list = nullptr;
    KeyCaptureField *m_field = nullptr;
    QLabel *m_warning = nullptr;
    QPushButton *m_global = nullptr;
    QAction *m_clear = nullptr;
};

} // namespace tavlo
