#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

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
    ASSERT_TRUE(QFile::link(dir, dir + "/inner/back")); // a folder that contains itself
    adder.addFolder(dir);
    ASSERT_TRUE(test::waitFor([&] { return !adder.scanner().isRunning(); }));
    EXPECT_EQ(set.entryCount(0), 1);
}
