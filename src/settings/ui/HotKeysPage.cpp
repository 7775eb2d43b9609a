/*
 * Shows the hot-key table as a three-column list and lets the user set the selected row's key by
 * pressing it in a capture field. The page keeps no keys of its own: edits go to HotKeyTable, and
 * its keyChanged and globalChanged signals redraw a row through showRow. Selecting a row copies
 * its key into the field and clears the warning. Setting a key shows a warning when another row
 * holds the same one. The Global Hotkey button toggles the selected row's global flag and is
 * disabled when GlobalKeys is not available.
 */
#include "HotKeysPage.h"

#include "app/Commands.h"
#include "app/HotKeys.h"
#include "i18n/ui/WindowMessages.h"
#include "platform/GlobalKeys.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavlo {

namespace {
enum Column { ActionColumn, KeyColumn, GlobalColumn };
}

KeyCaptureField::KeyCaptureField(QWidget *parent) : QLineEdit(parent)
{
    setProperty(hotkeys::kCaptureProperty, true);
    setReadOnly(true);
}

bool KeyCaptureField::event(QEvent *event)
{
    // Every key is for capture: no shortcut takes it, Tab does not leave.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override keeps window and application shortcuts from taking the key.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Key presses are handled here before QWidget::event can use Tab or Backtab to move the
        // focus.
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void KeyCaptureField::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // A key that keyText cannot name emits nothing and leaves the field as it was.
    if (const std::optional<QString> text = hotkeys::keyText(
            {event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey()}))
        emit captured(*text);
}

QString HotKeysPage::builtInKeyTaken()
{
    // Used when lng::message finds no text for kKeyTakenMessage.
    return QStringLiteral("This key is already taken by another action");
}

HotKeysPage::HotKeysPage(HotKeyTable &table, GlobalKeys &global, QWidget *parent)
    : QWidget(parent), m_table(table), m_globalKeys(global)
{
    setObjectName(QStringLiteral("HotKeysPage"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Action"), QStringLiteral("Key"), QStringLiteral("Global")});
    const auto rows = hotKeyTable();
    for (int row = 0; row < int(rows.size()); ++row) {
        auto *item = new QTreeWidgetItem(m_list);
        const QString label = QString::fromLatin1(rows[size_t(row)].label);
        item->setText(ActionColumn, label);
        // The English label is stored under kBuiltInNameRole before lng::useHotKeyActionNames is
        // run over the list.
        item->setData(ActionColumn, lng::kBuiltInNameRole, label);
    }
    lng::useHotKeyActionNames(m_list);
    // Keys are filled only after every item exists, since showRow does nothing for a row that has
    // no item.
    for (int row = 0; row < int(rows.size()); ++row)
        showRow(row);
    m_list->header()->setSectionResizeMode(ActionColumn, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);

    m_clear = new QAction(QStringLiteral("Clear"), m_list);
    m_clear->setObjectName(QStringLiteral("Clear1"));
    m_list->addAction(m_clear);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Clearing stores an empty key for the selected row through the same path as a captured key.
    connect(m_clear, &QAction::triggered, this, [this] { setSelectedKey(QString()); });

    m_field = new KeyCaptureField(this);
    m_field->setObjectName(QStringLiteral("Edit12"));
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("HotKeyWarning"));
    m_warning->setStyleSheet(QStringLiteral("color: #c00000"));
    m_global = new QPushButton(QStringLiteral("Global Hotkey"), this);
    m_global->setObjectName(QStringLiteral("Button12"));
    m_global->setEnabled(m_globalKeys.isAvailable());
    if (!m_globalKeys.isAvailable())
        m_global->setToolTip(QStringLiteral("This desktop does not give keys to programs."));

    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(m_field);
    keyRow->addWidget(m_warning, 1);
    keyRow->addWidget(m_global);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(keyRow);

    connect(m_field, &KeyCaptureField::captured, this, &HotKeysPage::setSelectedKey);
    connect(m_global, &QPushButton::clicked, this, [this] {
        // Without a selected row the click does nothing.
        if (selectedRow() >= 0)
            m_table.toggleGlobal(selectedRow(), m_globalKeys);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &HotKeysPage::showSelection);
    connect(&m_table, &HotKeyTable::keyChanged, this, &HotKeysPage::showRow);
    connect(&m_table, &HotKeyTable::globalChanged, this, &HotKeysPage::showRow);
}

void HotKeysPage::selectRow(int row)
{
    if (QTreeWidgetItem *item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
}

int HotKeysPage::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // -1 means no row is selected; callers check for it before touching the table.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void HotKeysPage::setSelectedKey(const QString &text)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The table is set first, so otherRowWith sees the new key; the list row is redrawn by the
    // keyChanged signal.
    m_table.setKey(row, text);
    m_field->setText(text);
    // Both rows keep the key; the lower one is the one that fires.
    const bool taken = m_table.otherRowWith(row, text) >= 0;
    QString message = lng::message(window(), kKeyTakenMessage);
    if (message.isEmpty())
        message = builtInKeyTaken();
    m_warning->setText(taken ? message : QString());
}

void HotKeysPage::showRow(int row)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    if (!item)
        return;
    item->setText(KeyColumn, m_table.key(row));
    item->setText(GlobalColumn, m_table.isGlobal(row) ? QStringLiteral("yes") : QStringLiteral("no"));
    // The field follows the table only for the selected row, so edits from elsewhere show up there
    // too.
    if (row == selectedRow())
        m_field->setText(m_table.key(row));
}

void HotKeysPage::showSelection()
{
    m_field->setText(m_table.key(selectedRow()));
    // Any warning belongs to the previous row's edit, so it is cleared when the selection moves.
    m_warning->clear();
}

} // namespace tavlo
