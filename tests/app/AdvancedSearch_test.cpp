// The advanced search window on the running player.
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/SearchModule.h"
#include "playback/Player.h"
#include "playlists/PlaylistSearch.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/AdvancedSearchWindow.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// A running player with setOutputOverride(0) applied, holding two new playlists, Blues and Rock,
// with three entries each. The second entry of each has the artist The Beat. tones lists the six
// paths in the order they were added, and none of the files exist yet. The advanced search window
// is opened through the command dispatcher.
struct Searching : test::RunningPlayer {
    QString dir = test::freshDir(QStringLiteral("advanced-search"));
    QStringList tones;
    Searching() : test::RunningPlayer("advsearch", [](Application &a) { a.services().player().setOutputOverride(0); })
    {
        PlaylistSet &set = playlists();
        for (const char *name : {"Blues", "Rock"}) {
            set.createPlaylist(QString::fromLatin1(name));
            for (int i = 0; i < 3; ++i) {
                const QString path = dir + QStringLiteral("/%1 %2.wav").arg(QLatin1String(name)).arg(i);
                TrackInfo info = TrackInfo::forFile(path);
                info.title = QStringLiteral("%1 song %2").arg(QLatin1String(name)).arg(i);
                info.artist = i == 1 ? QStringLiteral("The Beat") : QStringLiteral("Other");
                // count() - 1 is the playlist just created, so each file lands in its own list.
                set.addEntries(set.count() - 1, {info});
                tones << path;
            }
        }
        app->services().commands().perform(Command::AdvancedSearch);
        EXPECT_TRUE(test::waitFor([&] { return window().isVisible(); }));
    }
    PlaylistSet &playlists() { return app->services().playlists(); }
    AdvancedSearchWindow &window() { return app->search().advancedSearch(); }
    int hitCount()
    {
        // Waits for the search to finish before counting rows, so the count never catches it
        // halfway.
        EXPECT_TRUE(test::waitFor([&] { return !window().search().isRunning(); }));
        return window().results()->model()->rowCount();
    }
    QString hitText(int row, int column) { return window().results()->model()->index(row, column).data().toString(); }
    void selectAll() { window().results()->selectAll(); }
    QAction *action(const char *name) { return window().results()->findChild<QAction *>(QString::fromLatin1(name)); }
};
} // namespace

TEST(AdvancedSearch, ResultsFollowTheTypingAndThePlaylistChosen)
{
    Searching s;
    // Matches the two entries whose artist is The Beat, one in each playlist; the test reads the
    // playlist's name from column 5.
    QTest::keyClicks(s.window().searchEdit(), "artist:beat");
    EXPECT_EQ(s.hitCount(), 2);
    EXPECT_EQ(s.hitText(0, 0), "Blues song 1");
    EXPECT_EQ(s.hitText(1, 5), "Rock");
    // One more letter narrows it as it is typed.
    QTest::keyClicks(s.window().searchEdit(), "x");
    EXPECT_EQ(s.hitCount(), 0);

    // The chooser holds "All" and the tabs; choosing clears the text.
    QComboBox *chooser = s.window().playlistChooser();
    ASSERT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->itemText(2), "Rock");
    chooser->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's choice
    // would send it.
    emit chooser->activated(2);
    EXPECT_TRUE(s.window().searchEdit()->text().isEmpty());
    QTest::keyClicks(s.window().searchEdit(), "song");
    EXPECT_EQ(s.hitCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(s.hitText(row, 5), "Rock");

    // A field label puts its marker in the box, which finds nothing yet.
    auto *artist = s.window().findChild<QLabel *>("Label3");
    ASSERT_NE(artist, nullptr);
    QTest::mouseClick(artist, Qt::LeftButton);
    EXPECT_EQ(s.window().searchEdit()->text(), "artist:");
    EXPECT_EQ(s.hitCount(), 0);
}

TEST(AdvancedSearch, HitsPlayJoinThePlaylistOrFillANewOne)
{
    Searching s;
    // Matches the three Rock entries.
    QTest::keyClicks(s.window().searchEdit(), "name:rock");
    ASSERT_EQ(s.hitCount(), 3);

    s.selectAll();
    const int shown = s.playlists().current();
    const int before = s.playlists().entryCount(shown);
    // The files need not exist to be named; only existing ones are added.
    for (const QString &tone : s.tones.mid(3))
        ASSERT_TRUE(test::makeTone(tone, 3.0, 440));
    s.action("SearchAddToPlaylist1")->trigger();
    EXPECT_EQ(s.playlists().entryCount(shown), before + 3);

    const int tabs = s.playlists().count();
    // The new playlist is appended after the existing tabs and named after its one-based position:
    // with 3 tabs it is "Playlist 4" at index 3.
    s.action("SearchSendToNewPlaylist1")->trigger();
    ASSERT_EQ(s.playlists().count(), tabs + 1);
    EXPECT_EQ(s.playlists().at(tabs).name, QStringLiteral("Playlist %1").arg(tabs + 1));
    EXPECT_EQ(s.playlists().entryCount(tabs), 3);

    // The playlists changed: the search ran again and still shows its hits.
    ASSERT_EQ(s.hitCount(), 9);
    s.window().results()->setCurrentIndex(s.window().results()->model()->index(0, 0));
    // Activating row 0 plays that hit, which the test expects to be the first Rock file, tones[3].
    emit s.window().results()->activated(s.window().results()->model()->index(0, 0));
    // Playback starts asynchronously, so the test polls until the playing file matches.
    EXPECT_TRUE(test::waitFor([&] { return s.app->services().player().playingFile() == s.tones[3]; }));
}
