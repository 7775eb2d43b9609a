/*
 * Tests the Audio CD window through the player's services, with no main window. The fixture builds
 * the services with fake video sinks, plus a window whose drive list comes from a lambda reading
 * `drives`, so a test sets `drives` before each `open()`. Clicks on Play and Add to Playlist are
 * then checked against the playlist set, the player and any message boxes caught meanwhile. The
 * last test reaches the same window through the running app's OpenCd command.
 */
#include "app/AudioCdCommands.h"
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/ui/AudioCdModule.h"
#include "app/ui/AudioCdWindow.h"
#include "platform/AppPaths.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "support/CdImage.h"
#include "support/MessageBoxCatcher.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

struct Fixture {
    Fixture()
    {
        // Clears the saved playlists folder on disk.
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        // Both sink overrides are fakesinks; with `sync=true` they keep to the stream's clock, so
        // video plays at its own rate without a display.
        services.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    }
    Services services{OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000}};
    QStringList drives;
    // The lambda captures the fixture and returns a copy of `drives` at each call, so a change to
    // `drives` shows at the next `open()`.
    AudioCdWindow window{services.audioCd(), [this] { return drives; }};
    PlaylistSet &set = services.playlists();
};

} // namespace

TEST(AudioCdWindow, WithoutDrivesTheListIsEmptyAndPlayMakesAnEmptyPlaylist)
{
    Fixture f;
    EXPECT_EQ(f.window.objectName(), "TForm16");
    EXPECT_EQ(f.window.windowTitle(), "Open Audio CD");
    EXPECT_EQ(f.window.playButton()->text(), "Play");
    EXPECT_EQ(f.window.addButton()->text(), "Add to Playlist");
    // Three playlists already exist, so Play must make a fourth, named "Playlist 4", and make it
    // current at index 3.
    f.set.createPlaylist();
    f.set.createPlaylist();
    f.set.createPlaylist();
    // The catcher records every box shown while it lives; an empty record here proves that having
    // no drives is not reported.
    test::MessageBoxCatcher boxes;
    f.window.open();
    EXPECT_EQ(f.window.driveList()->count(), 0);
    // Play with an empty drive list still makes an empty playlist and starts nothing.
    QTest::mouseClick(f.window.playButton(), Qt::LeftButton);
    ASSERT_EQ(f.set.count(), 4);
    EXPECT_EQ(f.set.at(3).name, "Playlist 4");
    EXPECT_EQ(f.set.current(), 3);
    EXPECT_EQ(f.set.entryCount(3), 0);
    EXPECT_FALSE(f.services.player().isActive());
    EXPECT_TRUE(boxes.seen().isEmpty());
}

// The list is made afresh at each opening; a drive without an audio disc is
// told and the window stays open, a disc's tracks close it.
TEST(AudioCdWindow, AddToPlaylistTellsADriveWithoutADisc)
{
    Fixture f;
    const test::CdImage image =
        test::makeCdImage(test::freshDir("cd-window"), {{440, 150, {}, {}}, {880, 150, {}, {}}});
    f.set.createPlaylist();
    f.drives = {"/dev/nodisc"};
    f.window.open();
    // The second opening rebuilds the list from the new `drives`; a count of 2 rather than 3 shows
    // the old rows went, and row 0 is current.
    f.drives = {"/dev/nodisc", image.cue};
    f.window.open();
    ASSERT_EQ(f.window.driveList()->count(), 2);
    EXPECT_EQ(f.window.driveList()->currentRow(), 0);
    {
        test::MessageBoxCatcher boxes;
        QTest::mouseClick(f.window.addButton(), Qt::LeftButton);
        // A caught box is recorded as text, then a bar, then title.
        EXPECT_EQ(boxes.seen(), QStringList{"No audio CD in /dev/nodisc|Audio CD"});
    }
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(f.set.entryCount(0), 0);

    f.window.driveList()->setCurrentRow(1);
    QTest::mouseClick(f.window.addButton(), Qt::LeftButton);
    EXPECT_FALSE(f.window.isVisible());
    ASSERT_EQ(f.set.entryCount(0), 2);
    EXPECT_EQ(f.set.field(0, 1, Field::Path), "cdda://2#" + image.cue);
    EXPECT_FALSE(f.services.player().isActive());

    // Play: the disc in a playlist of its own, playing.
    f.window.open();
    f.window.driveList()->setCurrentRow(1);
    // Play puts the disc in a new playlist (the set grows to 2) and starts track 1.
    QTest::mouseClick(f.window.playButton(), Qt::LeftButton);
    EXPECT_FALSE(f.window.isVisible());
    ASSERT_EQ(f.set.count(), 2);
    EXPECT_EQ(f.set.entryCount(1), 2);
    EXPECT_EQ(f.services.player().playingFile(), "cdda://1#" + image.cue);
}

TEST(AudioCdWindow, OpenCdShowsTheWindow)
{
    // The running app is built with its windows, so the command reaches the module's own window.
    test::RunningPlayer running("opencd");
    CommandDispatcher &commands = running.app->services().commands();
    EXPECT_TRUE(commands.isEnabled(Command::OpenCd));
    commands.perform(Command::OpenCd);
    EXPECT_TRUE(running.app->audioCd().cdWindow().isVisible());
}
