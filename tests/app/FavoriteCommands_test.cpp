// Favorites and bookmarks with the player's services alone: no window, the
// real engines on generated files, the lists in their files.
#include "app/CommandDispatcher.h"
#include "app/FavoriteCommands.h"
#include "app/PlaybackClock.h"
#include "app/PlaylistSelection.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "platform/AppPaths.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/Engines.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

// Favorites live in this file in the data folder; each test deletes it first so no list from an
// earlier test is read at start.
QString favoritesFile()
{
    return paths::dataFolder() + "/favorites.ini";
}

// Bookmarks live in their own file beside the favorites, and the tests read it directly to see
// what the command wrote.
QString bookmarksFile()
{
    return paths::dataFolder() + "/bookmarks.ini";
}

// A run of the player without windows, on the audio engine or not.
std::unique_ptr<Services> startServices(bool audioEngine = true)
{
    // No playlist file left by an earlier test is in the folder when the new Services starts, so
    // the test builds its playlists from nothing.
    QDir(paths::playlistsFolder()).removeRecursively();
    auto s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    // The option and the engine switch are set together. The EXPECT checks that
    // setAudioEngineEnabled reports the state asked for, so a run that cannot get the audio engine
    // fails here rather than later.
    s->options().setFlag(opt::Audio_UseBASS, audioEngine);
    EXPECT_EQ(s->player().setAudioEngineEnabled(audioEngine), audioEngine);
    s->player().setOutputOverride(0);
    // GStreamer's fakesink discards the frames, and with sync=true it still consumes them at clock
    // speed, so positions advance as in real playback without a display.
    s->player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    return s;
}

// A tone long enough to bookmark well into it.
QString longTone()
{
    // Being static, the path is fixed once per test process; the 90-second tone is only written
    // when the file is absent, so later tests reuse it.
    static const QString path = test::freshDir("bookmark-tones") + "/long.wav";
    if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(test::makeTone(path, 90.0, 440, 8000, 1));
    }
    return path;
}

// Records each refusal text so it can be compared, drops errors, and answers every confirmation
// with false.
struct RecordedPrompts final : UserPrompts {
    QStringList refusals;
    void refuse(const QString &text) override { refusals << text; }
    void error(const QString &, const QString &) override {}
    bool confirm(const QString &) override { return false; }
};

void forgetStoredLists()
{
    // The folder is created first so that a later writeAll into it succeeds on a fresh machine.
    QDir().mkpath(paths::dataFolder());
    QFile::remove(favoritesFile());
    QFile::remove(bookmarksFile());
}

} // namespace

TEST(FavoriteCommands, AddToFavoritesNamesEachSelectedEntryByTitleOrElseFileNameAndKeepsThemForTheNextRun)
{
    forgetStoredLists();
    const QString dir = test::freshDir("favorite-entries");
    std::vector<TrackInfo> infos;
    for (const char *name : {"titled.wav", "untitled.wav", "unselected.wav"}) {
        TrackInfo t = TrackInfo::forFile(dir + "/" + name);
        // Only titled.wav gets a title. The others keep an empty one, so their favorite must be
        // named by the file name instead.
        t.title = QString::fromLatin1(name) == "titled.wav" ? QStringLiteral("Morning Song") : QString();
        infos.push_back(t);
    }
    {
        auto s = startServices();
        s->playlists().addEntries(s->playlists().createPlaylist(), infos);
        // Rows 0 and 1 are selected; unselected.wav at row 2 must not become a favorite.
        s->selection().selectRows({0, 1});
        EXPECT_TRUE(s->commands().perform(Command::AddToFavorites));
        EXPECT_EQ(s->favoriteCommands().favorites().items(),
                  (std::vector<Favorite>{{"Morning Song", dir + "/titled.wav"},
                                         {"untitled.wav", dir + "/untitled.wav"}}));
        // Saving ends this run. The scope destroys the first Services before the second one starts
        // and reads the file back.
        ASSERT_TRUE(s->save(nullptr));
    }
    auto next = startServices();
    EXPECT_EQ(next->favoriteCommands().favorites().count(), 2) << "read back at start";
    EXPECT_EQ(next->favoriteCommands().favorites().items()[1].name, "untitled.wav");
}

// Whole seconds, cut and not rounded: 1:23.8 is 83.
TEST(FavoriteCommands, ABookmarkIsStoredInWholeSecondsOfThePlayingPosition)
{
    forgetStoredLists();
    auto s = startServices();
    ASSERT_TRUE(s->player().playFile(longTone()));
    // 83'800 ms is 1:23.8; the stored bookmark must be 83, cut down rather than rounded up to 84.
    s->player().seek(83'800);
    // Pausing keeps the position inside [83800, 84000), which the two asserts below check before
    // the bookmark is taken.
    s->player().pause(); // holds the place
    ASSERT_GE(s->player().position(), 83'800);
    ASSERT_LT(s->player().position(), 84'000);
    EXPECT_TRUE(s->commands().perform(Command::AddBookmark));
    // A separate Bookmarks object reads the file, which shows the command wrote it at once and not
    // only at save.
    Bookmarks stored(bookmarksFile());
    stored.load();
    EXPECT_EQ(stored.items(), (std::vector<Bookmark>{{longTone(), 83}}));
}

TEST(FavoriteCommands, AddBookmarkRightAfterStartKeepsTheBookmarksOfEarlierRuns)
{
    forgetStoredLists();
    {
        auto earlier = startServices();
        ASSERT_TRUE(earlier->player().playFile(longTone()));
        earlier->player().seek(40'000);
        earlier->player().pause();
        EXPECT_TRUE(earlier->commands().perform(Command::AddBookmark));
        ASSERT_TRUE(earlier->save(nullptr));
    }
    auto s = startServices();
    // The earlier run's bookmark is not yet in memory. The expected pair {40, 10} shows the add
    // reads the file before writing it.
    EXPECT_FALSE(s->favoriteCommands().bookmarks().isLoaded()) << "read only when needed";
    ASSERT_TRUE(s->player().playFile(longTone()));
    s->player().seek(10'000);
    s->player().pause();
    EXPECT_TRUE(s->commands().perform(Command::AddBookmark));
    Bookmarks stored(bookmarksFile());
    stored.load();
    EXPECT_EQ(stored.items(), (std::vector<Bookmark>{{longTone(), 40}, {longTone(), 10}}));
    // Stored again at exit, nothing lost.
    ASSERT_TRUE(s->save(nullptr));
    // Reloading after save still gives two entries: the save at exit neither drops nor repeats the
    // bookmark added during the run.
    stored.load();
    EXPECT_EQ(stored.count(), 2);
}

TEST(FavoriteCommands, AddBookmarkWithNothingPlayingAddsNothing)
{
    forgetStoredLists();
    // A bookmark file from an earlier run, in the stored format; it must come through the refused
    // command byte for byte.
    test::writeAll(bookmarksFile(), "[bookmarks]\r\n5=/m/kept.mp3\r\n");
    auto s = startServices();
    RecordedPrompts prompts;
    s->setPrompts(&prompts);
    EXPECT_TRUE(s->commands().perform(Command::AddBookmark));
    EXPECT_EQ(prompts.refusals, QStringList{"Nothing is playing: there is no position to bookmark."});
    // The count is 0 although the file holds one entry: the refused command leaves the stored list
    // unread.
    EXPECT_EQ(s->favoriteCommands().bookmarks().count(), 0);
    // Cleared before the test ends because prompts, declared after s, is destroyed first.
    s->setPrompts(nullptr);
    EXPECT_EQ(test::readAll(bookmarksFile()), "[bookmarks]\r\n5=/m/kept.mp3\r\n");
}

class PlayBookmark : public ::testing::TestWithParam<EngineKind> {};

// The file opens and plays on from the bookmark's time, on either engine.
TEST_P(PlayBookmark, ResumesAtItsTime)
{
    forgetStoredLists();
    const bool audio = GetParam() == EngineKind::Audio;
    auto s = startServices(audio);
    Bookmarks &bookmarks = s->favoriteCommands().bookmarks();
    // Loading the emptied file first means the two entries added below are the only ones, at
    // indices 0 and 1.
    bookmarks.load();
    bookmarks.add({"/m/missing.mp3", 3});
    bookmarks.add({longTone(), 60});
    EXPECT_FALSE(s->favoriteCommands().playBookmark(0)) << "a missing file fails as any open does";
    ASSERT_TRUE(s->favoriteCommands().playBookmark(1));
    EXPECT_EQ(s->player().playingFile(), longTone());
    // Only the video engine gives a video object, so it is null exactly when the audio engine
    // plays.
    EXPECT_EQ(s->player().video() == nullptr, audio);
    // From the start it could not get near the time within the wait.
    EXPECT_TRUE(test::waitFor([&] { return s->player().position() >= 59'500; }, 10000))
        << "at " << s->player().position() << " ms";
    // The upper bound shows playback started near 60 s rather than somewhere later in the file.
    EXPECT_LT(s->player().position(), 75'000);
    s->player().stop();
}

INSTANTIATE_TEST_SUITE_P(BothEngines, PlayBookmark, ::testing::Values(EngineKind::Audio, EngineKind::Video),
                         test::engineName);

// A favorite plays the way a file of the folder pane does: the entry it
// interrupts takes up again where it was once the favorite has ended.
TEST(FavoriteCommands, AFavoriteInterruptsThePlayingEntryAndGivesWayToItAgain)
{
    forgetStoredLists();
    const QString shortTone = test::freshDir("favorite-interrupts") + "/short.wav";
    ASSERT_TRUE(test::makeTone(shortTone, 1.0, 660));
    auto s = startServices();
    s->options().setFlag(opt::Playback_ExpRP, true);
    s->playlists().addEntries(s->playlists().createPlaylist(), {TrackInfo::forFile(longTone())});
    ASSERT_TRUE(s->playEntry(0, 0));
    s->player().seek(30'000);
    // Reaching 30 s first gives a known point to check the resumed position against.
    ASSERT_TRUE(test::waitFor([&] { return s->player().position() >= 30'000; }, 3000));
    s->favoriteCommands().favorites().add({"Short", shortTone});
    ASSERT_TRUE(s->favoriteCommands().playFavorite(0));
    EXPECT_EQ(s->player().playingFile(), shortTone);
    // While the favorite plays, the clock reports the playlist entry as interrupted.
    EXPECT_TRUE(s->clock().isInterrupted());
    // The favorite is one second long. When it ends, the clock brings the long tone back within
    // the wait.
    EXPECT_TRUE(test::waitFor([&] { return s->player().playingFile() == longTone(); }, 10000));
    EXPECT_TRUE(test::waitFor([&] { return s->player().position() >= 30'000; }, 3000))
        << "it goes on from where it was, not from the start";
    s->player().stop();
}
