#pragma once

#include "ActionLookup.h"
#include "playlists/PlaylistSet.h"

#include <QList>
#include <QWidget>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTreeView;

namespace tavlo {

class Options;
class PlaylistListModel;

// The playlist tabs over the displayed playlist, shown as a report (columns)
// or as a plain list; both styles share one selection. It follows the set,
// renames a tab in place, and can be lent to another window's panel.
class PlaylistArea : public QWidget {
    Q_OBJECT
public:
    PlaylistArea(Options &options, PlaylistSet &set, ActionLookup action, QWidget *parent = nullptr);

    // The tabs' and the rows' context menus, made with the window's menus;
    // `emptyMenu` opens off the rows or with none selected.
    void setMenus(QMenu *tabMenu, QMenu *entryMenu, QMenu *emptyMenu = nullptr);

    PlaylistListModel *model() const { return m_model; }
    QTreeView *reportView() const { return m_list; }
    bool isListStyle() const;
    void setListStyle(bool list);
    // Gives the keyboard to the style on show.
    void focusView();

    // The current row of the shown style, else the first.
    int currentRow() const;
    // The selected rows of the displayed playlist, in order.
    QList<int> selectedRows() const;
    void selectAll();
    // Makes `row` the one selected (and current) row.
    void selectRow(int row);
    // Exactly `rows` are selected afterwards; the current row stays.
    void selectRows(const QList<int> &rows);
    void clearSelection();
    void scrollToRow(int row);
    // Shows the playing playlist with its playing row near the top.
    // The row near the top of the view, as Show Current places the playing one.
    void revealRow(int entry);

    void startRename(int tab);
    void commitRename();
    // The playlist a tab menu command is for: the tab the menu was opened
    // on while it is open, else the displayed one.
    int commandTab() const;

    // Lent to another window and given back to the splitter it was taken
    // from, showing if it showed when lent and `mayShow` allows.
    QWidget *lend();
    void giveBack(bool mayShow);

    // The tabs and the lists scroll themselves, also at their ends.
    bool scrollsItself(const QWidget *widget) const;
    // The status line's entry count for the displayed playlist.
    QString countText() const;
    // The header marks `column` as the one the list was sorted by.
    void showSortIndicator(int column, bool ascending);
    // Refuses with the blocked playlist's message.
    void refuse(EditResult result);

signals:
    // A double-click or Enter on a row of the displayed playlist.
    void entryActivated(int row);
    // The user changed the selection with the left mouse button.
    void selectionChangedByMouse();
    void countChanged();
    void commandRequested(Command command);
    // The user turned to another tab of the strip (it is displayed by then).
    void tabChosen(int playlist);
    // A click on the header of a field's column (not the playing mark's, not "#").
    void columnSortRequested(int column);
    // Files and folders dropped on the list, in order; `source` is the
    // widget of ours they were dragged from, else null.
    void filesDropped(const QStringList &paths, QObject *source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildViews();
    void syncTabs();
    void onPlaylistSelected(int index);
    void showLoading();
    void openTabMenu(const QPoint &pos);
    // The middle button on a row: it alone is selected, then the action the
    // settings give the modifiers held runs.
    void middleClick(QAbstractItemView *view, QPoint at, Qt::KeyboardModifiers modifiers);
    void openListMenu(QAbstractItemView *view, const QPoint &pos);

    Options &m_options;
    PlaylistSet &m_set;
    ActionLookup m_action;
    QMenu *m_tabMenu = nullptr;
    QMenu *m_entryMenu = nullptr;
    QMenu *m_emptyMenu = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_views = nullptr;
    QTreeView *m_list = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QListView *m_listStyle = nullptr;
    PlaylistListModel *m_model = nullptr;
    QLineEdit *m_renameEdit = nullptr;
    int m_renameTab = -1;
    int m_tabMenuTab = -1;
    bool m_syncingTabs = false;

    QSplitter *m_home = nullptr; // where it was lent from
    bool m_lent = false;
    bool m_wasVisible = true;
    QList<int> m_homeSizes;
};

} // namespace tavlo
