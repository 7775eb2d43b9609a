#include "app/Sequencer.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"
#include "video/ui/ErrorWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

// A file the video engine cannot render shows the error window; with "Play
// the next item after 2 seconds when failed to play" the window closes after
// two seconds and the following entry plays.
TEST(ErrorWindow, FailedItemIsSkippedAfterTwoSecondsWhenAsked)
{
    const QString dir = test::freshDir("failed-item");
    QByteArray noise(8192, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251); // no container, no text
    test::writeAll(dir + "/broken.mkv", noise);
    ASSERT_TRUE(test::makeTone(dir + "/good.wav", 1.0, 440));

    for (bool advance : {true, false}) {
        SCOPED_TRACE(advance ? "option on" : "option off");
        Options options(dir + "/options.ini", {});
        options.setFlag(opt::Playback_FailedToP, advance);
        PlaylistSet set;
        Player player(options, set);
        player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        set.createPlaylist();
        set.addEntries(0, {TrackInfo::forFile(dir + "/broken.mkv"), TrackInfo::forFile(dir + "/good.wav")});
        QStringList started;
        Sequencer::Hooks h;
        h.playPath = [&](const QString &path) { return player.playFile(path); };
        h.playEntry = [&](int p, int e) {
            if (!player.playFile(set.field(p, e, Field::Path)))
                return false;
            set.setPlaying(p, e);
            started << set.field(p, e, Field::FileName);
            return true;
        };
        h.selectedRow = [] { return -1; };
        h.selectRow = [](int) {};
        h.random = [](int) { return 0; };
        Sequencer seq(set, options, h);
        ErrorWindow window;
        QObject::connect(&player, &Player::renderFailed, &window,
                         [&] { window.report(options.flag(opt::Playback_FailedToP)); });
        QObject::connect(&window, &ErrorWindow::nextRequested, &seq, [&] { seq.next(true); });

        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(seq.play());
        EXPECT_TRUE(window.isVisible());
        if (advance) {
            ASSERT_TRUE(test::waitFor([&] { return !started.isEmpty(); }, 6000));
            EXPECT_GE(timer.elapsed(), 1950);
            EXPECT_EQ(started, QStringList{"good.wav"});
            EXPECT_FALSE(window.isVisible());
        } else {
            QTest::qWait(3000);
            EXPECT_TRUE(started.isEmpty());
            EXPECT_TRUE(window.isVisible()) << "it waits for the user";
            window.close();
        }
        player.stop();
    }
}
