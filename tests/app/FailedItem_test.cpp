#include "app/PlaybackClock.h"
#include "app/Sequencer.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/BrokenMedia.h"
#include "support/Engines.h"
#include "support/TestUtil.h"
#include "video/ui/ErrorWindow.h"

#include <QElapsedTimer>
#include <QFile>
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
        Player player(options);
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

namespace {

// An item that starts well and breaks off a moment later, on one engine: a
// file damaged on disk while the audio engine plays it, or an HTTP download
// that Playercore plays and the server cuts.
struct BreakingItem {
    QString path;
    std::function<void(Player &)> breakOff;
    std::unique_ptr<test::CuttableHttpServer> server;
};

BreakingItem breakingItem(EngineKind engine, const QString &dir)
{
    BreakingItem item;
    if (engine == EngineKind::Audio) {
        item.path = dir + "/breaks.wav";
        EXPECT_TRUE(test::makeAdpcmTone(item.path, 30.0));
        item.breakOff = [path = item.path](Player &player) {
            // Paused, the decoder reads no further than a few seconds ahead:
            // the damage lies beyond what it has read.
            player.setPaused(true);
            EXPECT_TRUE(test::damageAdpcmFrom(path, double(player.filePosition()) / 1000 + 3.5));
            player.setPaused(false);
        };
    } else {
        const QString file = dir + "/breaks.wav";
        EXPECT_TRUE(test::makeTone(file, 10.0, 440));
        // The first two seconds, then nothing until the cut.
        item.server = std::make_unique<test::CuttableHttpServer>(file, 44 + 2 * 176400);
        item.path = item.server->url();
        item.breakOff = [server = item.server.get()](Player &) { server->cut(); };
    }
    return item;
}

// The player, the sequencer, the clock and the error window joined as the
// application joins them.
class ItemBreakingOff : public testing::TestWithParam<EngineKind> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ItemBreakingOff, testing::Values(EngineKind::Audio, EngineKind::Video),
                         test::engineName);

// An item that breaks off while it plays takes the way of one that fails to
// start: the error window, and with "Play the next item after 2 seconds when
// failed to play" the following entry two seconds later.
TEST_P(ItemBreakingOff, TheNextItemPlaysTwoSecondsLater)
{
    const QString dir = test::freshDir("breaking-item");
    BreakingItem breaking = breakingItem(GetParam(), dir);
    ASSERT_TRUE(test::makeTone(dir + "/good.wav", 1.0, 440));

    Options options(dir + "/options.ini", {});
    options.setFlag(opt::Playback_FailedToP, true);
    PlaylistSet set;
    Player player(options);
    player.setOutputOverride(0);
    player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    if (GetParam() == EngineKind::Audio) {
        ASSERT_TRUE(player.setAudioEngineEnabled(true));
    }
    set.createPlaylist();
    set.addEntries(0, {TrackInfo::forFile(breaking.path), TrackInfo::forFile(dir + "/good.wav")});

    QStringList started;
    QElapsedTimer sinceFailure;
    qint64 nextAfter = -1; // ms from the failure to the next start
    Sequencer::Hooks h;
    h.playPath = [&](const QString &path) { return player.playFile(path); };
    h.playEntry = [&](int p, int e) {
        set.setPlaying(p, e);
        if (!player.playFile(set.field(p, e, Field::Path)))
            return false;
        started << set.field(p, e, Field::FileName);
        if (sinceFailure.isValid())
            nextAfter = sinceFailure.elapsed();
        return true;
    };
    h.selectedRow = [] { return -1; };
    h.selectRow = [](int) {};
    h.random = [](int) { return 0; };
    Sequencer seq(set, options, h);
    PlaybackClock::Hooks ch;
    ch.nextTrack = [&] { return seq.next(false); };
    ch.stopPlayback = [&] { player.stop(); };
    PlaybackClock clock(player, set, options, ch);
    QObject::connect(&player, &Player::started, &clock, [&] {
        if (player.length() != 0)
            clock.start();
    });
    // Stop leaves no entry marked, as in the application.
    QObject::connect(&player, &Player::stopped, &clock, [&] {
        if (set.current() >= 0)
            set.setPlayingIndex(set.current(), -1);
        clock.stop();
    });
    ErrorWindow window;
    QObject::connect(&player, &Player::failed, &window, [&] { window.report(options.flag(opt::Playback_FailedToP)); });
    QObject::connect(&window, &ErrorWindow::nextRequested, &seq, [&] { seq.next(true); });
    QSignalSpy failed(&player, &Player::failed);
    QObject::connect(&player, &Player::failed, [&] { sinceFailure.start(); });

    ASSERT_TRUE(seq.play());
    ASSERT_EQ(started, QStringList{"breaks.wav"});
    ASSERT_TRUE(test::waitFor([&] { return player.position() > 300; }, 5000)) << "it plays";
    breaking.breakOff(player);
    ASSERT_TRUE(test::waitFor([&] { return !failed.isEmpty(); }, 10000));
    EXPECT_FALSE(failed.first().first().toString().isEmpty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(player.isActive()) << "the item is over";
    EXPECT_EQ(set.at(0).playingIndex, 0) << "the sequence stands on the broken item";

    ASSERT_TRUE(test::waitFor([&] { return started.size() == 2; }, 6000));
    // The window's two seconds are a coarse timer's, which may fire up to 5% early.
    EXPECT_GE(nextAfter, 1900);
    EXPECT_EQ(started.last(), "good.wav");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(failed.count(), 1);
    player.stop();
}
