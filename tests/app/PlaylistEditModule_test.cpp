// Playlist editing on the running player's windows: the Send to menu, the
// column headers, and the list held still while Remove Dead Items runs.
#include "app/MenuLayout.h"
#include "app/PlaylistEditCommands.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuSet.h"
#include "app/ui/PlaylistEditModule.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Fixture over test::RunningPlayer named "pledit", whose setup callback passes 0 to the player's
// setOutputOverride before any test runs; the helpers below reach the playlist set and the main
// window of that running app.
struct RunningPlayer : test::RunningPlayer {
    RunningPlayer()
        : test::RunningPlayer("pledit", [](Application &a) { a.services().player().setOutputOverride(0); })
    {
    }
    PlaylistSet &set() { return app->services().playlists(); }
    MainWindow &window() { return app->mainWindow(); }
    // Reads the Title field of every entry in index order, so comparing the result checks both
    // which entries remain and their order; an empty playlist gives an empty list.
    QStringList titles(int playlist)
    {
        QStringList out;
        for (int i = 0; i < set().entryCount(playlist); ++i)
            out << set().field(playlist, i, Field::Title);
        return out;
    }
    // Each title becomes a TrackInfo built from the path folder + title, with its title then set
    // to the bare name so titles() reports it. All of them go to the current playlist in one
    // addEntries call, e.g. add({"a", "b"}) appends "/m/a" and "/m/b".
    void add(const QStringList &titles, const QString &folder = QStringLiteral("/m/"))
    {
        std::vector<TrackInfo> infos;
        for (const QString &title : titles) {
            infos.push_back(TrackInfo::forFile(folder + title));
            infos.back().title = title;
        }
        set().addEntries(set().current(), infos);
    }
};

// Separators come out as "-", so an expected list also shows where each separator falls.
QStringList captions(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
} // namespace

// Send to is rebuilt on every opening: Gamma, created after the first opening, shows up in the
// second. Triggering its item copies the selected row into that playlist and makes it current.
TEST(PlaylistEditModule, SendToListsEveryTabEachTimeItOpens)
{
    RunningPlayer p;
    p.set().createPlaylist(QStringLiteral("Alpha"));
    p.add({"a", "b"});
    p.set().createPlaylist(QStringLiteral("Beta"));
    QMenu *sendTo = p.window().menus().menu(menu_id::SendTo);
    ASSERT_TRUE(sendTo);

    sendTo->popup(p.window().geometry().center());
    // The menu is read only once it is visible, since its items are filled in as it opens.
    ASSERT_TRUE(test::waitFor([&] { return sendTo->isVisible(); }));
    EXPECT_EQ(captions(sendTo), (QStringList{"New playlist", "-", "Alpha", "Beta"}));
    sendTo->hide();

    p.set().createPlaylist(QStringLiteral("Gamma"));
    p.set().selectPlaylist(0);
    // Playlist 0 holds "a" and "b" from add, so row 1 selects "b", the one entry Gamma should
    // receive.
    p.window().selectRows({1});
    sendTo->popup(p.window().geometry().center());
    ASSERT_TRUE(test::waitFor([&] { return sendTo->isVisible(); }));
    // Index 4 is Gamma: 0 is New playlist, 1 the separator, 2 Alpha, 3 Beta.
    const QList<QAction *> items = sendTo->actions();
    ASSERT_EQ(captions(sendTo), (QStringList{"New playlist", "-", "Alpha", "Beta", "Gamma"}));
    sendTo->hide();
    items[4]->trigger();
    EXPECT_EQ(p.set().current(), 2);
    EXPECT_EQ(p.titles(2), QStringList{"b"});
}

// Entries go in as b, c, a; one click on section 1 sorts them ascending and a second click
// descending. The titles are read from the playlist set, so the sort reorders the stored entries
// and not just the view.
TEST(PlaylistEditModule, AHeaderClickSortsByThatColumn)
{
    RunningPlayer p;
    p.set().createPlaylist();
    p.add({"b", "c", "a"});
    auto *list = p.window().findChild<QTreeView *>(QStringLiteral("ListView1"));
    ASSERT_TRUE(list);
    p.window().setVideoMode(false); // the list shows beside the video panel
    p.window().show();
    ASSERT_TRUE(test::waitFor([&] { return list->isVisible(); }));
    QHeaderView *header = list->header();
    // Clicks the middle of a section in viewport coordinates: a section at 120 that is 80 wide is
    // clicked at x = 160, half-way down the header.
    auto clickSection = [header](int section) {
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickSection(1);
    EXPECT_EQ(p.titles(0), (QStringList{"a", "b", "c"}));
    clickSection(1);
    EXPECT_EQ(p.titles(0), (QStringList{"c", "b", "a"}));
}

// One file that exists plus kProgressFrom that don't, so the list has kProgressFrom + 1 entries,
// which is also the progress bar's maximum.
TEST(PlaylistEditModule, ALongListIsHeldStillWithItsProgressShownWhileFilesAreLookedAt)
{
    RunningPlayer p;
    p.set().createPlaylist();
    const QString dir = test::freshDir(QStringLiteral("dead-long"));
    // Only kept.mp3 is written to disk; none of the gone files is ever created.
    test::writeAll(dir + QStringLiteral("/kept.mp3"), "x");
    QStringList names{"kept.mp3"};
    for (int i = 0; i < PlaylistEditModule::kProgressFrom; ++i)
        names << QStringLiteral("gone%1.mp3").arg(i);
    p.add(names, dir + u'/');
    auto *list = p.window().findChild<QTreeView *>(QStringLiteral("ListView1"));
    auto *tabs = p.window().findChild<QTabBar *>(QStringLiteral("TabControl1"));
    ASSERT_TRUE(list && tabs);

    p.window().perform(Command::RemoveDeadItems);
    // The answer comes through the event loop: until then the controls are held.
    QWidget *progress = p.app->playlistEdit().progressWindow();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    // The bar's maximum matches the number of entries to be checked.
    EXPECT_EQ(progress->findChild<QProgressBar *>()->maximum(), PlaylistEditModule::kProgressFrom + 1);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(tabs->isEnabled());
    QAction *playlistMenu = p.window().menus().menu(menu_id::Playlist)->menuAction();
    EXPECT_FALSE(playlistMenu->isEnabled());

    // Once the commands report no work left, only the existing file remains and the list, tabs,
    // Playlist menu and progress window are back to normal.
    ASSERT_TRUE(test::waitFor([&] { return !p.app->services().playlistEditCommands().isWorking(); }));
    EXPECT_EQ(p.titles(0), QStringList{"kept.mp3"});
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_TRUE(playlistMenu->isEnabled());
    EXPECT_FALSE(progress->isVisible());
}
