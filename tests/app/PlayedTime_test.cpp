/*
 * Checks PlayedTime, a running total of played milliseconds stored in the Playback_PlayedTime
 * option and fed by PlaybackClock ticks. format() shows whole days, then hours, minutes and
 * seconds, dropping any part of a second. On each engine, ticks add only while something plays and
 * the seek thumb is not held, textChanged fires only when the shown second changes, and the total
 * survives a save and a fresh load of the options. reset() and unreadable stored values both lead
 * back to zero.
 */
#include "app/PlaybackClock.h"
#include "app/PlayedTime.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/Engines.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavlo;

TEST(PlayedTime, ShownAsDaysAndClockTime)
{
    // 999 ms still shows 0 seconds; 90'061'000 ms is one day plus 3661 s, "1 01:01:01"; days never
    // wrap, so 400 stays 400; a negative value shows as zero.
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "0 00:00:00"},         {999, "0 00:00:00"},          {1000, "0 00:00:01"},
        {59'999, "0 00:00:59"},    {3'600'000, "0 01:00:00"},    {86'399'999, "0 23:59:59"},
        {90'061'000, "1 01:01:01"}, {400LL * 86'400'000, "400 00:00:00"}, {-5, "0 00:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayedTime::format(c.ms), c.text) << c.ms;
}

namespace {

// Thirty seconds long, so it is still playing throughout the counting test; made once and reused.
QString longTone()
{
    static const QString path = test::freshDir("played-time-media") + "/long.wav";
    if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(test::makeTone(path, 30.0, 440));
    }
    return path;
}

struct Rig {
    QString file = test::freshDir("played-time") + "/options.ini";
    Options options{file, {}};
    PlaylistSet set;
    Player player{options};
    // Empty hooks: this clock is only a source of ticks for PlayedTime.
    PlaybackClock clock{player, set, options, {}};
    // Declared after the clock it reads, so it is built after it and destroyed before it.
    PlayedTime played{options, clock};

    explicit Rig(EngineKind engine)
    {
        player.setOutputOverride(0);
        player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        if (engine == EngineKind::Audio)
            player.setAudioEngineEnabled(true);
    }
};

class PlayedTimeOnEngine : public testing::TestWithParam<EngineKind> {};

} // namespace

TEST_P(PlayedTimeOnEngine, CountsTheClocksTicksWhilePlayingAndKeepsTheTotalOverRuns)
{
    Rig r(GetParam());
    // 86'399'500 ms, so the next half second crosses into day 1.
    r.options.setText(opt::Playback_PlayedTime, "86399500"); // half a second short of a day
    QSignalSpy texts(&r.played, &PlayedTime::textChanged);

    // Nothing plays: ticks count nothing.
    r.clock.tick();
    EXPECT_EQ(r.played.milliseconds(), 86'399'500);

    ASSERT_TRUE(r.player.playFile(longTone()));
    ASSERT_EQ(r.player.video() != nullptr, GetParam() == EngineKind::Video);
    // Five ticks take the total from 86'399'500 to exactly 86'400'000, so each counts 100 ms here.
    for (int i = 0; i < 5; ++i)
        r.clock.tick();
    EXPECT_EQ(r.played.milliseconds(), 86'400'000);
    EXPECT_EQ(r.played.text(), "1 00:00:00");
    ASSERT_EQ(texts.count(), 1) << "the text changes with the whole second, not at every tick";
    EXPECT_EQ(texts.at(0).at(0).toString(), "1 00:00:00");

    // The held seek thumb stops the count.
    r.clock.setDragging(true);
    r.clock.tick();
    r.clock.setDragging(false);
    EXPECT_EQ(r.played.milliseconds(), 86'400'000);

    // The running clock counts real play: a little more than a second's ticks
    // cannot come before a second has passed.
    QElapsedTimer elapsed;
    elapsed.start();
    r.clock.start();
    // 86'401'100 is 1100 ms, eleven 100 ms ticks, past the last check, and the elapsed time must
    // be at least a second.
    ASSERT_TRUE(test::waitFor([&] { return r.played.milliseconds() >= 86'401'100; }, 15000));
    EXPECT_GE(elapsed.elapsed(), 1000);
    r.clock.stop();
    r.player.stop();

    // Stored with the options and read back at the next start.
    const qint64 total = r.played.milliseconds();
    // A second Options on the same file, loaded, must read the same total as text.
    ASSERT_TRUE(r.options.save());
    Options next(r.file, {});
    next.load();
    EXPECT_EQ(next.text(opt::Playback_PlayedTime).toLongLong(), total);
}

INSTANTIATE_TEST_SUITE_P(Engines, PlayedTimeOnEngine, testing::Values(EngineKind::Audio, EngineKind::Video),
                         test::engineName);

TEST(PlayedTime, ResetStartsFromZeroAndADamagedValueCountsAsZero)
{
    Options options(test::freshDir("played-time-reset") + "/options.ini", {});
    PlaylistSet set;
    Player player{options};
    PlaybackClock clock{player, set, options, {}};
    PlayedTime played(options, clock);

    // 3'723'000 ms is 3723 s: 1 h 2 min 3 s.
    options.setText(opt::Playback_PlayedTime, "3723000");
    EXPECT_EQ(played.text(), "0 01:02:03");
    QSignalSpy texts(&played, &PlayedTime::textChanged);
    // reset() writes "0" and emits once; a second reset with nothing to change emits nothing.
    played.reset();
    EXPECT_EQ(options.text(opt::Playback_PlayedTime), "0");
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), "0 00:00:00");
    played.reset();
    EXPECT_EQ(texts.count(), 1) << "nothing changed";

    // Each unreadable value is set afresh before the check, so the earlier add() does not carry
    // over; counting then starts from zero, 2000 ms giving "0 00:00:02".
    for (const char *damaged : {"abc", "-400", ""}) {
        options.setText(opt::Playback_PlayedTime, damaged);
        EXPECT_EQ(played.milliseconds(), 0) << damaged;
        played.add(2000);
        EXPECT_EQ(played.text(), "0 00:00:02") << damaged;
    }
}
