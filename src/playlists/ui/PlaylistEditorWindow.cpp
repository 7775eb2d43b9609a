/*
 * Mirrors PlaylistSet as one tree row per playlist, position for position, and runs whole-playlist
 * commands on the rows. Each PlaylistSet signal is applied in place (insert, remove, swap, rename,
 * counts, current), and a reset rebuilds every row. Every text change made by the window runs with
 * m_updating set, so itemChanged only treats the user's edits as renames. Commands map selected
 * rows to playlist indices, check them against the set's count and call PlaylistSet. The clipboard
 * holds a copy of one playlist's entries until a hide that is not spontaneous.
 */
#include "PlaylistEditorWindow.h"

#include "platform/ui/MessageBoxes.h"
#include "playlists/PlaylistSet.h"

#include <QAction>
#include <QHeaderView>
#include <QHideEvent>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlo {

PlaylistEditorWindow::PlaylistEditorWindow(PlaylistSet &set, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_set(set)
{
    setObjectName(QStringLiteral("TForm25"));
    setWindowTitle(QStringLiteral("Playlist Editor"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Playlist"), QStringLiteral("Items")});
    m_list->setColumnWidth(0, 400);
    m_list->setColumnWidth(1, 100);
    // Without a stretching last section the columns keep their 400 and 100 widths.
    m_list->header()->setStretchLastSection(false);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only Rename edits; a double click activates.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    auto action = [this](const char *caption, auto slot) {
        auto *a = new QAction(QString::fromLatin1(caption), m_list);
        m_list->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Activate, like Copy and Paste, uses the lowest selected row.
    m_activate = action("Activate", [this] {
        if (const int row = selectedRow(); row >= 0)
            activate(row);
    });
    m_rename = action("Rename", [this] { startRename(); });
    m_delete = action("Delete", [this] { deleteSelected(); });
    m_add = action("Add Playlist", [this] { emit newPlaylistRequested(); });
    m_copy = action("Copy", [this] {
        if (const int row = selectedRow(); row >= 0)
            copy(row);
    });
    m_paste = action("Paste", [this] { paste(); });
    m_cut = action("Cut", [this] { cut(); });

    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { activate(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QTreeWidget::itemChanged, this, &PlaylistEditorWindow::renamed);

    // A row stands for the tab at its position, so the rows follow every change
    // of the tabs: an operation on a row must never reach another playlist.
    connect(&m_set, &PlaylistSet::playlistsReset, this, &PlaylistEditorWindow::rebuild);
    connect(&m_set, &PlaylistSet::playlistInserted, this, [this](int i) {
        // Sets m_updating and restores its previous value on leaving scope, so nested guards, as
        // in paintCurrent, leave it set.
        const QScopedValueRollback guard(m_updating, true);
        // Inserting at i shifts the later rows down, as in the set.
        m_list->insertTopLevelItem(i, makeRow(i));
        paintCurrent();
    });
    connect(&m_set, &PlaylistSet::playlistRemoved, this, [this](int i) {
        const QScopedValueRollback guard(m_updating, true);
        // Detaches the row and frees it; takeTopLevelItem gives null for a bad index, and deleting
        // null does nothing.
        delete m_list->takeTopLevelItem(i);
        paintCurrent();
    });
    connect(&m_set, &PlaylistSet::playlistsSwapped, this, [this](int a, int b) {
        const QScopedValueRollback guard(m_updating, true);
        // Only the two swapped rows are rewritten from the set; the items stay and their texts
        // trade places.
        for (int i : {a, b})
            if (QTreeWidgetItem *item = m_list->topLevelItem(i)) {
                item->setText(0, m_set.at(i).name);
                item->setText(1, QString::number(m_set.entryCount(i)));
            }
        paintCurrent();
    });
    connect(&m_set, &PlaylistSet::playlistRenamed, this, [this](int i) {
        if (QTreeWidgetItem *item = m_list->topLevelItem(i)) {
            const QScopedValueRollback guard(m_updating, true);
            item->setText(0, m_set.at(i).name);
        }
    });
    // Entry changes only touch the count column of the playlist the signal names.
    connect(&m_set, &PlaylistSet::entriesInserted, this, &PlaylistEditorWindow::setCount);
    connect(&m_set, &PlaylistSet::entriesRemoved, this, &PlaylistEditorWindow::setCount);
    connect(&m_set, &PlaylistSet::playlistLoaded, this, &PlaylistEditorWindow::setCount);
    connect(&m_set, &PlaylistSet::currentChanged, this, &PlaylistEditorWindow::paintCurrent);

    resize(520, 300);
    rebuild();
}

PlaylistEditorWindow::~PlaylistEditorWindow()
{
    // An open rename editor commits while the list is torn down; this window is gone by then.
    disconnect(m_list, nullptr, this, nullptr);
}

void PlaylistEditorWindow::open()
{
    // Rows are rebuilt from the set on every open, then the window is raised and focused.
    rebuild();
    show();
    raise();
    activateWindow();
}

QTreeWidgetItem *PlaylistEditorWindow::makeRow(int playlist) const
{
    auto *item = new QTreeWidgetItem({m_set.at(playlist).name, QString::number(m_set.entryCount(playlist))});
    // The editable flag lets editItem open an editor, while NoEditTriggers keeps clicks and keys
    // from opening one.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

void PlaylistEditorWindow::rebuild()
{
    const QScopedValueRollback guard(m_updating, true);
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < m_set.count(); ++i)
        items << makeRow(i);
    m_list->addTopLevelItems(items);
    paintCurrent();
}

void PlaylistEditorWindow::paintCurrent()
{
    const QScopedValueRollback guard(m_updating, true);
    // Other rows use the palette's text brush, so the previously current row loses its blue.
    const QBrush normal = m_list->palette().brush(QPalette::Text);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        // When current() matches no row, such as -1, no row is blue.
        const QBrush brush = i == m_set.current() ? QBrush(Qt::blue) : normal;
        item->setForeground(0, brush);
        item->setForeground(1, brush);
    }
}

void PlaylistEditorWindow::setCount(int playlist)
{
    // Signals naming a playlist with no row, or past the set's count, are ignored.
    if (QTreeWidgetItem *item = m_list->topLevelItem(playlist); item && playlist < m_set.count()) {
        const QScopedValueRollback guard(m_updating, true);
        item->setText(1, QString::number(m_set.entryCount(playlist)));
    }
}

QList<int> PlaylistEditorWindow::selectedRows() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        rows << m_list->indexOfTopLevelItem(item);
    // Sorted ascending, so selectedRow gives the topmost selected row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int PlaylistEditorWindow::selectedRow() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void PlaylistEditorWindow::activate(int row)
{
    if (row < 0 || row >= m_set.count())
        return;
    // Selecting goes through the set, and the rows are recolored at once.
    m_set.selectPlaylist(row);
    paintCurrent();
}

void PlaylistEditorWindow::startRename()
{
    // With no selection, topLevelItem(-1) gives null and nothing opens.
    if (QTreeWidgetItem *item = m_list->topLevelItem(selectedRow()))
        m_list->editItem(item, 0);
}

void PlaylistEditorWindow::renamed(QTreeWidgetItem *item, int column)
{
    // Skips changes the window made itself and any change to the count column.
    if (m_updating || column != 0)
        return;
    const int row = m_list->indexOfTopLevelItem(item);
    if (row < 0 || row >= m_set.count())
        return;
    // The filtered name is written back under the guard so this setText does not call renamed
    // again.
    const QString name = filterPlaylistName(item->text(0));
    {
        const QScopedValueRollback guard(m_updating, true);
        item->setText(0, name);
    }
    // This editor renames blocked playlists too: the name typed here is the
    // whole name, marker included.
    if (m_set.at(row).isBlocked())
        m_set.toggleBlocked(row);
    // The name is applied only after any blocked marker was cleared above.
    m_set.rename(row, name);
}

void PlaylistEditorWindow::refuseBlocked()
{
    messages::refusal(this, QStringLiteral("Playlist is blocked"));
}

void PlaylistEditorWindow::deleteSelected()
{
    QList<int> rows = selectedRows();
    // From the bottom up, so the rows still to go keep their positions.
    std::reverse(rows.begin(), rows.end());
    for (int row : rows) {
        // Rows past the set's count are skipped.
        if (row >= m_set.count())
            continue;
        // Each playlist is selected before its delete. A blocked one shows a refusal and the loop
        // goes on, while Busy stops it: rows {0,2,5} are tried as 5, 2, 0, and Busy at 2 leaves 0
        // alone.
        m_set.selectPlaylist(row);
        const EditResult r = m_set.deletePlaylist(row);
        if (r == EditResult::Blocked)
            refuseBlocked();
        else if (r == EditResult::Busy)
            return;
    }
}

void PlaylistEditorWindow::copy(int row)
{
    if (row < 0 || row >= m_set.count())
        return;
    const Playlist &p = m_set.at(row);
    // A copy replaces whatever was copied before.
    m_clipboard = p.entries();
}

void PlaylistEditorWindow::paste()
{
    const int row = selectedRow();
    // Appends the copied entries to the topmost selected playlist; nothing happens with an empty
    // clipboard or no selection.
    if (!m_clipboard || row < 0 || row >= m_set.count())
        return;
    m_set.appendEntries(row, *m_clipboard);
}

void PlaylistEditorWindow::cut()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_set.count())
        return;
    // The playlist is activated and copied before the delete, so a blocked refusal still leaves
    // the copy in the clipboard.
    activate(row);
    copy(row);
    const EditResult r = m_set.deletePlaylist(row);
    if (r == EditResult::Blocked)
        refuseBlocked();
}

void PlaylistEditorWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hide Qt reports as spontaneous, from the window system, keeps the clipboard; one from
    // hide() or close() drops it.
    if (!event->spontaneous())
        m_clipboard.reset();
}

} // namespace tavlo
