// Load Playlist, Save Playlist and the exports on the running player.
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "app/ui/Application.h"
#include "app/ui/PlaylistFilesModule.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/MessageBoxCatcher.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Fixture over test::RunningPlayer named "plfiles", whose setup callback passes 0 to the player's
// setOutputOverride; pathsOf reads back what a load produced.
struct RunningPlayer : test::RunningPlayer {
    RunningPlayer()
        : test::RunningPlayer("plfiles", [](Application &a) { a.services().player().setOutputOverride(0); })
    {
    }
    PlaylistSet &set() { return app->services().playlists(); }
    // Lists the Path field of each entry in index order, so a comparison also checks the order.
    QStringList pathsOf(int playlist)
    {
        QStringList paths;
        for (int i = 0; i < set().at(playlist).entryCount(); ++i)
            paths << set().at(playlist).field(i, Field::Path);
        return paths;
    }
};

// Returns the trimmed first line, or an empty string if the file can't be opened, so a startsWith
// check on a missing file fails instead of throwing.
QString firstLine(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}
} // namespace

// The names are not in alphabetical order (b, a, c), so a reload that sorted them would fail the
// order check. Each format is saved from the same tab and loaded back into a tab of its own.
TEST(PlaylistFilesModule, AListSavedInEachFormatLoadsBackIntoANewTab)
{
    const QString dir = test::freshDir(QStringLiteral("playlist-files-module"));
    QStringList tracks;
    for (const char *name : {"b one.wav", "a two.wav", "c three.wav"}) {
        tracks << dir + u'/' + QLatin1String(name);
        ASSERT_TRUE(test::makeTone(tracks.back(), 0.5, 440));
    }
    RunningPlayer p;
    p.set().createPlaylist(QStringLiteral("Made"));
    const int made = p.set().current();
    ASSERT_EQ(p.app->services().adder().addFiles(tracks), 3);
    PlaylistFilesModule &files = p.app->playlistFiles();

    // Pairs each writing format with the reading used to load it back; both M3u and M3u8 files are
    // read with Reading::M3u.
    const struct {
        PlaylistFileFormat format;
        PlaylistFilesModule::Reading reading;
        const char *name;
    } cases[] = {
        {PlaylistFileFormat::M3u, PlaylistFilesModule::Reading::M3u, "saved.m3u"},
        {PlaylistFileFormat::M3u8, PlaylistFilesModule::Reading::M3u, "saved.m3u8"},
        {PlaylistFileFormat::Pls, PlaylistFilesModule::Reading::Pls, "saved.pls"},
        {PlaylistFileFormat::Tvl, PlaylistFilesModule::Reading::Tvl, "saved.tvl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // save takes no playlist index and the previous round's load left its new tab current, so
        // the made tab is selected again before each save.
        p.set().selectPlaylist(made);
        const QString file = dir + u'/' + QLatin1String(c.name);
        ASSERT_TRUE(files.save(file, c.format));
        const int before = p.set().count();
        files.load(file, c.reading);
        // The new tab is appended: with 3 tabs before the load it gets index 3 and becomes
        // current.
        ASSERT_EQ(p.set().count(), before + 1) << "a new tab";
        EXPECT_EQ(p.set().current(), before);
        // Entries can arrive after load returns, so the paths are checked only once all 3 are
        // there.
        EXPECT_TRUE(test::waitFor([&] { return p.pathsOf(before).size() == 3; }));
        EXPECT_EQ(p.pathsOf(before), tracks) << "in the saved order";
    }

    // The HTML and CSV exports have no reading here; only their first line is checked.
    p.set().selectPlaylist(made);
    ASSERT_TRUE(files.save(dir + QStringLiteral("/saved.html"), PlaylistFileFormat::Html));
    EXPECT_TRUE(firstLine(dir + QStringLiteral("/saved.html")).startsWith("<html>"));
    ASSERT_TRUE(files.save(dir + QStringLiteral("/saved.csv"), PlaylistFileFormat::Csv));
    EXPECT_TRUE(firstLine(dir + QStringLiteral("/saved.csv")).startsWith("Title; #; Artist"));
}

// The list names its track as the relative "tone.wav", so playingFile matching dir/tone.wav shows
// that the entry was resolved against the list's own folder and played because
// opt::Playlist_AutoLpb is set.
TEST(PlaylistFilesModule, StartPlaybackOnPlaylistOpenPlaysTheLoadedList)
{
    const QString dir = test::freshDir(QStringLiteral("playlist-files-autoplay"));
    const QString track = dir + QStringLiteral("/tone.wav");
    ASSERT_TRUE(test::makeTone(track, 3.0, 440));
    const QString list = dir + QStringLiteral("/list.m3u");
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("#EXTM3U\r\n#EXTINF:0,x - y\r\ntone.wav\r\n");
    out.close();

    RunningPlayer p;
    p.app->services().options().setFlag(opt::Playlist_AutoLpb, true);
    p.app->playlistFiles().load(list, PlaylistFilesModule::Reading::M3u);
    EXPECT_TRUE(test::waitFor([&] { return p.app->services().player().playingFile() == track; }));
}

// Open File(s): the chosen files open in a tab of their own and the first plays.
TEST(PlaylistFilesModule, OpenedFilesPlayFromANewPlaylist)
{
    const QString dir = test::freshDir(QStringLiteral("playlist-files-open"));
    const QStringList tones{dir + QStringLiteral("/one.wav"), dir + QStringLiteral("/two.wav")};
    for (const QString &tone : tones)
        ASSERT_TRUE(test::makeTone(tone, 3.0, 440));

    RunningPlayer p;
    const int before = p.set().count();
    // The chosen files get a tab appended after the existing ones, in the order given, and the
    // first one plays.
    openFilesInNewPlaylist(p.app->services(), tones);
    ASSERT_EQ(p.set().count(), before + 1);
    EXPECT_EQ(p.set().current(), before);
    EXPECT_EQ(p.pathsOf(before), tones);
    EXPECT_TRUE(test::waitFor([&] { return p.app->services().player().playingFile() == tones.first(); }));

    // An empty selection adds no tab.
    openFilesInNewPlaylist(p.app->services(), {});
    EXPECT_EQ(p.set().count(), before + 1) << "nothing chosen, no new tab";
}

// The cue sheet splits album.wav into two tracks, the second starting at 00:02:00
// (minutes:seconds:frames, so 2 s into the 4 s file).
TEST(PlaylistFilesModule, ACueSheetJoinsTheShownPlaylistAndAFailedSaveIsReported)
{
    const QString dir = test::freshDir(QStringLiteral("playlist-files-cue"));
    ASSERT_TRUE(test::makeTone(dir + QStringLiteral("/album.wav"), 4.0, 440));
    QFile cue(dir + QStringLiteral("/album.cue"));
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    cue.write("FILE \"album.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    INDEX 01 00:02:00\r\n");
    cue.close();

    RunningPlayer p;
    p.set().createPlaylist(QStringLiteral("Shown"));
    const int count = p.set().count();
    p.app->playlistFiles().load(cue.fileName(), PlaylistFilesModule::Reading::Cue);
    // A cue sheet adds to the current playlist instead of opening a tab, so two entries appear in
    // "Shown".
    EXPECT_EQ(p.set().count(), count) << "no new tab for a cue sheet";
    EXPECT_TRUE(test::waitFor([&] { return p.set().at(p.set().current()).entryCount() == 2; }));

    // Where nothing can be written the user hears why, and no file appears.
    const QString nowhere = dir + QStringLiteral("/no/such/folder/list.m3u");
    // The catcher records each message box shown from here on, so exactly one failure report is
    // expected.
    test::MessageBoxCatcher boxes;
    EXPECT_FALSE(p.app->playlistFiles().save(nowhere, PlaylistFileFormat::M3u));
    EXPECT_FALSE(QFile::exists(nowhere));
    ASSERT_EQ(boxes.seen().size(), 1);
    EXPECT_TRUE(boxes.seen().first().startsWith("The playlist could not be saved to " + nowhere));
}
