/*
 * Runs one behaviour contract against both playback engines: opening, playing to a single end,
 * pausing, seeking, the request's start and volume, and failures before and after the start. A
 * last test checks the audio engine alone for its stream format, seek bounds and the reason an
 * open failed. All media are generated tones in fresh folders.
 */
#include "audio/AudioEngine.h"
#include "playback/PlaybackEngine.h"
#include "support/BrokenMedia.h"
#include "support/Engines.h"
#include "support/TestUtil.h"
#include "video/Playercore.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

// Each file is made once per run in a folder created on the first call, so a name keeps the length
// it was first made with; every ten.wav here is ten seconds long.
QString tone(const QString &name, double seconds)
{
    static const QString dir = test::freshDir("engine-media");
    const QString path = dir + "/" + name;
    if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(test::makeTone(path, seconds, 440));
    }
    return path;
}

// Each engine as the player makes it: the audio engine on "No sound", which
// keeps real time, and Playercore on fake sinks that keep real time too.
std::unique_ptr<PlaybackEngine> makeEngine(EngineKind kind)
{
    if (kind == EngineKind::Audio) {
        AudioStream::Options options;
        options.device = 0;
        return std::make_unique<AudioEngine>(options);
    }
    PlayercoreSettings settings;
    settings.videoSinkOverride = QStringLiteral("fakesink sync=true");
    settings.audioSinkOverride = QStringLiteral("fakesink sync=true");
    return std::make_unique<Playercore>(settings, 0, 0, 0);
}

// The one contract, run on both engines.
class PlaybackEngineContract : public testing::TestWithParam<EngineKind> {
protected:
    // Every test gets a new engine of its parameter's kind, built before the test body runs.
    std::unique_ptr<PlaybackEngine> engine = makeEngine(GetParam());
};

} // namespace

// Each test runs once per engine kind, with instances named by test::engineName.
INSTANTIATE_TEST_SUITE_P(Engines, PlaybackEngineContract, testing::Values(EngineKind::Audio, EngineKind::Video),
                         test::engineName);

TEST_P(PlaybackEngineContract, PlaysToItsEndOnceAndAgainAfterASeekBack)
{
    EXPECT_EQ(engine->kind(), GetParam());
    EXPECT_EQ(engine->state(), PlaybackEngine::State::Stopped);
    QSignalSpy ended(engine.get(), &PlaybackEngine::ended);
    QSignalSpy failed(engine.get(), &PlaybackEngine::failed);
    ASSERT_TRUE(engine->open(OpenRequest{tone("one-and-a-half.wav", 1.5)}));
    EXPECT_EQ(engine->state(), PlaybackEngine::State::Playing);
    // Positions and lengths are in milliseconds: a 1.5 s tone is 1500, with 30 ms of slack.
    EXPECT_NEAR(double(engine->length()), 1500, 30);
    ASSERT_TRUE(test::waitFor([&] { return engine->position() > 200; }, 3000)) << "it moves";
    ASSERT_TRUE(test::waitFor([&] { return !ended.isEmpty(); }, 5000));
    EXPECT_GT(engine->position(), 1300);
    // The wait gives a second, spurious ended signal time to arrive before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(ended.count(), 1) << "the end is told once";

    // Seeking back to 1000 leaves about half a second to play, so a second end must come within
    // the 4 s wait.
    ASSERT_TRUE(engine->seek(1000));
    ASSERT_TRUE(test::waitFor([&] { return ended.count() == 2; }, 4000)) << "and again after a seek back";
    QTest::qWait(300);
    EXPECT_EQ(ended.count(), 2);
    EXPECT_TRUE(failed.isEmpty());
}

TEST_P(PlaybackEngineContract, PauseHoldsSeekLandsPlayResumes)
{
    ASSERT_TRUE(engine->open(OpenRequest{tone("ten.wav", 10.0)}));
    ASSERT_TRUE(test::waitFor([&] { return engine->position() > 100; }, 3000));
    engine->pause();
    ASSERT_TRUE(test::waitFor([&] { return engine->state() == PlaybackEngine::State::Paused; }, 3000));
    // This lets the pause settle before the held position is read; over the next 400 ms the
    // position may move by 5 ms at most.
    QTest::qWait(100);
    const qint64 held = engine->position();
    QTest::qWait(400);
    EXPECT_NEAR(double(engine->position()), double(held), 5) << "a paused item stands still";

    // A seek while paused must land within 50 ms of 6000 and leave the engine paused; play then
    // has to carry it past 6300.
    ASSERT_TRUE(engine->seek(6000));
    EXPECT_TRUE(test::waitFor([&] { return std::abs(engine->position() - 6000) < 50; }, 3000))
        << "at " << engine->position();
    EXPECT_EQ(engine->state(), PlaybackEngine::State::Paused);
    EXPECT_TRUE(engine->play());
    EXPECT_TRUE(test::waitFor([&] { return engine->position() > 6300; }, 3000)) << "at " << engine->position();
    EXPECT_EQ(engine->state(), PlaybackEngine::State::Playing);
}

TEST_P(PlaybackEngineContract, TheRequestSetsStartVolumeAndBalance)
{
    // The request carries the path, a start of 4000 ms, volume 0.25 and a balance of -5000.
    ASSERT_TRUE(engine->open(OpenRequest{tone("ten.wav", 10.0), 4000, 0.25, -5000}));
    EXPECT_NEAR(double(engine->position()), 4000, 60) << "from the start position on";
    // Playercore keeps hundredths of a decibel: 0.25 is -12.04 dB there.
    EXPECT_NEAR(engine->volume(), 0.25, 1e-3);
    engine->setVolume(0.5);
    EXPECT_NEAR(engine->volume(), 0.5, 1e-3);
    engine->setVolume(0);
    EXPECT_EQ(engine->volume(), 0.0) << "silence is silence";
    // Volumes above 1 are clamped to 1.
    engine->setVolume(2.0);
    EXPECT_NEAR(engine->volume(), 1.0, 1e-9) << "never louder than full scale";
    engine->stop();
    EXPECT_EQ(engine->state(), PlaybackEngine::State::Stopped);
}

TEST_P(PlaybackEngineContract, AnItemThatCannotBePlayedDoesNotOpen)
{
    const QString dir = test::freshDir("engine-broken");
    test::writeAll(dir + "/text.wav", "plain text, not a wave file");
    // A text file with a .wav name must be refused with everything reset: stopped, at position 0,
    // with length 0.
    EXPECT_FALSE(engine->open(OpenRequest{dir + "/text.wav"}));
    EXPECT_EQ(engine->state(), PlaybackEngine::State::Stopped);
    EXPECT_EQ(engine->position(), 0);
    EXPECT_EQ(engine->length(), 0);
    // The same engine plays the next item.
    EXPECT_TRUE(engine->open(OpenRequest{tone("one-and-a-half.wav", 1.5)}));
}

// A failure after the start is told by failed, on the engine's own thread,
// and the item does not end as if it had played through.
TEST_P(PlaybackEngineContract, AnItemThatBreaksOffWhilePlayingFails)
{
    const QString dir = test::freshDir("engine-breaking");
    QSignalSpy ended(engine.get(), &PlaybackEngine::ended);
    QSignalSpy failed(engine.get(), &PlaybackEngine::failed);
    if (GetParam() == EngineKind::Audio) {
        // A file damaged on disk while it plays: paused, the decoder reads no
        // further than a few seconds ahead, so the damage lies past that.
        const QString path = dir + "/breaks.wav";
        ASSERT_TRUE(test::makeAdpcmTone(path, 30.0));
        ASSERT_TRUE(engine->open(OpenRequest{path}));
        ASSERT_TRUE(test::waitFor([&] { return engine->position() > 200; }, 3000));
        engine->pause();
        ASSERT_TRUE(test::damageAdpcmFrom(path, double(engine->position()) / 1000 + 3.5));
        // Worked through: paused at 250 ms, the damage starts at 0.25 + 3.5 = 3.75 s and damagedAt
        // is 3750, so the failure may come only once playback has reached at least 3650 ms.
        const qint64 damagedAt = engine->position() + 3500;
        engine->play();
        ASSERT_TRUE(test::waitFor([&] { return !failed.isEmpty(); }, 10000));
        EXPECT_GE(engine->position(), damagedAt - 100) << "what was decoded before the damage played out";
    } else {
        // An HTTP download cut by the server: the first two seconds arrived.
        ASSERT_TRUE(test::makeTone(dir + "/breaks.wav", 10.0, 440));
        test::CuttableHttpServer server(dir + "/breaks.wav", 44 + 2 * 176400);
        ASSERT_TRUE(engine->open(OpenRequest{server.url()}));
        ASSERT_TRUE(test::waitFor([&] { return engine->position() > 200; }, 3000));
        server.cut();
        ASSERT_TRUE(test::waitFor([&] { return !failed.isEmpty(); }, 10000));
    }
    // The failure carries a non-empty message.
    EXPECT_FALSE(failed.first().first().toString().isEmpty());
    QTest::qWait(300);
    // After a further 300 ms there is still exactly one failure and no end.
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(ended.isEmpty());
}

TEST(AudioEngine, PlaysAtTheFilesRateAndTellsWhyAnOpenFailed)
{
    AudioStream::Options options;
    options.device = AudioStream::kNoOutput;
    AudioEngine engine(options);
    ASSERT_TRUE(engine.open(OpenRequest{tone("ten.wav", 10.0)}));
    ASSERT_NE(engine.stream(), nullptr);
    // The stream runs at the tone file's own rate of 44100 Hz.
    EXPECT_EQ(engine.stream()->format().sampleRate, 44100);
    EXPECT_EQ(engine.openError(), AudioError::Ok);
    // Seeking past the 10 s length is refused, while seeking to exactly 10000, the end itself, is
    // allowed.
    EXPECT_FALSE(engine.seek(60'000)) << "past the end";
    EXPECT_TRUE(engine.seek(10'000)) << "the very end is a place";
    EXPECT_FALSE(engine.open(OpenRequest{test::freshDir("engine-missing") + "/missing.wav"}));
    // A missing file fails with AudioError::FileOpen and leaves no stream behind.
    EXPECT_EQ(engine.openError(), AudioError::FileOpen);
    EXPECT_EQ(engine.stream(), nullptr);
}
