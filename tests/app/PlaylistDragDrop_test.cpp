/*
 * Drives a PlaylistArea shown inside a splitter window with synthetic drag, drop, click and
 * context-menu events, then checks the playlist order, selection, playing mark, requests and drop
 * markers that follow. Rig builds fresh options, a PlaylistSet and three menus, and fills
 * playlists with numbered entries. It also hands the area a lookup that makes one QAction per
 * Command on first request. dragOver and drop replay the enter, move and drop sequence a window
 * system sends, and the area's replies are read from the events' acceptance. The two last tests
 * move the real pointer with xdotool instead and skip themselves when it or an X display is
 * missing.
 */
#include "app/PlaylistDrops.h"
#include "app/ui/PlaylistArea.h"
#include "app/ui/PlaylistDragDrop.h"
#include "playlists/ui/PlaylistListModel.h"
#include "settings/Options.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace tavlo;

namespace {
// Test fixture whose constructor shows the area and waits until the window is exposed, so later
// visualRect and tabRect values are real on-screen geometry.
struct Rig {
    Rig()
    {
        // The area asks for actions through this lambda, so it and the tests get the same QAction
        // object for a given Command.
        area = new PlaylistArea(*options, set, [this](Command c) { return action(c); });
        area->setMenus(&tabMenu, &entryMenu, &emptyMenu);
        home.addWidget(area);
        home.resize(700, 400);
        home.show();
        // Until the window is mapped the views have no laid-out rows or tabs, and every point the
        // tests compute from visualRect or tabRect would be meaningless.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&home));
    }
    // operator[] inserts an empty pointer for a Command not seen before, which is then filled, so
    // repeated calls for one Command return one lasting QAction owned by the map.
    QAction *action(Command c)
    {
        std::unique_ptr<QAction> &a = actions[c];
        if (!a)
            a = std::make_unique<QAction>();
        return a.get();
    }
    // A playlist of `n` entries titled "1".."n".
    int playlist(int n, const QString &name = QString())
    {
        // Each entry is twelve flat strings appended in one call; the first two are the number i,
        // which makes titles() read "1".."n", and the path is "/m/<i>.mp3".
        const int index = set.createPlaylist(name);
        QStringList lines;
        for (int i = 1; i <= n; ++i)
            lines << QString::number(i) << QString::number(i) << "Artist" << "Album" << "1" << "2024" << "03:00"
                  << "Rock" << "320 kbps" << "f.mp3" << QStringLiteral("/m/%1.mp3").arg(i) << "mp3";
        set.appendLines(index, lines);
        return index;
    }
    QStringList titles(int p) const
    {
        QStringList out;
        // Reads the Title field row by row, giving the playlist's current order as a list that
        // tests compare whole.
        for (int i = 0; i < set.entryCount(p); ++i)
            out << set.field(p, i, Field::Title);
        return out;
    }
    // These lookups go by object name and give nullptr when no child has it; the tests dereference
    // the results without checking.
    QTabBar *tabs() const { return area->findChild<QTabBar *>("TabControl1"); }
    QTreeView *list() const { return area->reportView(); }
    QListView *listStyle() const { return area->findChild<QListView *>("ListStyleView"); }
    QWidget *rowMark() const { return area->findChild<QWidget *>("RowDropMark"); }
    QWidget *tabMark() const { return area->findChild<QWidget *>("TabDropMark"); }

    // Declared before the area's owner so the actions outlive the area that holds pointers to
    // them.
    std::map<Command, std::unique_ptr<QAction>> actions;
    std::unique_ptr<Options> options = test::freshOptions("drag-drop");
    PlaylistSet set;
    QMenu tabMenu, entryMenu, emptyMenu;
    // Declared after options, set and the menus, so it is destroyed first and takes the area with
    // it while everything the area refers to still exists.
    QSplitter home;
    PlaylistArea *area = nullptr; // the splitter's
};

// A drag passing over `target` at `at` and let go there, as the window
// system delivers it; returns whether the last move over it was taken.
bool dragOver(QWidget *target, const QMimeData &data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Enter then move mirrors the order a real drag brings; the area may set up its state on enter
    // and decides acceptance on move, which is what the return value reports.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &move);
    return move.isAccepted();
}

void drop(QWidget *target, const QMimeData &data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The drag-over step runs first so the drop finds the same state a real drag would have left,
    // including a shown marker to hide.
    dragOver(target, data, at, modifiers);
    // CopyAction is always the proposed action; a move is asked for only through the Shift
    // modifier passed along.
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &dropped);
}

QPoint rowCentre(QAbstractItemView *view, int row, int column)
{
    // The centre of the item's visual rectangle, in viewport coordinates, is where the drag events
    // are aimed.
    return view->visualRect(view->model()->index(row, column)).center();
}
} // namespace

TEST(PlaylistDragDrop, SelectedRowsDroppedOnAnotherRowMoveBeforeItInBothStyles)
{
    Rig rig;
    const int p = rig.playlist(5);
    // Playing entry "2" lets the test see the playing mark follow its entry through both moves.
    rig.set.setPlaying(p, 1); // "2"
    // The same steps run against the tree view and then the list view; the loop body ends by
    // restoring the order 1..5 so the second pass starts alike.
    for (bool listStyle : {false, true}) {
        rig.area->setListStyle(listStyle);
        QAbstractItemView *view = listStyle ? static_cast<QAbstractItemView *>(rig.listStyle()) : rig.list();
        // The list view shows its caption in its own column, while the tree view is aimed at
        // column 1.
        const int column = listStyle ? PlaylistListModel::ListCaptionColumn : 1;
        QWidget *viewport = view->viewport();
        rig.area->selectRows({1, 2});
        // The drag carries rows 1 and 2, titles "2" and "3", matching the selection just made.
        const std::unique_ptr<QMimeData> rows = entriesMimeData(rig.set, p, {1, 2});

        // Over an unselected row a 2-pixel line marks its top edge.
        EXPECT_TRUE(dragOver(viewport, *rows, rowCentre(view, 4, column)));
        // The marker is a child of the viewport, a full-width strip 2 pixels high whose top is the
        // top of row 4.
        ASSERT_TRUE(rig.rowMark()->isVisible());
        EXPECT_EQ(rig.rowMark()->parentWidget(), viewport);
        EXPECT_EQ(rig.rowMark()->geometry(),
                  QRect(0, view->visualRect(view->model()->index(4, column)).top(), viewport->width(), 2));
        // Over a selected row, or below the rows, a drop would do nothing: no line, refused.
        EXPECT_FALSE(dragOver(viewport, *rows, rowCentre(view, 2, column)));
        EXPECT_FALSE(rig.rowMark()->isVisible());
        // Row 1 is one of the dragged rows and the point near the bottom is past the last row, so
        // both drops must leave 1..5 unchanged.
        drop(viewport, *rows, rowCentre(view, 1, column));
        drop(viewport, *rows, QPoint(5, viewport->height() - 3));
        EXPECT_EQ(rig.titles(p), (QStringList{"1", "2", "3", "4", "5"}));

        // "2" and "3" go before "5": 1 4 2 3 5; the selection follows them to rows 2 and 3 and the
        // playing mark follows "2" to row 2.
        drop(viewport, *rows, rowCentre(view, 4, column));
        EXPECT_FALSE(rig.rowMark()->isVisible());
        EXPECT_EQ(rig.titles(p), (QStringList{"1", "4", "2", "3", "5"}));
        EXPECT_EQ(rig.area->selectedRows(), (QList<int>{2, 3}));
        EXPECT_EQ(rig.set.at(p).playingIndex, 2);

        // And back: the one row onto the first.
        rig.area->selectRows({1});
        // Row 1 now holds "4"; dropped on row 0 it becomes first, and the playing "2" ends at row
        // 2.
        drop(viewport, *entriesMimeData(rig.set, p, {1}), rowCentre(view, 0, column));
        EXPECT_EQ(rig.titles(p), (QStringList{"4", "1", "2", "3", "5"}));
        EXPECT_EQ(rig.area->selectedRows(), QList<int>{0});
        EXPECT_EQ(rig.set.field(p, rig.set.at(p).playingIndex, Field::Title), "2");
        // Put back for the other style.
        rig.set.reorderEntries(p, {1, 2, 3, 0, 4});
    }
}

TEST(PlaylistDragDrop, ATabDraggedOntoAnotherMovesByWhichEdgeThePointerIsNear)
{
    Rig rig;
    // Four one-entry playlists; names() keeps only the first word of each name to keep the
    // expected lists short.
    for (const char *name : {"Alpha list", "Bravo list", "Charlie list", "Delta list"})
        rig.playlist(1, QString::fromLatin1(name));
    rig.set.setPlaying(3, 0);  // Delta plays
    rig.set.selectPlaylist(1); // Bravo is shown
    QTabBar *tabs = rig.tabs();
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < rig.set.count(); ++i)
            out << rig.set.at(i).name.section(' ', 0, 0);
        return out;
    };
    // Points 3 pixels inside a tab's left or right edge, at its vertical centre.
    auto leftPart = [&](int tab) { return QPoint(tabs->tabRect(tab).left() + 3, tabs->tabRect(tab).center().y()); };
    auto rightPart = [&](int tab) { return QPoint(tabs->tabRect(tab).right() - 3, tabs->tabRect(tab).center().y()); };
    // Each tab must be wider than the right-edge zone plus the two 3-pixel insets, or leftPart and
    // rightPart could land in the same zone.
    for (int i = 0; i < tabs->count(); ++i)
        ASSERT_GT(tabs->tabRect(i).width(), PlaylistDragDrop::kTabRightZone + 6);

    // The mark: 3 pixels at the left edge, or at the right edge near it.
    const std::unique_ptr<QMimeData> delta = tabMimeData(3);
    EXPECT_TRUE(dragOver(tabs, *delta, leftPart(1)));
    // Over the left part the marker is a 3-pixel strip along the tab's left edge, as tall as the
    // tab.
    EXPECT_EQ(rig.tabMark()->geometry(), QRect(tabs->tabRect(1).left(), tabs->tabRect(1).top(), 3, tabs->tabRect(1).height()));
    EXPECT_TRUE(rig.tabMark()->isVisible());
    EXPECT_TRUE(dragOver(tabs, *delta, rightPart(1)));
    EXPECT_EQ(rig.tabMark()->geometry().right(), tabs->tabRect(1).right());
    EXPECT_EQ(rig.tabMark()->width(), 3);

    // Leftwards onto a tab's left part: it takes that place, the ones between shift right.
    drop(tabs, *delta, leftPart(1));
    EXPECT_FALSE(rig.tabMark()->isVisible());
    EXPECT_EQ(names(), (QStringList{"Alpha", "Delta", "Bravo", "Charlie"}));
    EXPECT_EQ(rig.set.playingPlaylist(), 1);
    EXPECT_EQ(rig.set.at(1).playingIndex, 0);
    EXPECT_EQ(rig.set.current(), 2); // Bravo still shown
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(tabs->tabText(1), "Delta list");

    // Rightwards onto a tab's right edge: it takes that place, the ones between shift left.
    drop(tabs, *tabMimeData(0), rightPart(2));
    EXPECT_EQ(names(), (QStringList{"Delta", "Bravo", "Alpha", "Charlie"}));
    EXPECT_EQ(rig.set.playingPlaylist(), 0);
    EXPECT_EQ(rig.set.current(), 1);

    // Leftwards near the right edge, rightwards away from it, onto itself: nothing.
    drop(tabs, *tabMimeData(3), rightPart(0));
    drop(tabs, *tabMimeData(0), leftPart(2));
    drop(tabs, *tabMimeData(2), leftPart(2));
    EXPECT_EQ(names(), (QStringList{"Delta", "Bravo", "Alpha", "Charlie"}));
}

TEST(PlaylistDragDrop, RowsDroppedOnAnotherTabAreCopiedThereAndMovedWithShift)
{
    Rig rig;
    const int from = rig.playlist(4, "From list");
    // An empty target shows that the copied entries form the whole of its list.
    const int to = rig.playlist(0, "To list");
    rig.set.selectPlaylist(from);
    rig.set.toggleBlocked(to); // a blocked target still takes entries: only removing is refused
    QTabBar *tabs = rig.tabs();
    // The centre of a tab lies outside both edge zones, which here does not matter: an entry drop
    // is judged by the tab alone.
    const QPoint onTo = tabs->tabRect(to).center();

    // Over its own tab the rows have nowhere to go.
    EXPECT_FALSE(dragOver(tabs, *entriesMimeData(rig.set, from, {1}), tabs->tabRect(from).center()));
    EXPECT_TRUE(dragOver(tabs, *entriesMimeData(rig.set, from, {1}), onTo));

    // Rows given as {2, 0} arrive in list order, "1" then "3", and the source keeps all four
    // because this is a copy.
    drop(tabs, *entriesMimeData(rig.set, from, {2, 0}), onTo);
    EXPECT_EQ(rig.titles(to), (QStringList{"1", "3"}));
    EXPECT_EQ(rig.titles(from), (QStringList{"1", "2", "3", "4"}));

    // "4" plays at row 3, so removing row 1 must bring its mark down to row 2.
    rig.set.setPlaying(from, 3);
    drop(tabs, *entriesMimeData(rig.set, from, {1}), onTo, Qt::ShiftModifier);
    EXPECT_EQ(rig.titles(to), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(rig.titles(from), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(rig.set.at(from).playingIndex, 2);
    // Moving entries onto another tab does not switch the shown playlist.
    EXPECT_EQ(rig.set.current(), from);
}

TEST(PlaylistDragDrop, FilesFromOutsideAreHandedOnAndTabsAreNoFiles)
{
    Rig rig;
    rig.playlist(2);
    QSignalSpy dropped(rig.area, &PlaylistArea::filesDropped);
    QMimeData files;
    // One local file, one web address and one local path with no extension; none of these paths
    // need exist for this drop.
    files.setUrls({QUrl::fromLocalFile("/music/a.mp3"), QUrl("http://example.org/b.mp3"), QUrl::fromLocalFile("/music/c")});
    QWidget *viewport = rig.list()->viewport();
    EXPECT_TRUE(dragOver(viewport, files, QPoint(10, 10)));
    drop(viewport, files, QPoint(10, 10));
    ASSERT_EQ(dropped.size(), 1);
    // One signal carries all local paths in drop order; the web address is left out.
    EXPECT_EQ(dropped[0][0].toStringList(), (QStringList{"/music/a.mp3", "/music/c"}));

    // A dragged tab is not a list of files, so the list view refuses it.
    EXPECT_FALSE(dragOver(viewport, *tabMimeData(0), QPoint(10, 10)));
    QMimeData text;
    text.setText("words");
    EXPECT_FALSE(dragOver(viewport, text, QPoint(10, 10)));
    // Plain text is refused on the move and its drop emits nothing more, keeping the count at one.
    drop(viewport, text, QPoint(10, 10));
    EXPECT_EQ(dropped.size(), 1);
}

TEST(PlaylistDragDrop, AHeaderClickAsksForASortByItsColumnAndSortsNothingItself)
{
    Rig rig;
    const int p = rig.playlist(3);
    // Order 3 1 2 gives a sort something to change, so an unchanged order shows that no sort ran.
    rig.set.reorderEntries(p, {2, 0, 1});
    QSignalSpy asked(rig.area, &PlaylistArea::columnSortRequested);
    QHeaderView *header = rig.list()->header();
    auto click = [&](int column) {
        // Aims at the middle of the section, in header viewport coordinates, well away from any
        // divider.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // Columns 0 and 2 ask for nothing; 1, 3 and 12 each emit one request carrying their column
    // number.
    for (int column : {0, 1, 2, 3, 12})
        click(column);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0][0].toInt(), 1);
    EXPECT_EQ(asked[1][0].toInt(), 3);
    EXPECT_EQ(asked[2][0].toInt(), 12);
    EXPECT_EQ(rig.titles(p), (QStringList{"3", "1", "2"}));
    // With sorting off, the view never sorts its model itself on a header click, so only the
    // request path can reorder.
    EXPECT_FALSE(rig.list()->isSortingEnabled());

    // Passing false gives a descending indicator; it only draws and leaves the order as it was.
    rig.area->showSortIndicator(3, false);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(rig.titles(p), (QStringList{"3", "1", "2"}));
}

TEST(PlaylistDragDrop, TheResizeCursorShowsOnlyOverADividerThatResizes)
{
    Rig rig;
    rig.playlist(1);
    QHeaderView *header = rig.list()->header();
    QWidget *viewport = header->viewport();
    const int y = header->height() / 2;
    // The last pixel of a column's section, where its right-hand divider is.
    auto divider = [&](int column) { return header->sectionViewportPosition(column) + header->sectionSize(column) - 1; };
    // The pointer's moves reach the header through the X server, later:
    // wait for the shape each place should give.
    auto showsAt = [&](int x, Qt::CursorShape shape) {
        QTest::mouseMove(viewport, QPoint(x, y));
        // The shape is polled for up to five seconds, since the header changes it only after the
        // move reaches it.
        return test::waitFor([&] { return viewport->cursor().shape() == shape; }, 5000);
    };
    EXPECT_TRUE(showsAt(divider(1), Qt::SplitHCursor));
    EXPECT_TRUE(showsAt(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, Qt::ArrowCursor));
    // Column 4's divider must lie inside the viewport for the move to hit it.
    ASSERT_LT(divider(4), viewport->width());
    EXPECT_TRUE(showsAt(divider(4), Qt::SplitHCursor));
    // The fixed first column's divider offers no resizing.
    EXPECT_TRUE(showsAt(divider(0), Qt::ArrowCursor));
    // Checking column 4 again after column 0 shows the split shape still comes back after an
    // arrow, and 2 pixels past column 0's divider gives an arrow as well.
    EXPECT_TRUE(showsAt(divider(4), Qt::SplitHCursor));
    EXPECT_TRUE(showsAt(divider(0) + 2, Qt::ArrowCursor));
}

TEST(PlaylistDragDrop, ARightClickOnASelectedEntryOpensTheEntryMenuAndElsewhereTheEmptyAreaMenu)
{
    Rig rig;
    // These are the same objects the area receives through Rig::action, so their enabled state
    // shows what the area did.
    QAction *addFiles = rig.action(Command::AddFiles);
    QAction *addFolder = rig.action(Command::AddFolder);
    QAction *deletePlaylist = rig.action(Command::DeletePlaylist);
    rig.emptyMenu.addActions({addFiles, addFolder, deletePlaylist});
    rig.entryMenu.addAction("Cut");
    auto rightClick = [&](QPoint at) {
        QWidget *viewport = rig.list()->viewport();
        // The event is sent straight to the viewport with both local and global positions, as a
        // mouse-caused context-menu request.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    };

    // No tab: the adding items and Delete Playlist are off while the menu is open.
    rightClick(QPoint(20, 20));
    ASSERT_TRUE(test::waitFor([&] { return rig.emptyMenu.isVisible(); }));
    // The three actions are off only while the menu is open and come back on once it is hidden.
    EXPECT_FALSE(addFiles->isEnabled());
    EXPECT_FALSE(addFolder->isEnabled());
    EXPECT_FALSE(deletePlaylist->isEnabled());
    rig.emptyMenu.hide();
    EXPECT_TRUE(addFiles->isEnabled());
    EXPECT_TRUE(deletePlaylist->isEnabled());

    const int p = rig.playlist(3);
    Q_UNUSED(p);
    const QPoint onRow = rowCentre(rig.list(), 1, 1);
    // With no selection, a click on a row still gets the empty-area menu, now with its actions on
    // since a playlist exists.
    rig.area->clearSelection();
    rightClick(onRow);
    ASSERT_TRUE(test::waitFor([&] { return rig.emptyMenu.isVisible(); }));
    EXPECT_TRUE(addFiles->isEnabled());
    EXPECT_TRUE(deletePlaylist->isEnabled());
    rig.emptyMenu.hide();

    // Only a row that is selected brings up the entry menu.
    rig.area->selectRows({1});
    rightClick(onRow);
    ASSERT_TRUE(test::waitFor([&] { return rig.entryMenu.isVisible(); }));
    EXPECT_FALSE(rig.emptyMenu.isVisible());
    rig.entryMenu.hide();

    // Below the rows: the empty-area menu, whatever is selected.
    rightClick(QPoint(20, rig.list()->viewport()->height() - 5));
    ASSERT_TRUE(test::waitFor([&] { return rig.emptyMenu.isVisible(); }));
    EXPECT_FALSE(rig.entryMenu.isVisible());
    rig.emptyMenu.hide();
}

TEST(PlaylistDragDrop, ARealDragOnTheDisplayMovesTheSelectedRows)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    // The test needs a real pointer, so it runs only with the xdotool program on the xcb platform.
    if (xdotool.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs xdotool on an X display";
    Rig rig;
    const int p = rig.playlist(5);
    // The window is activated so the pointer events xdotool causes reach it.
    rig.home.activateWindow();
    QTreeView *view = rig.list();
    rig.area->selectRows({1, 2});
    const QPoint from = view->viewport()->mapToGlobal(rowCentre(view, 1, 1));
    const QPoint to = view->viewport()->mapToGlobal(rowCentre(view, 4, 1));
    // The hand's pace, not a wait for a result: the display sees a press, a
    // slow move past the drag distance, and a release over the fifth row.
    QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.2", "mousedown", "1"};
    // Eight steps, 0.1 seconds apart, each add one pixel to x and move y by i/8 of the way,
    // integer-divided, toward row 4.
    for (int i = 1; i <= 8; ++i)
        steps << "sleep" << "0.1" << "mousemove" << QString::number(from.x() + i)
              << QString::number(from.y() + (to.y() - from.y()) * i / 8);
    // The last move lands one pixel below row 4's centre, still inside that row, before the button
    // is released.
    steps << "sleep" << "0.3" << "mousemove" << QString::number(to.x()) << QString::number(to.y() + 1) << "sleep"
          << "0.3" << "mouseup" << "1";
    QProcess hand;
    hand.start(xdotool, steps);
    // First the helper is given up to 30 seconds to finish, then the order is polled, because the
    // drop is handled by the application's own event loop.
    ASSERT_TRUE(test::waitFor([&] { return hand.state() == QProcess::NotRunning; }, 30000));
    ASSERT_TRUE(test::waitFor([&] { return rig.titles(p) == QStringList{"1", "4", "2", "3", "5"}; }))
        << rig.titles(p).join(' ').toStdString();
    EXPECT_EQ(rig.area->selectedRows(), (QList<int>{2, 3}));
    EXPECT_FALSE(rig.rowMark()->isVisible());
}

TEST(PlaylistDragDrop, ARealTabDragOnTheDisplayMovesThePlaylist)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs xdotool on an X display";
    Rig rig;
    for (const char *name : {"Alpha list", "Bravo list", "Charlie list"})
        rig.playlist(1, QString::fromLatin1(name));
    rig.home.activateWindow();
    QTabBar *tabs = rig.tabs();
    const QPoint from = tabs->mapToGlobal(tabs->tabRect(2).center());
    // The target is 4 pixels inside tab 0's left edge, within its left part.
    const QPoint to = tabs->mapToGlobal(QPoint(tabs->tabRect(0).left() + 4, tabs->tabRect(0).center().y()));
    // The hand's pace, not a wait for a result.
    QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.2", "mousedown", "1"};
    // The pointer slides horizontally in eight equal steps along the tab bar's centre line.
    for (int i = 1; i <= 8; ++i)
        steps << "sleep" << "0.1" << "mousemove" << QString::number(from.x() + (to.x() - from.x()) * i / 8)
              << QString::number(from.y());
    steps << "sleep" << "0.3" << "mousemove" << QString::number(to.x()) << QString::number(to.y() + 1) << "sleep"
          << "0.3" << "mouseup" << "1";
    QProcess hand;
    hand.start(xdotool, steps);
    ASSERT_TRUE(test::waitFor([&] { return hand.state() == QProcess::NotRunning; }, 30000));
    // Charlie moving from 2 to 0 pushes Alpha and Bravo one place right, and the tab text follows.
    ASSERT_TRUE(test::waitFor([&] { return rig.set.at(0).name == "Charlie list"; })) << rig.set.at(0).name.toStdString();
    EXPECT_EQ(rig.set.at(1).name, "Alpha list");
    EXPECT_EQ(rig.set.at(2).name, "Bravo list");
    EXPECT_EQ(tabs->tabText(0), "Charlie list");
    EXPECT_FALSE(rig.tabMark()->isVisible());
}
