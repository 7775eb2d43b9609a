/*
 * Tests FileAdder over a PlaylistSet whose only playlist is index 0. Folder adds run on the
 * adder's scanner in the background, so each check waits until scanner().isRunning() turns false
 * before counting entries. The second test walks one folder under each combination of scan
 * defaults and checks which files each scan appends.
 */
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavlo;

TEST(FileAdder, FolderLoopsEnd)
{
    Options options(test::freshDir("opts") + "/options.ini", {});
    PlaylistSet set;
    FileAdder adder(set, options);
    set.createPlaylist();
    const QString dir = test::freshDir("loop");
    test::writeAll(dir + "/inner/song.mp3", "x");
    // The link inner/back points at the scanned folder itself, so a walk that kept following it
    // would never end.
    ASSERT_TRUE(QFile::link(dir, dir + "/inner/back")); // a folder that contains itself
    adder.addFolder(dir);
    ASSERT_TRUE(test::waitFor([&] { return !adder.scanner().isRunning(); }));
    // Only the one song is added, not a copy for each pass through the link.
    EXPECT_EQ(set.entryCount(0), 1);
}

// The session's scan defaults reach Add Folder and the scans started through
// the adder, and the duplicate option still leaves known files out on its own.
TEST(FileAdder, ScanDefaultsShapeEveryFolderScan)
{
    Options options(test::freshDir("opts") + "/options.ini", {});
    PlaylistSet set;
    FileAdder adder(set, options);
    set.createPlaylist();
    const QString dir = test::freshDir("defaults");
    ASSERT_TRUE(QDir(dir).mkpath("sub"));
    for (const char *name : {"a.wav", "sub/b.wav"})
        ASSERT_TRUE(test::makeTone(dir + '/' + name, 0.2, 440));
    // Runs one scan, waits up to 60 s for it to end, and returns the paths it appended, relative
    // to the folder.
    auto scanned = [&](auto start) {
        const int before = set.entryCount(0);
        start();
        EXPECT_TRUE(test::waitFor([&] { return !adder.scanner().isRunning(); }, 60000));
        QStringList names;
        for (int i = before; i < set.entryCount(0); ++i)
            names << set.field(0, i, Field::Path).mid(dir.size() + 1);
        return texts(names);
    };
    using Names = std::vector<std::string>;
    // The defaults start with subfolders on and the second flag off.
    EXPECT_EQ(adder.scanDefaults(), (ScanDefaults{true, false}));

    adder.setScanDefaults({false, false});
    // With subfolders off, only the top-level a.wav is added.
    EXPECT_EQ(scanned([&] { adder.addFolder(dir); }), Names{"a.wav"});
    // A request that asks for subfolders cannot walk past the defaults either.
    ScanRequest request;
    request.folder = dir;
    request.mode = ScanRequest::Audio;
    EXPECT_EQ(scanned([&] { adder.scan(request); }), Names{"a.wav"});

    adder.setScanDefaults({true, true});
    // With the second flag on, a.wav is already in the playlist and is left out, so only sub/b.wav
    // is new. The request that follows then finds nothing new at all.
    EXPECT_EQ(scanned([&] { adder.addFolder(dir); }), Names{"sub/b.wav"});
    EXPECT_EQ(scanned([&] { adder.scan(request); }), Names{});

    adder.setScanDefaults({true, false});
    EXPECT_EQ(scanned([&] { adder.addFolder(dir); }), (Names{"a.wav", "sub/b.wav"}));
    options.setFlag(opt::Playlist_DotAD, true);
    // With Playlist_DotAD set and the defaults' second flag off, both files are known from the
    // previous scan, and neither is added.
    EXPECT_EQ(scanned([&] { adder.addFolder(dir); }), Names{});
}
