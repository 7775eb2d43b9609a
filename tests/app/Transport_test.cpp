/*
 * Tests Transport, which turns volume, mute, seek, jump, wheel, speed, silence and pause commands
 * into calls on a Player and reads its settings from an Options file. Each Rig owns a fresh
 * options.ini, a Player over it and a Transport over both. Output is forced to no sound device and
 * the video sinks to fakesink, so playback runs in real time without hardware. Rig(true) turns the
 * audio engine on and Rig(false) leaves playback to the video engine, so the tests can compare how
 * the same command acts on each. The media are generated tones, and positions are checked by
 * polling with a tolerance.
 */
#include "app/Transport.h"
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

struct Rig {
    // Members are built in the order they are declared, so options exists before player and
    // transport are constructed from it.
    Options options{test::freshDir("transport") + "/options.ini", {}};
    Player player{options};
    Transport transport{player, options};

    explicit Rig(bool audioEngine)
    {
        player.setOutputOverride(0); // "No sound": real time, no device
        player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        if (audioEngine)
            player.setAudioEngineEnabled(true);
    }
    // The player reports its position in milliseconds, and this converts it to seconds.
    double seconds() const { return double(player.position()) / 1000; }
    // Plays `path` and waits until it has really begun to move.
    void play(const QString &path)
    {
        ASSERT_TRUE(player.playFile(path));
        // Waits up to 5 s for more than 50 ms of progress, so later seeks and pauses act on a
        // stream that is really running.
        ASSERT_TRUE(test::waitFor([&] { return seconds() > 0.05; }, 5000));
    }
    // Seeks land asynchronously on the video engine.
    void expectAt(double expected)
    {
        // Polls up to 3 s for a position within 0.6 s of the target, which also covers the small
        // offset left by play().
        EXPECT_TRUE(test::waitFor([&] { return std::abs(seconds() - expected) < 0.6; }, 3000))
            << "at " << seconds() << " s, expected " << expected;
    }
};

QString tone(const QString &name, double seconds)
{
    // The folder is static, so one folder serves all calls, and a tone is generated only the first
    // time its name is asked for. A later call with the same name reuses that file whatever
    // seconds it passes.
    static const QString dir = test::freshDir("transport-media");
    const QString path = dir + "/" + name;
    if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(test::makeTone(path, seconds, 440));
    }
    return path;
}

} // namespace

TEST(Transport, EngineVolumesFollowTheLevelAndSensitivity)
{
    const struct {
        int level, sensitivity;
        float audio;
        int video;
    } cases[] = {
        {100, 1, 1.0f, 0},      {50, 1, 0.5f, -2500},  {100, 2, 0.5f, -2500}, {0, 2, 0.0f, -10000},
        {0, 1, 0.0f, -10000},   {1, 1, 0.01f, -4950},  {300, 3, 1.0f, 0},     {150, 3, 0.5f, -2400},
        {1000, 10, 1.0f, 0},    {999, 10, 0.999f, -5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.level << " S=" << c.sensitivity);
        // In the table the audio volume equals level divided by 100 × sensitivity: 150 with
        // sensitivity 3 gives 0.5, and 999 with sensitivity 10 gives 0.999.
        EXPECT_FLOAT_EQ(Player::audioVolume(c.level, c.sensitivity), c.audio);
        EXPECT_EQ(Player::videoVolume(c.level, c.sensitivity), c.video);
    }
}

TEST(Transport, VolumeStepsStopAtTheEndsAndShowTheHint)
{
    const struct {
        int sensitivity, step, start, ups, downs, level;
        const char *hint;
    } cases[] = {
        {1, 1, 95, 11, 0, 100, "Volume [100.00%]"},
        {1, 3, 10, 0, 4, 0, "Volume [0.00%]"},
        {2, 5, 100, 3, 0, 115, "Volume [57.50%]"},
        {3, 10, 295, 1, 0, 300, "Volume [100.00%]"},
        {1, 1, 40, 2, 1, 41, "Volume [41.00%]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hint);
        Rig r(true);
        r.options.setInteger(opt::System_VolSens, c.sensitivity);
        r.options.setInteger(opt::System_VolStep, c.step);
        r.options.setInteger(opt::Positions_Volume, c.start);
        // The level is kept within 0 .. 100 × sensitivity: 95 plus 11 steps stops at 100, and 10
        // minus 4 steps of 3 stops at 0. The hint shows the level as a share of that maximum, e.g.
        // 115 of 200 is 57.50%.
        for (int i = 0; i < c.ups; ++i)
            r.transport.stepVolume(true);
        for (int i = 0; i < c.downs; ++i)
            r.transport.stepVolume(false);
        EXPECT_EQ(r.transport.level(), c.level);
        // Each step also stores the new level in Positions_Volume.
        EXPECT_EQ(r.options.integer(opt::Positions_Volume), c.level);
        EXPECT_EQ(r.transport.volumeHint(), c.hint);
    }
}

TEST(Transport, PlayingStreamGetsTheLevelAndMuteRemembersIt)
{
    Rig r(true);
    r.options.setInteger(opt::System_VolSens, 2);
    // Level 100 with sensitivity 2 is half of the maximum of 200, hence the stream's 0.5 below.
    r.transport.setLevel(100);
    r.play(tone("ten.wav", 10));
    ASSERT_TRUE(r.player.isActive());
    ASSERT_EQ(r.player.video(), nullptr) << "the audio engine plays";
    // What the stream itself plays at, read back from it.
    EXPECT_FLOAT_EQ(float(r.player.appliedVolume()), 0.5f);

    // Mute is stored in Options_Mute and takes the stream to 0 without changing the level.
    r.transport.toggleMute();
    EXPECT_TRUE(r.options.flag(opt::Options_Mute));
    EXPECT_FLOAT_EQ(float(r.player.appliedVolume()), 0.0f);
    // A new item starts muted and leaves the level alone.
    r.play(tone("ten.wav", 10));
    EXPECT_FLOAT_EQ(float(r.player.appliedVolume()), 0.0f);
    EXPECT_EQ(r.transport.level(), 100);
    r.transport.toggleMute();
    EXPECT_FLOAT_EQ(float(r.player.appliedVolume()), 0.5f);

    // A step while muted is meant to be heard.
    r.transport.toggleMute();
    QSignalSpy muted(&r.transport, &Transport::mutedChanged);
    // Starting from muted at 100, one step up unmutes and gives 101, i.e. 101/200 with sensitivity
    // 2, and mutedChanged reports false exactly once.
    r.transport.stepVolume(true);
    EXPECT_FALSE(r.transport.isMuted());
    ASSERT_EQ(muted.size(), 1);
    EXPECT_FALSE(muted.first().first().toBool());
    EXPECT_FLOAT_EQ(float(r.player.appliedVolume()), 101.0f / 200.0f);
}

TEST(Transport, StepsOnTheAudioEngine)
{
    Rig r(true);
    // Fast-forward and rewind steps are 3 s here.
    r.options.setInteger(opt::Playback_ffrewb, 3);
    r.play(tone("twenty.wav", 20));
    // From about 0.05 s a 5 s step back would go below zero, so it lands at 0.
    EXPECT_TRUE(r.transport.seekBy(-5)); // nearer the start than the step: to 0
    r.expectAt(0);
    EXPECT_TRUE(r.transport.seekBy(10));
    r.expectAt(10);
    EXPECT_TRUE(r.transport.fastForward());
    r.expectAt(13);
    // 13 + 8 = 21 s is past the 20 s tone, so this is refused and the position stays at 13 s.
    EXPECT_FALSE(r.transport.seekBy(8)) << "past the end does nothing";
    r.expectAt(13);
    r.options.setInteger(opt::Playback_ffrewb, 15);
    // With the step now 15 s and the position 13 s, the audio engine refuses; the video engine
    // instead rewinds to 0 in the test below.
    EXPECT_FALSE(r.transport.rewind()) << "an audio rewind nearer the start than its step stays";
    r.expectAt(13);
    // Going back from 13 s to 8 s is a 5 s step, not the 15 s fast-forward setting.
    EXPECT_TRUE(r.transport.wheelSeek(false));
    r.expectAt(8);
    // A quarter of the 20 s tone is 5 s.
    EXPECT_TRUE(r.transport.seekToFraction(0.25));
    r.expectAt(5);

    // A paused stream does not move.
    r.player.setPaused(true);
    const double before = r.seconds();
    // On the audio engine every move is refused while paused, and the position stays within 0.05
    // s.
    EXPECT_FALSE(r.transport.seekBy(5));
    EXPECT_FALSE(r.transport.fastForward());
    EXPECT_FALSE(r.transport.wheelSeek(true));
    EXPECT_FALSE(r.transport.seekToFraction(0.9));
    EXPECT_NEAR(r.seconds(), before, 0.05);
}

TEST(Transport, TimeJumpsUseTheirSettings)
{
    Rig r(true);
    r.play(tone("twenty.wav", 20));
    const struct {
        int jt1, jt2;
        int jump;
        bool forward;
        double from;
        bool moves;
        double at;
    } steps[] = {
        {3, 7, 1, true, 5, true, 8},      {3, 7, 2, true, 5, true, 12},
        {3, 7, 1, false, 10, true, 7},    {3, 7, 2, false, 10, true, 3},
        {3, 7, 2, false, 5, true, 0},     // nearer the start than the jump
        {0, 7, 1, true, 5, true, 6},      // below 1 counts as 1
        {3, 30000, 2, true, 5, false, 5}, // past the end: nothing
        {3, 7, 2, true, 15, false, 15},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << "JT" << step.jump << (step.forward ? " forward" : " back") << " from "
                                        << step.from);
        r.options.setInteger(opt::Playback_JT1, step.jt1);
        r.options.setInteger(opt::Playback_JT2, step.jt2);
        // Each row first seeks to its own start, so the rows do not depend on each other.
        r.player.seek(qint64(step.from * 1000));
        r.expectAt(step.from);
        // Jump 1 uses JT1 and jump 2 uses JT2: from 5 s, a forward JT1 of 3 gives 8 s. A backward
        // jump larger than the position stops at 0, and a forward jump past the end does nothing.
        EXPECT_EQ(r.transport.timeJump(step.jump, step.forward), step.moves);
        r.expectAt(step.at);
    }
}

TEST(Transport, StepsOnTheVideoEngine)
{
    Rig r(false);
    // A 15 s step from 12 s would pass the 20 s end, so that fast-forward is refused.
    r.options.setInteger(opt::Playback_ffrewb, 15);
    r.play(tone("twenty.wav", 20));
    ASSERT_NE(r.player.video(), nullptr);
    EXPECT_TRUE(r.transport.seekBy(12));
    r.expectAt(12);
    EXPECT_FALSE(r.transport.fastForward()) << "12 + 15 passes the end";
    EXPECT_TRUE(r.transport.seekBy(-4));
    r.expectAt(8);
    // From 8 s with a 15 s step the video engine goes to 0, whereas the audio engine refused the
    // same case.
    EXPECT_TRUE(r.transport.rewind()) << "a video rewinds to the start";
    r.expectAt(0);
    // Paused videos still move.
    r.player.setPaused(true);
    // Unlike on the audio engine, seeking still works while the video is paused.
    EXPECT_TRUE(r.transport.seekBy(6));
    r.expectAt(6);
}

TEST(Transport, WheelChoiceByModifiers)
{
    using A = Transport::WheelAction;
    const struct {
        int plain, alt, ctrl, shift;
        Qt::KeyboardModifiers modifiers;
        A expected;
    } cases[] = {
        {0, 5, 5, 5, Qt::NoModifier, A::Seek},
        {0, 5, 5, 5, Qt::AltModifier, A::Nothing},
        {5, 1, 5, 5, Qt::AltModifier, A::Volume},
        {5, 1, 2, 5, Qt::ControlModifier, A::WindowSize},
        {5, 5, 5, 3, Qt::ShiftModifier, A::Brightness},
        {0, 5, 4, 5, Qt::ControlModifier | Qt::AltModifier, A::Contrast}, // Alt says nothing, Ctrl does
        {1, 2, 3, 4, Qt::AltModifier | Qt::ShiftModifier, A::WindowSize},
        {9, 5, 5, 5, Qt::NoModifier, A::Nothing}, // out of range
        {5, 5, 5, 5, Qt::NoModifier, A::Nothing},
    };
    for (const auto &c : cases) {
        Rig r(false);
        r.options.setInteger(opt::Playback_moAction, c.plain);
        r.options.setInteger(opt::Playback_amoAction, c.alt);
        r.options.setInteger(opt::Playback_cmoAction, c.ctrl);
        r.options.setInteger(opt::Playback_smoAction, c.shift);
        // Each setting picks an action by number: 0 Seek, 1 Volume, 2 WindowSize, 3 Brightness and
        // 4 Contrast, while 5 and 9 give Nothing. With several modifiers held, Alt is read first
        // and a 5 falls through to the next held modifier. An Alt of 5 alone gives Nothing rather
        // than falling back to the plain setting.
        EXPECT_EQ(r.transport.wheelAction(c.modifiers), c.expected)
            << c.plain << c.alt << c.ctrl << c.shift << " modifiers " << int(c.modifiers);
    }
    Rig r(false);
    // A positive wheel delta means forward, and System_mInvert reverses this.
    EXPECT_TRUE(r.transport.wheelForward(120));
    EXPECT_FALSE(r.transport.wheelForward(-120));
    r.options.setFlag(opt::System_mInvert, true);
    EXPECT_FALSE(r.transport.wheelForward(120));
    EXPECT_TRUE(r.transport.wheelForward(-120));
}

TEST(Transport, SpeedOfVideosInTenths)
{
    Rig audio(true);
    audio.play(tone("ten.wav", 10));
    EXPECT_FALSE(audio.transport.changeSpeed(0.1)) << "the audio engine has no speed";

    Rig r(false);
    r.play(tone("twenty.wav", 20));
    // Twelve steps down from 1.0 would reach -0.2, but the speed is kept at 0.1.
    for (int i = 0; i < 12; ++i)
        r.transport.changeSpeed(-0.1);
    EXPECT_DOUBLE_EQ(r.transport.speed(), 0.1) << "never stops or runs backwards";
    // Nineteen steps up from 0.1 give 2.0.
    for (int i = 0; i < 19; ++i)
        r.transport.changeSpeed(0.1);
    EXPECT_DOUBLE_EQ(r.transport.speed(), 2.0);
    // A seek keeps the speed, and the item really runs faster.
    EXPECT_TRUE(r.transport.seekBy(2));
    QTest::qWait(300);
    const double from = r.seconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(1500);
    const double gained = r.seconds() - from;
    // At 2× speed, 1.5 s of wall time should gain about 3 s of playback, and the check asks only
    // for more than 1.3× so slow scheduling does not fail it.
    EXPECT_GT(gained, 1.3 * double(wall.elapsed()) / 1000) << "gained " << gained << " s";
    EXPECT_TRUE(r.transport.resetSpeed());
    EXPECT_DOUBLE_EQ(r.transport.speed(), 1.0);
}

TEST(Transport, SilenceHoldsTheItemPausedOnBothEngines)
{
    for (bool audioEngine : {true, false}) {
        SCOPED_TRACE(audioEngine ? "audio engine" : "video engine");
        Rig r(audioEngine);
        int silence = 2;
        // The source gives the silence length in seconds and is read at each holdSilence call, so
        // changing `silence` affects the next item.
        r.transport.setSilenceSource([&] { return silence; });
        QSignalSpy holding(&r.transport, &Transport::silenceChanged);
        QElapsedTimer gap;
        gap.start();
        ASSERT_TRUE(r.player.playFile(tone("ten.wav", 10)));
        // Holding pauses the new item at once, and silenceChanged fires when the hold starts and
        // again when it ends, hence the wait for two signals.
        r.transport.holdSilence();
        EXPECT_TRUE(r.player.isPaused());
        EXPECT_TRUE(r.transport.isHoldingSilence());
        ASSERT_TRUE(test::waitFor([&] { return holding.size() == 2; }, 6000));
        const qint64 held = gap.elapsed();
        // 1990 ms rather than 2000 leaves room for timer granularity.
        EXPECT_GE(held, 1990);
        EXPECT_LT(r.seconds(), 0.3) << "nothing played during the silence";
        EXPECT_FALSE(r.player.isPaused());
        EXPECT_TRUE(test::waitFor([&] { return r.seconds() > 0.5; }, 5000)) << "it plays after the silence";
        std::cout << "[ measured ] silence of " << silence << " s held the item for " << held << " ms\n";

        // No silence: the next item plays at once.
        silence = 0;
        holding.clear();
        ASSERT_TRUE(r.player.playFile(tone("ten.wav", 10)));
        // A zero-second silence neither pauses nor signals.
        r.transport.holdSilence();
        EXPECT_FALSE(r.player.isPaused());
        EXPECT_TRUE(holding.isEmpty());

        // Stop during the silence ends it.
        silence = 3;
        ASSERT_TRUE(r.player.playFile(tone("ten.wav", 10)));
        r.transport.holdSilence();
        EXPECT_TRUE(r.transport.isHoldingSilence());
        // Stopping the player during a hold ends the hold at once.
        r.player.stop();
        EXPECT_FALSE(r.transport.isHoldingSilence());
    }
}

// Every toggle of Pause on a video steps back by half the "Rewind after
// pause" seconds, or to the start when nearer to it than the whole; the
// audio engine and a setting of 0 leave the position alone.
TEST(Transport, RewindAfterPause)
{
    const struct {
        const char *what;
        bool audioEngine;
        int rewind;
        double at, expected;
    } cases[] = {
        {"60 s back by half of 10", false, 10, 60, 55},
        {"4 s, nearer the start than 10", false, 10, 4, 0},
        {"an odd number of seconds", false, 5, 20, 17.5},
        {"0 leaves it", false, 0, 20, 20},
        {"the audio engine does not rewind", true, 10, 60, 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig r(c.audioEngine);
        r.transport.setRewindAfterPause(c.rewind);
        EXPECT_EQ(r.transport.rewindAfterPause(), c.rewind);
        r.play(tone("seventy.wav", 70));
        ASSERT_EQ(r.player.video() != nullptr, !c.audioEngine);
        // seekBy moves on from the roughly 0.05 s where play() left off, and expectAt's tolerance
        // absorbs that offset.
        ASSERT_TRUE(r.transport.seekBy(qint64(c.at)));
        r.expectAt(c.at);
        r.transport.togglePause();
        EXPECT_TRUE(r.player.isPaused());
        r.expectAt(c.expected);
        // Resuming is a toggle too.
        if (!c.audioEngine && c.rewind > 0) {
            // The seek moves back to the starting point first, so the resume toggle has to rewind
            // from that same position again.
            r.player.seek(qint64(c.at * 1000));
            r.expectAt(c.at);
            r.transport.togglePause();
            EXPECT_FALSE(r.player.isPaused());
            r.expectAt(c.expected);
        }
    }
    // The setting keeps to 0 .. 30 seconds.
    Rig r(false);
    // Values outside 0 .. 30 are clamped: 45 becomes 30 and -3 becomes 0.
    r.transport.setRewindAfterPause(45);
    EXPECT_EQ(r.transport.rewindAfterPause(), 30);
    r.transport.setRewindAfterPause(-3);
    EXPECT_EQ(r.transport.rewindAfterPause(), 0);
}
