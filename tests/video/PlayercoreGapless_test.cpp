// Gapless play on the video engine: an audio file joined to the playing one
// through playbin's about-to-finish, heard as one unbroken tone.
#include "playback/Player.h"
#include "settings/Options.h"
#include "support/TestUtil.h"
#include "support/ToneCheck.h"
#include "video/Playercore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>

using namespace tavlo;

namespace {
constexpr double kToneHz = 1000.0;
constexpr int kRate = 48000;

// What the sink keeps: float stereo at the tone's rate, in real time, as a card would take it.
QString captureSink(const QString &raw)
{
    return QStringLiteral("audioconvert ! audioresample ! audio/x-raw,format=F32LE,channels=2,rate=%1 ! "
                          "filesink sync=true location=\"%2\"")
        .arg(kRate)
        .arg(raw);
}
} // namespace

// Two Opus files cut from one tone (Opus's pre-skip and the end trimmed by
// the last page's position): the second joined to the first plays on from
// its first sample, and the player takes it over without a new pipeline.
TEST(PlayercoreGapless, OpusHalvesOfOneToneJoinWithoutADiscontinuity)
{
    const QString dir = test::freshDir("video-gapless");
    // Long enough that playbin asks for the next file only after the player has set it.
    const QStringList files =
        test::cutToneFiles(dir, "opus", {"-c:a", "libopus", "-b:a", "128k"}, kRate, kToneHz, 6.0, 3 * kRate + 1111);
    ASSERT_EQ(files.size(), 2);
    const QString raw = dir + "/out.raw";

    Options options(dir + "/options.ini", {});
    {
        Player player(options);
        player.setVideoSinkOverride("fakesink", captureSink(raw));
        player.setVolume(100, 1);
        QSignalSpy reached(&player, &Player::reachedEnd);
        QSignalSpy stopped(&player, &Player::stopped);
        ASSERT_TRUE(player.playFile(files[0]));
        ASSERT_TRUE(player.video());
        player.setNext(files[1]);
        ASSERT_TRUE(player.joinsNext());
        ASSERT_TRUE(test::waitFor([&] { return !reached.isEmpty(); }, 15000));
        const Playercore *engine = player.video();
        ASSERT_TRUE(player.playFile(files[1]));
        EXPECT_EQ(player.video(), engine) << "the same pipeline goes on";
        EXPECT_TRUE(stopped.isEmpty());
        EXPECT_EQ(player.playingFile(), files[1]);
        EXPECT_NEAR(player.length(), 2977, 100) << "the second file's length";
        ASSERT_TRUE(test::waitFor([&] { return player.takeEnded(); }, 15000));
        EXPECT_LT(player.position(), 3500) << "the position counts in the second file";
        player.stop();
    }
    const test::ToneCheck c = test::checkTone(test::readAll(raw), kRate, kToneHz);
    std::printf("opus halves joined on the video engine: %d windows, phase off by %.3f samples at worst, level by %.1f %%\n",
                c.windows, c.worstPhase, 100 * c.worstLevel);
    EXPECT_GE(c.windows, 550);
    EXPECT_LT(c.worstPhase, 1.0);
    EXPECT_LT(c.worstLevel, 0.05);
}

// A video is never joined, nor is a file after one; the item ends as usual.
TEST(PlayercoreGapless, OnlyAudioFilesAreJoined)
{
    const QString dir = test::freshDir("video-gapless-refused");
    const QString audio = dir + "/a.wav";
    const QString video = dir + "/v.mkv";
    ASSERT_TRUE(test::makeTone(audio, 1.0, 440));
    ASSERT_TRUE(test::gstLaunch(QStringLiteral("videotestsrc num-buffers=30 ! video/x-raw,width=64,height=48 ! "
                                               "vp8enc deadline=1 ! matroskamux ! filesink location=\"%1\"")
                                    .arg(video)));
    PlayercoreSettings settings;
    settings.videoSinkOverride = settings.audioSinkOverride = QStringLiteral("fakesink");
    Playercore core(settings, 0, 0, 0);
    ASSERT_TRUE(core.open(OpenRequest{video}));
    EXPECT_FALSE(core.setNext(OpenRequest{audio}));
    core.stop();
    ASSERT_TRUE(core.open(OpenRequest{audio}));
    EXPECT_FALSE(core.setNext(OpenRequest{video}));
    EXPECT_FALSE(core.setNext(OpenRequest{audio, 500})) << "playbin starts a joined file at its start";
    EXPECT_TRUE(core.setNext(OpenRequest{audio}));
}
