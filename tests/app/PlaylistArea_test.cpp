/*
 * Widget tests of PlaylistArea inside a QSplitter, the area at index 1, shown on screen. The area
 * gets actions through a Rig callback that creates a checkable QAction per Command on first
 * request, so tests can read checked and enabled states. Rows are added as twelve text fields per
 * entry through appendLines. Clicks go through the window handle, so the pressed buttons are
 * tracked as for a real click; the tests cover tab double-click and wheel, both view styles
 * sharing one selection, the entry count, tab menu aiming, lending the area out, loading tabs, and
 * single and middle clicks.
 */
#include "app/ui/PlaylistArea.h"
#include "playlists/ui/PlaylistListModel.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <memory>

using namespace tavlo;

namespace {
// The area in a splitter beside a stand-in pane, as the window holds it.
struct Rig {
    Rig()
    {
        // Index 0 of the splitter; the area goes to index 1, where giveBack must put it again.
        home.addWidget(new QWidget);
        area = new PlaylistArea(*options, set, [this](Command c) { return action(c); });
        home.addWidget(area);
        home.resize(600, 400);
    }
    // Created on first request for each Command, checkable, and kept in the map for the Rig's
    // life, so every request returns the same QAction.
    QAction *action(Command c)
    {
        std::unique_ptr<QAction> &a = actions[c];
        if (!a) {
            a = std::make_unique<QAction>();
            a->setCheckable(true);
        }
        return a.get();
    }
    void show()
    {
        home.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&home));
    }
    // A playlist of `entries` rows.
    int playlist(int entries)
    {
        // Twelve fields per row, ending with the path /m/<i>.mp3 and "mp3"; twelve extra lines
        // therefore make exactly one more row.
        const int index = set.createPlaylist();
        QStringList lines;
        for (int i = 0; i < entries; ++i)
            lines << QStringLiteral("Title %1").arg(i) << QString::number(i + 1) << "Artist" << "Album" << "1"
                  << "2024" << "03:00" << "Rock" << "320 kbps" << "f.mp3" << QStringLiteral("/m/%1.mp3").arg(i)
                  << "mp3";
        set.appendLines(index, lines);
        return index;
    }
    // Looked up by object name, not kept.
    QTabBar *tabs() const { return area->findChild<QTabBar *>("TabControl1"); }

    // Declared first, so destroyed last: the splitter, and with it the area, goes before the set,
    // the options and the actions it uses.
    std::map<Command, std::unique_ptr<QAction>> actions;
    std::unique_ptr<Options> options = test::freshOptions("area");
    PlaylistSet set;
    QSplitter home;
    // Owned by the splitter after addWidget; not deleted by the Rig.
    PlaylistArea *area = nullptr; // the splitter's
};

// Sends a vertical wheel event straight to the widget's centre; 120 is one notch.
void wheel(QWidget *target, int delta)
{
    const QPoint at = target->rect().center();
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}
} // namespace

TEST(PlaylistArea, TabDoubleClickRenamesOrDeletesAsSetAndTheWheelTurnsTabs)
{
    // Playlist_C off: a double-click asks for renaming; on: for deleting.
    for (const bool deletes : {false, true}) {
        SCOPED_TRACE(deletes);
        Rig rig;
        rig.options->setFlag(opt::Playlist_C, deletes);
        rig.set.createPlaylist();
        rig.set.createPlaylist();
        rig.set.createPlaylist();
        rig.show();
        std::vector<Command> asked;
        QObject::connect(rig.area, &PlaylistArea::commandRequested, [&asked](Command c) { asked.push_back(c); });
        QTabBar *tabs = rig.tabs();
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front(), deletes ? Command::DeletePlaylist : Command::RenamePlaylist);

        rig.set.selectPlaylist(1);
        // From tab 1, one notch up goes to 2 and two notches down to 0; the tab bar follows the
        // set's current playlist.
        wheel(tabs, 120);
        EXPECT_EQ(rig.set.current(), 2);
        wheel(tabs, -120);
        wheel(tabs, -120);
        EXPECT_EQ(rig.set.current(), 0);
        EXPECT_EQ(tabs->currentIndex(), 0);
    }
}

TEST(PlaylistArea, BothStylesShowOneSelection)
{
    Rig rig;
    rig.playlist(5);
    rig.show();
    auto *report = rig.area->findChild<QTreeView *>("ListView1");
    auto *list = rig.area->findChild<QListView *>("ListStyleView");
    ASSERT_TRUE(report && list);

    // Row 3 is selected in the report style before the switch; the list style shows the same row.
    rig.area->selectRow(3);
    rig.area->setListStyle(true);
    EXPECT_TRUE(rig.area->isListStyle());
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(rig.action(Command::ViewList)->isChecked());
    EXPECT_TRUE(list->selectionModel()->isRowSelected(3));
    EXPECT_EQ(rig.area->currentRow(), 3);
    EXPECT_EQ(rig.area->selectedRows(), QList<int>{3});

    // A click in the report is announced as the mouse's, and the list style shows it.
    rig.area->setListStyle(false);
    EXPECT_TRUE(rig.action(Command::ViewReport)->isChecked());
    QSignalSpy byMouse(rig.area, &PlaylistArea::selectionChangedByMouse);
    // Through the window system, which keeps the pressed buttons as a real click does.
    const QRect row = report->visualRect(report->model()->index(1, PlaylistListModel::TitleColumn));
    QTest::mouseClick(rig.home.windowHandle(), Qt::LeftButton, {}, report->viewport()->mapTo(&rig.home, row.center()));
    EXPECT_EQ(rig.area->selectedRows(), QList<int>{1});
    EXPECT_TRUE(list->selectionModel()->isSelected(list->model()->index(1, PlaylistListModel::ListCaptionColumn)));
    EXPECT_EQ(byMouse.size(), 1);
    EXPECT_EQ(rig.area->currentRow(), 1);

    // The click's release may still be on its way from the X server.
    ASSERT_TRUE(test::waitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
    rig.area->selectAll();
    EXPECT_EQ(rig.area->selectedRows(), (QList<int>{0, 1, 2, 3, 4}));
    rig.area->clearSelection();
    EXPECT_TRUE(rig.area->selectedRows().isEmpty());
    // selectAll and clearSelection changed the selection but emitted nothing.
    EXPECT_EQ(byMouse.size(), 1) << "only the mouse's changes are announced";
}

TEST(PlaylistArea, CountFollowsTheDisplayedPlaylist)
{
    Rig rig;
    QSignalSpy changed(rig.area, &PlaylistArea::countChanged);
    const int empty = rig.set.createPlaylist();
    // An empty playlist shows no count rather than "0".
    EXPECT_EQ(rig.area->countText(), "");
    const int full = rig.playlist(3);
    EXPECT_EQ(rig.area->countText(), "3");
    // Twelve lines are one more row, so the count goes from 3 to 4.
    rig.set.appendLines(full, QStringList(12, QStringLiteral("x")));
    EXPECT_EQ(rig.area->countText(), "4");
    rig.set.selectPlaylist(empty);
    EXPECT_EQ(rig.area->countText(), "");
    EXPECT_GE(changed.size(), 4);
}

TEST(PlaylistArea, TabMenuCommandsAimAtTheTabItWasOpenedOn)
{
    Rig rig;
    for (int i = 0; i < 3; ++i)
        rig.set.createPlaylist();
    QMenu tabMenu;
    QMenu entryMenu;
    rig.area->setMenus(&tabMenu, &entryMenu);
    rig.show();
    ASSERT_EQ(rig.set.current(), 2);

    int aimed = -1;
    bool leftEnabled = true;
    bool rightEnabled = false;
    // Queued with no delay so it runs once the menu is open: it records the aimed tab and the move
    // actions' states, then closes the menu so the emit below returns.
    QTimer::singleShot(0, &tabMenu, [&] {
        aimed = rig.area->commandTab();
        leftEnabled = rig.action(Command::MoveLeft)->isEnabled();
        rightEnabled = rig.action(Command::MoveRight)->isEnabled();
        tabMenu.close();
    });
    QTabBar *tabs = rig.tabs();
    // Tab 0 while the displayed playlist is 2, the last one created.
    emit tabs->customContextMenuRequested(tabs->tabRect(0).center());
    EXPECT_EQ(aimed, 0);
    EXPECT_FALSE(leftEnabled) << "the first tab cannot move left";
    EXPECT_TRUE(rightEnabled);
    // Closed, the commands aim at the displayed playlist again, from anywhere.
    EXPECT_EQ(rig.area->commandTab(), 2);
    EXPECT_TRUE(rig.action(Command::MoveLeft)->isEnabled());
}

TEST(PlaylistArea, LentAndGivenBackToItsPlace)
{
    Rig rig;
    rig.show();
    // The sizes recorded here must come back after each lending.
    rig.home.setSizes({150, 450});
    const QList<int> sizes = rig.home.sizes();
    QWidget borrower;
    auto borrow = [&] {
        QWidget *lent = rig.area->lend();
        EXPECT_EQ(lent, rig.area);
        lent->setParent(&borrower);
        lent->show();
    };

    borrow();
    EXPECT_EQ(rig.home.indexOf(rig.area), -1);
    // Sizes changed while lent out, and a second lend(), must not replace what the first lend()
    // recorded.
    rig.home.setSizes({600});
    rig.area->lend(); // asked again while out: what it recorded first stands
    rig.area->giveBack(true);
    EXPECT_EQ(rig.home.indexOf(rig.area), 1);
    EXPECT_TRUE(rig.area->isVisible());
    EXPECT_EQ(rig.home.sizes(), sizes);

    // Hidden when lent, or not allowed to show (video mode): it comes back hidden.
    rig.area->hide();
    borrow();
    rig.area->giveBack(true);
    EXPECT_FALSE(rig.area->isVisible());
    rig.area->show();
    borrow();
    // giveBack(false) puts it back in its place but keeps it hidden.
    rig.area->giveBack(false);
    EXPECT_EQ(rig.home.indexOf(rig.area), 1);
    EXPECT_FALSE(rig.area->isVisible());

    // Given back without being lent: nothing changes.
    rig.area->show();
    rig.area->giveBack(false);
    EXPECT_TRUE(rig.area->isVisible());
}

TEST(PlaylistArea, ATabStillLoadingSaysSoUntilItsEntriesArrive)
{
    Rig r;
    std::vector<Playlist> tabs;
    // Two tabs still loading, with numbers 1 and 2; tab 0 is displayed.
    tabs.push_back(Playlist::loading("First", 1));
    tabs.push_back(Playlist::loading("Second", 2));
    r.set.reset(std::move(tabs), 0);
    r.show();
    auto *tabBar = r.area->findChild<QTabBar *>("TabControl1");
    auto *label = r.area->findChild<QWidget *>("LoadingLabel");
    ASSERT_TRUE(tabBar && label);
    ASSERT_EQ(tabBar->count(), 2);
    EXPECT_EQ(tabBar->tabText(1), "Second");
    EXPECT_EQ(tabBar->tabToolTip(0), "Loading…");
    EXPECT_TRUE(label->isVisible());

    PlaylistSet read;
    read.createPlaylist();
    read.addEntry(TrackInfo::forFile("/m/a.mp3"));
    // finishLoading is given 1, the number First was created with, and it is tab 0 that stops
    // loading while tab 1 still says so.
    r.set.finishLoading(1, read.at(0));
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(tabBar->tabToolTip(0), "");
    EXPECT_EQ(tabBar->tabToolTip(1), "Loading…");
    EXPECT_EQ(r.area->model()->rowCount(), 1);
    r.set.selectPlaylist(1);
    EXPECT_TRUE(label->isVisible());
}

TEST(PlaylistArea, OneClickPlaysWhenSetAndCtrlStillOnlySelects)
{
    Rig rig;
    rig.playlist(5);
    rig.show();
    auto *report = rig.area->findChild<QTreeView *>("ListView1");
    ASSERT_TRUE(report);
    QSignalSpy played(rig.area, &PlaylistArea::entryActivated);
    auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect r = report->visualRect(report->model()->index(row, PlaylistListModel::TitleColumn));
        QTest::mouseClick(rig.home.windowHandle(), Qt::LeftButton, modifiers, report->viewport()->mapTo(&rig.home, r.center()));
    };
    // The style may itself activate on a single click, so the expected counts below allow for
    // that.
    const bool styleActivates = report->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, report);

    rig.options->setFlag(opt::Lst_A, false);
    click(1);
    EXPECT_EQ(played.size(), styleActivates ? 1 : 0) << "off: a click selects";
    played.clear();

    rig.options->setFlag(opt::Lst_A, true);
    click(3);
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.at(0).at(0).toInt(), 3);
    click(4, Qt::ControlModifier);
    // Ctrl-click only adds row 4 to the selection; it plays only if the style activates on a
    // single click.
    EXPECT_EQ(played.size(), styleActivates ? 2 : 1) << "Ctrl adds to the selection";
    EXPECT_EQ(rig.area->selectedRows(), (QList<int>{3, 4}));
}

TEST(PlaylistArea, TheMiddleButtonSelectsTheRowAndRunsTheActionSetForItsModifiers)
{
    Rig rig;
    rig.playlist(5);
    rig.show();
    auto *report = rig.area->findChild<QTreeView *>("ListView1");
    ASSERT_TRUE(report);
    // Actions per modifier: plain 1, Alt 7, Ctrl 3, Shift 0; the cases below show 0 as no command
    // and Alt+Shift taking Alt's action.
    rig.options->setInteger(opt::Playlist_MMB, 1);
    rig.options->setInteger(opt::Playlist_aMMB, 7);
    rig.options->setInteger(opt::Playlist_cMMB, 3);
    rig.options->setInteger(opt::Playlist_sMMB, 0);
    const struct {
        int row;
        Qt::KeyboardModifiers modifiers;
        std::optional<Command> command;
    } cases[] = {
        {1, Qt::NoModifier, Command::AddToQueue},
        {2, Qt::AltModifier, Command::SendToNewPlaylist},
        {3, Qt::ControlModifier, Command::FileInfo},
        {4, Qt::ShiftModifier, std::nullopt}, // "[Disable]": only the selection
        {0, Qt::AltModifier | Qt::ShiftModifier, Command::SendToNewPlaylist},
    };
    // Everything selected first, so each middle click is seen to narrow the selection to its own
    // row.
    rig.area->selectAll();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        QSignalSpy asked(rig.area, &PlaylistArea::commandRequested);
        const QRect r = report->visualRect(report->model()->index(c.row, PlaylistListModel::TitleColumn));
        QTest::mouseClick(rig.home.windowHandle(), Qt::MiddleButton, c.modifiers,
                          report->viewport()->mapTo(&rig.home, r.center()));
        EXPECT_EQ(rig.area->selectedRows(), QList<int>{c.row}) << "that row alone";
        // One commandRequested for a set action, none for the disabled one.
        ASSERT_EQ(asked.size(), c.command ? 1 : 0);
        if (c.command) {
            EXPECT_EQ(asked.at(0).at(0).value<Command>(), *c.command);
        }
    }
}
