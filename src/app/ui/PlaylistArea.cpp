/*
 * Shows the playlist set as a strip of tabs over one of two views of the displayed playlist: a
 * report-style tree with columns and a plain list, sharing one model and one selection model. The
 * tabs are rebuilt from the set whenever playlists are reset, inserted, removed or swapped, and
 * m_syncingTabs keeps those rebuilds from feeding back into the set as selections. It also runs
 * inline tab renaming, the tab and list context menus, middle-click actions and loading marks, and
 * can be lent to another window and put back. Requests it does not carry out itself leave as
 * signals.
 */
#include "PlaylistArea.h"

#include "ListColumns.h"
#include "MenuEnabling.h"
#include "PlaylistDragDrop.h"
#include "platform/ui/MessageBoxes.h"
#include "playlists/ui/PlaylistListModel.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/StoredColour.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace tavlo {

using C = Command;

PlaylistArea::PlaylistArea(Options &options, PlaylistSet &set, ActionLookup action, QWidget *parent)
    : QWidget(parent), m_options(options), m_set(set), m_action(std::move(action))
{
    setObjectName(QStringLiteral("PlaylistPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabs->installEventFilter(this);
    // m_syncingTabs is set while syncTabs or onPlaylistSelected move the tab bar, so those moves
    // do not select again in the set; a negative index comes when the last tab goes.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (m_syncingTabs || i < 0)
            return;
        m_set.selectPlaylist(i);
        emit tabChosen(i);
    });
    connect(m_tabs, &QTabBar::customContextMenuRequested, this, &PlaylistArea::openTabMenu);
    layout->addWidget(m_tabs);

    // The views must exist before the overlay layout below places m_views.
    buildViews();
    // A tab whose file is still being read says so over its empty list.
    auto *viewArea = new QWidget;
    // The view stack and the loading label share one grid cell, so the label sits centred over the
    // list.
    auto *overlay = new QGridLayout(viewArea);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addWidget(m_views, 0, 0);
    m_loadingLabel = new QLabel(QStringLiteral("Loading…"));
    m_loadingLabel->setObjectName(QStringLiteral("LoadingLabel"));
    m_loadingLabel->setEnabled(false);
    m_loadingLabel->hide();
    overlay->addWidget(m_loadingLabel, 0, 0, Qt::AlignCenter);
    layout->addWidget(viewArea, 1);

    m_renameEdit = new QLineEdit(this);
    m_renameEdit->setObjectName(QStringLiteral("RenameEdit"));
    m_renameEdit->hide();
    // Characters that filterPlaylistName strips vanish as they are typed; the cursor moves back by
    // the number removed, so with the cursor at 5 and one character dropped it lands at 4, never
    // below 0.
    connect(m_renameEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString clean = filterPlaylistName(text);
        if (clean != text) {
            const int cursor = m_renameEdit->cursorPosition() - int(text.size() - clean.size());
            m_renameEdit->setText(clean);
            m_renameEdit->setCursorPosition(std::max(0, cursor));
        }
    });
    // Enter commits and puts focus back on the list.
    connect(m_renameEdit, &QLineEdit::returnPressed, this, [this] {
        commitRename();
        m_list->setFocus();
    });

    connect(&m_set, &PlaylistSet::playlistsReset, this, &PlaylistArea::syncTabs);
    connect(&m_set, &PlaylistSet::playlistInserted, this, &PlaylistArea::syncTabs);
    connect(&m_set, &PlaylistSet::playlistRemoved, this, &PlaylistArea::syncTabs);
    connect(&m_set, &PlaylistSet::playlistsSwapped, this, &PlaylistArea::syncTabs);
    // Only a tab that already exists is renamed; otherwise the next syncTabs picks up the name.
    connect(&m_set, &PlaylistSet::playlistRenamed, this, [this](int i) {
        if (i < m_tabs->count())
            m_tabs->setTabText(i, m_set.at(i).name);
    });
    connect(&m_set, &PlaylistSet::currentChanged, this, &PlaylistArea::onPlaylistSelected);
    connect(&m_set, &PlaylistSet::entriesInserted, this, &PlaylistArea::countChanged);
    connect(&m_set, &PlaylistSet::entriesRemoved, this, &PlaylistArea::countChanged);
    // A finished load changes both the tab's loading mark and the entry count.
    connect(&m_set, &PlaylistSet::playlistLoaded, this, [this] {
        showLoading();
        emit countChanged();
    });
    // The first sync makes the tabs match the set as it is at construction.
    syncTabs();

    // Drops on the tabs and on both views are handled there; its dropped files and refusals come
    // back out through this widget.
    auto *dragDrop = new PlaylistDragDrop(*this, m_set, m_tabs, {m_list, m_listStyle});
    connect(dragDrop, &PlaylistDragDrop::filesDropped, this, &PlaylistArea::filesDropped);
    connect(dragDrop, &PlaylistDragDrop::refused, this, &PlaylistArea::refuse);
}

void PlaylistArea::buildViews()
{
    // The model is parented to this widget and reads the set directly.
    m_model = new PlaylistListModel(m_set, this);
    m_model->setPlayingIcons(style()->standardIcon(QStyle::SP_MediaPlay), style()->standardIcon(QStyle::SP_MediaPause));
    m_model->setSelectionColour(colourFromStored(m_options.integer(opt::Interface_Selection)));
    m_model->setShowAlbums(m_options.flag(opt::Playlist_ShowAlb));
    // Only the two options used by the model are followed; changes to any other key are ignored
    // here.
    connect(&m_options, &Options::changed, this, [this](OptionKey key) {
        if (key == opt::Playlist_ShowAlb)
            m_model->setShowAlbums(m_options.flag(opt::Playlist_ShowAlb));
        else if (key == opt::Interface_Selection)
            m_model->setSelectionColour(colourFromStored(m_options.integer(opt::Interface_Selection)));
    });

    m_list = new QTreeView;
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setAlternatingRowColors(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The caption column serves only the list style view, so the report view hides it.
    m_list->setColumnHidden(PlaylistListModel::ListCaptionColumn, true);
    QHeaderView *header = m_list->header();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    // Column 0 holds the playing mark and is kept at kMarkColumnWidth.
    header->resizeSection(0, kMarkColumnWidth);
    // The playing mark's column keeps its width: its divider offers no resizing.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // A click asks for a sort; the header itself never sorts the rows.
    header->setSectionsClickable(true);
    // Clicks on the mark and number columns ask for no sort.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (column != PlaylistListModel::MarkColumn && column != PlaylistListModel::NumberColumn)
            emit columnSortRequested(column);
    });
    // Columns 1 to kListColumns start at 100 pixels wide.
    for (int c = 1; c <= kListColumns; ++c)
        header->resizeSection(c, 100);
    // Whether column 0 is dragged away or another column is dropped before it, column 0 is moved
    // back to visual position 0.
    connect(header, &QHeaderView::sectionMoved, this, [header] {
        // The playing mark stays the first column.
        if (header->visualIndex(0) != 0)
            header->moveSection(header->visualIndex(0), 0);
    });
    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex &i) { emit entryActivated(i.row()); });

    // The list style view shows only the caption column of the same model.
    m_listStyle = new QListView;
    m_listStyle->setObjectName(QStringLiteral("ListStyleView"));
    m_listStyle->setModel(m_model);
    m_listStyle->setModelColumn(PlaylistListModel::ListCaptionColumn);
    m_listStyle->setUniformItemSizes(true);
    m_listStyle->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listStyle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_listStyle, &QAbstractItemView::activated, this,
            [this](const QModelIndex &i) { emit entryActivated(i.row()); });
    // Both styles show one selection.
    m_listStyle->setSelectionModel(m_list->selectionModel());
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_list), static_cast<QAbstractItemView *>(m_listStyle)}) {
        // "Play track with single click": a plain click plays; Ctrl and Shift
        // still only select. Where the style activates on one click already, it plays once.
        connect(view, &QAbstractItemView::clicked, this, [this, view](const QModelIndex &i) {
            if (m_options.flag(opt::Lst_A) && QGuiApplication::keyboardModifiers() == Qt::NoModifier &&
                !view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view))
                emit entryActivated(i.row());
        });
        // The viewport filters let eventFilter catch middle clicks on either view.
        view->viewport()->installEventFilter(this);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &pos) { openListMenu(view, pos); });
    }
    // Since both views share this selection model, one connection covers both; changes made
    // without the left button down, by keys or by code, emit nothing.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            emit selectionChangedByMouse();
    });

    // Page 0 is the report view and page 1 the list style; isListStyle compares the current page.
    m_views = new QStackedWidget;
    m_views->addWidget(m_list);
    m_views->addWidget(m_listStyle);
}

// The menus are not owned here; until they are set, the menu openers return without showing
// anything.
void PlaylistArea::setMenus(QMenu *tabMenu, QMenu *entryMenu, QMenu *emptyMenu)
{
    m_tabMenu = tabMenu;
    m_entryMenu = entryMenu;
    m_emptyMenu = emptyMenu;
}

void PlaylistArea::openListMenu(QAbstractItemView *view, const QPoint &pos)
{
    const QPoint at = view->viewport()->mapToGlobal(pos);
    // The entry menu needs a displayed playlist, a click on a row and a nonempty selection;
    // anything else falls to the empty-area menu.
    if (m_set.current() >= 0 && view->indexAt(pos).isValid() && !selectedRows().isEmpty()) {
        if (m_entryMenu)
            m_entryMenu->popup(at);
        return;
    }
    if (!m_emptyMenu)
        return;
    const bool tab = m_set.count() > 0;
    // With no playlist at all, Add Files, Add Folder and Delete Playlist stay disabled while the
    // menu is open; popup does not block, so their states come back when the menu hides.
    enableWhileOpen(m_emptyMenu, {{m_action(C::AddFiles), tab}, {m_action(C::AddFolder), tab},
                                  {m_action(C::DeletePlaylist), tab}});
    m_emptyMenu->popup(at);
}

// ---- tabs ------------------------------------------------------------------

void PlaylistArea::syncTabs()
{
    // Surplus tabs are removed from the end, then the rest are renamed or appended by position, so
    // tab i shows playlist i.
    m_syncingTabs = true;
    while (m_tabs->count() > m_set.count())
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int i = 0; i < m_set.count(); ++i) {
        if (i < m_tabs->count())
            m_tabs->setTabText(i, m_set.at(i).name);
        else
            m_tabs->addTab(m_set.at(i).name);
    }
    // With m_syncingTabs set, this change does not reach the set again through currentChanged.
    m_tabs->setCurrentIndex(m_set.current());
    // An empty set hides the strip.
    m_tabs->setVisible(m_set.count() > 0);
    m_syncingTabs = false;
    showLoading();
    emit countChanged();
}

void PlaylistArea::showLoading()
{
    // Loading tabs get the disabled text colour and a tooltip; an invalid QColor gives the tab
    // back the bar's normal text colour.
    const QColor waiting = palette().color(QPalette::Disabled, QPalette::WindowText);
    for (int i = 0; i < m_tabs->count() && i < m_set.count(); ++i) {
        const bool loading = m_set.isLoading(i);
        m_tabs->setTabTextColor(i, loading ? waiting : QColor());
        m_tabs->setTabToolTip(i, loading ? QStringLiteral("Loading…") : QString());
    }
    m_loadingLabel->setVisible(m_set.isLoading(m_set.current()));
}

void PlaylistArea::onPlaylistSelected(int index)
{
    // A selection can arrive before the tabs have caught up with the set, so the strip is rebuilt
    // first.
    if (m_tabs->count() != m_set.count())
        syncTabs();
    m_syncingTabs = true;
    m_tabs->setCurrentIndex(index);
    m_syncingTabs = false;
    m_tabs->setVisible(m_set.count() > 0);
    showLoading();
    emit countChanged();
}

void PlaylistArea::showSortIndicator(int column, bool ascending)
{
    QHeaderView *header = m_list->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QString PlaylistArea::countText() const
{
    const Playlist *p = m_set.currentPlaylist();
    // No playlist and an empty playlist both give empty text, so no "0" is shown.
    return p && p->entryCount() > 0 ? QString::number(p->entryCount()) : QString();
}

void PlaylistArea::refuse(EditResult result)
{
    // Only Blocked shows a message; any other result passes silently.
    if (result == EditResult::Blocked)
        messages::refusal(window(), QStringLiteral("Playlist is blocked"));
}

void PlaylistArea::startRename(int tab)
{
    if (tab < 0 || tab >= m_set.count())
        return;
    // A blocked playlist never opens the rename box; the refusal message shows instead.
    if (m_set.at(tab).isBlocked())
        return refuse(EditResult::Blocked);
    const QRect r = m_tabs->tabRect(tab);
    const QPoint topLeft = m_tabs->mapTo(this, r.topLeft());
    // The edit box covers the tab's rectangle, mapped into this widget's coordinates and inset by
    // one pixel at the top left.
    m_renameEdit->setGeometry(topLeft.x() + 1, topLeft.y() + 1, r.width() - 4, r.height());
    m_renameEdit->setText(m_set.at(tab).name);
    m_renameTab = tab;
    m_renameEdit->show();
    m_renameEdit->raise();
    m_renameEdit->selectAll();
    m_renameEdit->setFocus();
    // The application-wide filter lets a press anywhere end the rename; commitRename removes it
    // again.
    qApp->installEventFilter(this);
}

void PlaylistArea::commitRename()
{
    // The visibility check makes a second commit, as from Enter followed by a click, do nothing.
    if (!m_renameEdit->isVisible())
        return;
    qApp->removeEventFilter(this);
    m_renameEdit->hide();
    if (m_renameTab >= 0 && m_renameTab < m_set.count())
        refuse(m_set.rename(m_renameTab, m_renameEdit->text()));
    m_renameTab = -1;
}

void PlaylistArea::openTabMenu(const QPoint &pos)
{
    if (!m_tabMenu)
        return;
    const int tab = m_tabs->tabAt(pos);
    // A click beside the tabs targets the displayed playlist; commandTab returns this tab while
    // the menu is open.
    m_tabMenuTab = tab >= 0 ? tab : m_set.current();
    const int n = m_set.count();
    // Move Left needs a tab on the left and Move Right one on the right: with 3 tabs and tab 2
    // chosen, only Move Left is enabled.
    m_action(C::MoveLeft)->setEnabled(n > 1 && m_tabMenuTab > 0);
    m_action(C::MoveRight)->setEnabled(n > 1 && m_tabMenuTab < n - 1);
    const Playlist *p = m_set.currentPlaylist();
    // These check marks show the displayed playlist's state.
    m_action(C::BlockPlaylist)->setChecked(p && p->isBlocked());
    m_action(C::ExcludeFromShuffle)->setChecked(p && p->isExcludedFromShuffle());
    // exec blocks until the menu closes; only then is the chosen tab forgotten and both moves
    // enabled again for keys and other menus.
    m_tabMenu->exec(m_tabs->mapToGlobal(pos));
    m_tabMenuTab = -1;
    m_action(C::MoveLeft)->setEnabled(true);
    m_action(C::MoveRight)->setEnabled(true);
}

int PlaylistArea::commandTab() const
{
    // Outside the tab menu, commands act on the displayed playlist.
    return m_tabMenuTab >= 0 ? m_tabMenuTab : m_set.current();
}

// ---- rows ------------------------------------------------------------------

bool PlaylistArea::isListStyle() const
{
    return m_views->currentWidget() == m_listStyle;
}

void PlaylistArea::setListStyle(bool list)
{
    m_views->setCurrentWidget(list ? static_cast<QWidget *>(m_listStyle) : m_list);
    // The view action matching the shown style is checked.
    m_action(list ? C::ViewList : C::ViewReport)->setChecked(true);
}

void PlaylistArea::focusView()
{
    (isListStyle() ? static_cast<QWidget *>(m_listStyle) : m_list)->setFocus();
}

int PlaylistArea::currentRow() const
{
    const QModelIndex index = (isListStyle() ? static_cast<QAbstractItemView *>(m_listStyle) : m_list)->currentIndex();
    // With no current index, row 0 is returned.
    return index.isValid() ? index.row() : 0;
}

QList<int> PlaylistArea::selectedRows() const
{
    // Both views share m_list's selection model, so this serves either style; rows come back
    // ascending, whatever the order they were selected in.
    QList<int> rows;
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PlaylistArea::selectAll()
{
    m_list->selectAll();
}

void PlaylistArea::selectRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    // The row also becomes the current index, so keyboard moves continue from it.
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PlaylistArea::selectRows(const QList<int> &rows)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // One range per run of neighbours: a million single rows would crawl.
    QItemSelection selection;
    const int last = m_model->columnCount() - 1;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        // The <= test also merges duplicates: rows {3, 1, 2, 2, 7} sort to {1, 2, 2, 3, 7} and
        // give the ranges 1–3 and 7–7.
        while (j + 1 < sorted.size() && sorted[j + 1] <= sorted[j] + 1)
            ++j;
        // A run is dropped whole if it starts below 0 or ends past the last row.
        if (sorted[i] >= 0 && sorted[j] < m_model->rowCount())
            selection.select(m_model->index(sorted[i], 0), m_model->index(sorted[j], last));
        i = j + 1;
    }
    // ClearAndSelect replaces the previous selection; an empty list clears it.
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void PlaylistArea::clearSelection()
{
    m_list->selectionModel()->clearSelection();
}

void PlaylistArea::scrollToRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The report view scrolls to column 1, the first column after the playing mark.
    if (isListStyle())
        m_listStyle->scrollTo(m_model->index(row, PlaylistListModel::ListCaptionColumn));
    else
        m_list->scrollTo(m_model->index(row, 1));
}

void PlaylistArea::revealRow(int entry)
{
    if (isListStyle()) {
        m_listStyle->scrollTo(m_model->index(entry, PlaylistListModel::ListCaptionColumn));
        return;
    }
    // The playing row comes near the top, with a little of the row above showing.
    m_list->scrollTo(m_model->index(entry, 1), QAbstractItemView::PositionAtTop);
    QScrollBar *bar = m_list->verticalScrollBar();
    // The view scrolls per pixel, so this shows 10 pixels of the row above; at the top the scroll
    // bar clamps the value at its minimum.
    bar->setValue(bar->value() - 10);
}

// ---- lending ---------------------------------------------------------------

QWidget *PlaylistArea::lend()
{
    // Only the first lend records the home splitter, visibility and sizes; repeated lends keep
    // that first record.
    if (!m_lent) {
        // The cast gives null when the parent is not a splitter; giveBack then only restores
        // visibility.
        m_home = qobject_cast<QSplitter *>(parentWidget());
        m_wasVisible = isVisible();
        m_homeSizes = m_home ? m_home->sizes() : QList<int>();
        m_lent = true;
    }
    return this;
}

void PlaylistArea::giveBack(bool mayShow)
{
    if (!m_lent)
        return;
    m_lent = false;
    // Behind the pane that stayed; still in its place when the borrower never took it.
    if (m_home && m_home->indexOf(this) < 0)
        m_home->addWidget(this);
    // The area shows again only if it was visible when lent and the caller allows it.
    setVisible(m_wasVisible && mayShow);
    // The splitter gets back the sizes it had at lend time.
    if (m_home)
        m_home->setSizes(m_homeSizes);
}

// ---- events ----------------------------------------------------------------

bool PlaylistArea::scrollsItself(const QWidget *widget) const
{
    // True for the widgets that handle wheel movement themselves.
    return widget == m_list || widget == m_listStyle || widget == m_tabs;
}

bool PlaylistArea::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere outside the rename box ends the rename.
    if (m_renameEdit && m_renameEdit->isVisible()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress)
        && watched != m_renameEdit) {
        // A press on a child of the edit box counts as inside; a press on an object that is not a
        // widget commits.
        auto *w = qobject_cast<QWidget *>(watched);
        // The press is not consumed; it still reaches its target after the commit.
        if (!w || !m_renameEdit->isAncestorOf(w))
            commitRename();
    }
    if (watched == m_tabs) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click on the strip deletes or renames depending on Playlist_C; consuming it
            // keeps the tab bar from acting on it.
            emit commandRequested(m_options.flag(opt::Playlist_C) ? C::DeletePlaylist : C::RenamePlaylist);
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            // Wheel up selects the next playlist and down the previous one; a purely horizontal
            // turn selects nothing but is still consumed.
            if (wheel->angleDelta().y() > 0)
                m_set.selectNext();
            else if (wheel->angleDelta().y() < 0)
                m_set.selectPrevious();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && (watched == m_list->viewport() || watched == m_listStyle->viewport())) {
        auto *press = static_cast<QMouseEvent *>(event);
        // Other buttons pass on to the view untouched.
        if (press->button() == Qt::MiddleButton) {
            middleClick(watched == m_list->viewport() ? static_cast<QAbstractItemView *>(m_list) : m_listStyle,
                        press->position().toPoint(), press->modifiers());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlaylistArea::middleClick(QAbstractItemView *view, QPoint at, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = view->indexAt(at);
    if (!index.isValid())
        return;
    // The clicked row becomes the only selection, so the chosen command acts on it.
    selectRow(index.row());
    // The first of plain, Alt, Ctrl, Shift whose modifier state matches.
    const OptionKey key = !(modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) ? opt::Playlist_MMB
                          : (modifiers & Qt::AltModifier)                                            ? opt::Playlist_aMMB
                          : (modifiers & Qt::ControlModifier)                                        ? opt::Playlist_cMMB
                                                                                                     : opt::Playlist_sMMB;
    static constexpr Command kActions[] = {C::AddToQueue,      C::AddToFavorites,   C::FileInfo,         C::FileLocation,
                                           C::RemoveDeadItems, C::RemoveDuplicates, C::SendToNewPlaylist};
    const int choice = m_options.integer(key); // 0 "[Disable]"
    // Choices 1 to 7 map to kActions in order, so 3 emits FileInfo; any value outside that range
    // emits nothing.
    if (choice >= 1 && choice <= int(std::size(kActions)))
        emit commandRequested(kActions[choice - 1]);
}

} // namespace tavlo
