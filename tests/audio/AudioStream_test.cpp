#include "audio/AudioStream.h"
#include "audio/Equalizer.h"
#include "support/BrokenMedia.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

using namespace tavlo;

namespace {
// One short tone for the whole binary: 2 s of 1 kHz at 44.1 kHz.
const QString &toneFile()
{
    static const QString path = [] {
        const QString p = test::freshDir("tones") + "/tone.wav";
        EXPECT_TRUE(test::makeTone(p, 2.0, 1000));
        return p;
    }();
    return path;
}

std::unique_ptr<AudioStream> offline(const QString &path, SampleDepth depth = SampleDepth::Float32)
{
    AudioStream::Options o;
    o.device = AudioStream::kNoOutput;
    o.depth = depth;
    auto s = AudioStream::open(path, o);
    EXPECT_TRUE(s);
    if (s)
        s->play();
    return s;
}

double rms(const std::vector<float> &samples, int channel, int from = 0)
{
    double sum = 0;
    int n = 0;
    for (size_t i = size_t(from) * 2 + size_t(channel); i < samples.size(); i += 2, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / n) : 0;
}

std::vector<float> pullAll(AudioStream &s, int frames)
{
    std::vector<float> out(size_t(frames) * 2);
    out.resize(size_t(s.pull(out.data(), frames)) * 2);
    return out;
}

constexpr double kFullScale = 32768.0;

// Stereo 16-bit at 44.1 kHz. The samples are rounded to what the file holds,
// so that they are exactly what the decoder gives back.
void writeWave16(const QString &path, std::vector<float> &samples)
{
    QByteArray data;
    const auto put = [&data](quint32 v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            data.append(char((v >> (8 * k)) & 0xff));
    };
    const quint32 size = quint32(samples.size()) * 2;
    data.append("RIFF");
    put(36 + size, 4);
    data.append("WAVEfmt ");
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    data.append("data");
    put(size, 4);
    for (float &v : samples) {
        const long q = std::clamp(std::lround(double(v) * kFullScale), -32768L, 32767L);
        v = float(double(q) / kFullScale);
        put(quint32(q) & 0xffffu, 2);
    }
    test::writeAll(path, data);
}

std::vector<float> toneAt(double hz, double seconds, double peakDb)
{
    const double amplitude = std::pow(10.0, peakDb / 20);
    std::vector<float> out(size_t(seconds * 44100) * 2);
    for (size_t i = 0; i < out.size() / 2; ++i)
        out[2 * i] = out[2 * i + 1] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / 44100));
    return out;
}

// Pink (-3 dB an octave) noise, the same in both channels, at an RMS level.
std::vector<float> pinkNoise(double seconds, double rmsDb)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> white(0, 1);
    std::vector<float> out(size_t(seconds * 44100) * 2);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, sum = 0;
    std::vector<double> pink(out.size() / 2);
    for (double &p : pink) {
        const double w = white(rng);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        p = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        sum += p * p;
    }
    const double scale = std::pow(10.0, rmsDb / 20) / std::sqrt(sum / double(pink.size()));
    for (size_t i = 0; i < pink.size(); ++i)
        out[2 * i] = out[2 * i + 1] = float(pink[i] * scale);
    return out;
}

// Samples the device would hold at full scale (or clip there).
qsizetype atFullScale(const std::vector<float> &samples)
{
    return std::count_if(samples.begin(), samples.end(),
                         [](float v) { return std::fabs(v) * kFullScale >= 32767.0; });
}

std::shared_ptr<Equalizer> boosting(int band, double gainDb)
{
    auto eq = std::make_shared<Equalizer>();
    eq->setGain(band, gainDb); // before it is prepared: no glide, the gain stands from the first sample
    return eq;
}
} // namespace

TEST(AudioStream, OfflineRenderDeliversTheWholeFile)
{
    auto s = offline(toneFile());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->format(), (AudioFormat{44100, 2}));
    EXPECT_EQ(s->length(), 88200 * 2 * 4); // bytes of float stereo
    EXPECT_NEAR(s->bytesToSeconds(s->length()), 2.0, 1e-9);
    const std::vector<float> all = pullAll(*s, 100000);
    EXPECT_EQ(all.size(), size_t(88200) * 2);
    EXPECT_NEAR(rms(all, 0), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_EQ(s->activity(), AudioStream::Activity::Stopped); // the end counts as stopped
    EXPECT_EQ(s->position(), s->length());
}

// A file whose audio cannot be decoded past some point ends there as a
// failure, not as its end; the audio before it is all played first.
TEST(AudioStream, ADecodingFailureShowsWhereTheGoodAudioEnds)
{
    const QString path = test::freshDir("damaged") + "/damaged.wav";
    // Long enough a damage that the decoder gives up rather than skipping it.
    ASSERT_TRUE(test::makeAdpcmTone(path, 20.0));
    ASSERT_TRUE(test::damageAdpcmFrom(path, 1.0));
    auto s = offline(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->failure(), AudioStream::Failure::None);
    const std::vector<float> all = pullAll(*s, 20 * 44100);
    EXPECT_NEAR(double(all.size()) / 2 / 44100, 1.0, 0.05) << "the audio before the damage";
    EXPECT_EQ(s->failure(), AudioStream::Failure::Decoding);
    EXPECT_EQ(s->activity(), AudioStream::Activity::Stopped);
    EXPECT_EQ(s->bytesToMs(s->position()), s->bytesToMs(s->secondsToBytes(double(all.size()) / 2 / 44100)));

    // Back before the damage it plays again, and fails again.
    ASSERT_TRUE(s->setPosition(s->secondsToBytes(0.5)));
    EXPECT_EQ(s->failure(), AudioStream::Failure::None);
    EXPECT_EQ(s->activity(), AudioStream::Activity::Playing);
    EXPECT_FALSE(pullAll(*s, 20 * 44100).empty());
    EXPECT_EQ(s->failure(), AudioStream::Failure::Decoding);

    // A clean end is no failure.
    auto clean = offline(toneFile());
    pullAll(*clean, 100000);
    EXPECT_EQ(clean->activity(), AudioStream::Activity::Stopped);
    EXPECT_EQ(clean->failure(), AudioStream::Failure::None);
}

TEST(AudioStream, VolumeAndBalance)
{
    // The item's gain multiplies the volume, past full scale too; a gain
    // that is no number leaves the item as it is.
    const struct {
        float volume, pan, gain;
        double left, right;
    } cases[] = {{1, 0, 1, 1, 1},        {0, 0, 1, 0, 0},          {0.5f, 0, 1, 0.5, 0.5},
                 {1, -0.5f, 1, 1, 0.5},  {1, 0.5f, 1, 0.5, 1},     {1, -1, 1, 1, 0},
                 {0.5f, 0, 1.6f, 0.8, 0.8}, {1, -0.5f, 0.5f, 0.5, 0.25}, {0, 0, 1.6f, 0, 0},
                 {1, 0, std::nanf(""), 1, 1}};
    for (const auto &c : cases) {
        auto s = offline(toneFile());
        ASSERT_TRUE(s);
        s->setVolume(c.volume);
        s->setPan(c.pan);
        s->setGain(c.gain);
        const std::vector<float> out = pullAll(*s, 44100);
        const double full = 0.5 / std::sqrt(2.0);
        EXPECT_NEAR(rms(out, 0) / full, c.left, 0.01) << c.volume << " " << c.pan << " " << c.gain;
        EXPECT_NEAR(rms(out, 1) / full, c.right, 0.01) << c.volume << " " << c.pan << " " << c.gain;
    }
}

TEST(AudioStream, SeekLandsOnTheFrame)
{
    auto reference = offline(toneFile());
    const std::vector<float> all = pullAll(*reference, 100000);

    auto s = offline(toneFile());
    pullAll(*s, 1000);
    ASSERT_TRUE(s->setPosition(s->secondsToBytes(1.25)));
    EXPECT_EQ(s->position(), s->secondsToBytes(1.25));
    const std::vector<float> after = pullAll(*s, 2048);
    ASSERT_EQ(after.size(), size_t(2048) * 2);
    const size_t at = size_t(44100 * 5 / 4) * 2;
    EXPECT_TRUE(std::equal(after.begin(), after.end(), all.begin() + qsizetype(at)));
    EXPECT_EQ(s->position(), s->secondsToBytes(1.25) + 2048 * 8);
    EXPECT_FALSE(s->setPosition(s->length() + 8));
}

// A device starts (and restarts after a seek) by filling its whole buffer at
// once, asking again the moment it is given something: once the first frames
// come, the burst must not run into a gap the decoder has yet to fill.
TEST(AudioStream, TheFirstBurstOfADeviceFindsNoGap)
{
    // A compressed file: its decoder is slower than copying blocks out.
    const QString mp3 = test::freshDir("burst") + "/tone.mp3";
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-y", "-i", toneFile(), "-c:a", "libmp3lame", mp3}));
    auto s = offline(mp3);
    ASSERT_TRUE(s);
    std::vector<float> buffer(383 * 2);
    const auto burst = [&](const char *when) {
        // As eager as the device: asks again at once, no pause between calls.
        QElapsedTimer patience;
        patience.start();
        int total = 0;
        while (total == 0 && !patience.hasExpired(10000))
            total = s->render(buffer.data(), 383);
        ASSERT_GT(total, 0) << when;
        while (total < 32768) {
            const int got = s->render(buffer.data(), 383);
            ASSERT_EQ(got, 383) << when << ": a gap " << total << " frames in";
            total += got;
        }
    };
    burst("at the start");
    ASSERT_TRUE(s->setPosition(s->secondsToBytes(0.5)));
    burst("after a seek");
}

TEST(AudioStream, RealTimeOnTheSilentDevice)
{
    AudioStream::Options o;
    o.device = 0; // "No sound": a clock, no hardware
    auto s = AudioStream::open(toneFile(), o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->length(), 88200 * 2 * 2); // 16-bit
    EXPECT_EQ(s->activity(), AudioStream::Activity::Stopped);
    QElapsedTimer timer;
    ASSERT_TRUE(s->play());
    timer.start();
    QTest::qWait(500);
    const double played = s->bytesToSeconds(s->position());
    const double elapsed = timer.elapsed() / 1000.0;
    EXPECT_NEAR(played, elapsed, 0.1); // real time, not as fast as it decodes
    EXPECT_EQ(s->activity(), AudioStream::Activity::Playing);

    s->pause();
    const qint64 held = s->position();
    EXPECT_EQ(s->activity(), AudioStream::Activity::Paused);
    QTest::qWait(200);
    EXPECT_EQ(s->position(), held);
    ASSERT_TRUE(s->play()); // resumes, not restarts
    QTest::qWait(100);
    EXPECT_GT(s->position(), held);

    // The end of a short file.
    s->setPosition(s->secondsToBytes(1.8));
    EXPECT_TRUE(test::waitFor([&] { return s->activity() == AudioStream::Activity::Stopped; }, 3000));
    EXPECT_EQ(s->position(), s->length());
}

TEST(AudioStream, FilesThatCannotPlay)
{
    const QString dir = test::freshDir("bad");
    test::writeAll(dir + "/text.mp3", "this is not audio at all, just some words\n");
    const struct {
        QString path;
        AudioError error;
    } cases[] = {{dir + "/missing.mp3", AudioError::FileOpen}, {dir + "/text.mp3", AudioError::FileFormat}};
    for (const auto &c : cases) {
        AudioError error = AudioError::Ok;
        EXPECT_FALSE(AudioStream::open(c.path, {}, &error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error) << c.path.toStdString();
    }
    AudioError error = AudioError::Ok;
    AudioStream::Options o;
    o.device = 99;
    EXPECT_FALSE(AudioStream::open(toneFile(), o, &error));
    EXPECT_EQ(error, AudioError::Device);
}

namespace {
// Doubles every sample: shows where in the chain an effect runs.
class Doubler : public AudioEffect {
public:
    QString name() const override { return "doubler"; }
    void prepare(const AudioFormat &) override { ++prepared; }
    void process(float *s, int frames) override
    {
        for (int i = 0; i < frames * 2; ++i)
            s[i] *= 2;
    }
    int prepared = 0;
};
} // namespace

TEST(AudioStream, EffectsRunInChainOrderAroundTheVolume)
{
    auto s = offline(toneFile());
    auto before = std::make_shared<Doubler>();
    auto after = std::make_shared<Doubler>();
    EffectChain chain;
    chain.before.push_back(before);
    chain.after.push_back(after);
    s->setEffects(chain);
    EXPECT_EQ(before->prepared, 1);
    s->setVolume(0.25f);
    const std::vector<float> out = pullAll(*s, 4410);
    EXPECT_NEAR(rms(out, 0), 0.5 / std::sqrt(2.0), 0.01); // 2 x 0.25 x 2

    // A new chain keeps running effects as they are and prepares only new ones.
    auto extra = std::make_shared<Doubler>();
    chain.after.push_back(extra);
    s->setEffects(chain);
    EXPECT_EQ(before->prepared, 1);
    EXPECT_EQ(extra->prepared, 1);
    EXPECT_NEAR(rms(pullAll(*s, 4410), 0), 1.0 / std::sqrt(2.0), 0.01);
}

TEST(AudioStream, EqualizerInTheChain)
{
    // The tone is at -6 dBFS: a quarter of the volume, which comes after the
    // equalizer, keeps the boosted tone under full scale, where nothing limits it.
    auto quieter = [](std::unique_ptr<AudioStream> s) {
        s->setVolume(0.25f);
        return s;
    };
    const std::vector<float> dry = pullAll(*quieter(offline(toneFile())), 88200);

    auto boosted = quieter(offline(toneFile()));
    auto eq = std::make_shared<Equalizer>();
    eq->setGain(7, 12); // 1 kHz
    eq->setEnabled(true);
    boosted->setEffects({{}, eq, {}});
    const std::vector<float> wet = pullAll(*boosted, 88200);
    const int settled = 22050; // past the gain's glide
    EXPECT_NEAR(20 * std::log10(rms(wet, 0, settled) / rms(dry, 0, settled)), 12.0, 0.5);

    // Switched off, the chain leaves every sample as it was.
    auto off = quieter(offline(toneFile()));
    auto bypassed = std::make_shared<Equalizer>();
    bypassed->setGain(7, 12);
    bypassed->setEnabled(false);
    off->setEffects({{}, bypassed, {}});
    EXPECT_EQ(pullAll(*off, 88200), dry);
}

// A band boosted past full scale is limited, not clipped: the same file through
// the equalizer alone, as it was, and through the stream, as it is played.
TEST(AudioStream, BoostedBandsAreLimitedRatherThanClipped)
{
    const QString dir = test::freshDir("limited");
    struct Case {
        const char *name;
        std::vector<float> signal;
        int band;
    } cases[] = {
        {"1 kHz tone at -6 dBFS, +12 dB at 1 kHz", toneAt(1000, 2, -6), 7},
        {"pink noise at -12 dBFS RMS, +12 dB at 80 Hz", pinkNoise(5, -12), 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/signal.wav";
        writeWave16(path, c.signal);

        std::vector<float> clipped = c.signal;
        auto alone = boosting(c.band, 12);
        alone->prepare({44100, 2});
        alone->process(clipped.data(), int(clipped.size() / 2));

        auto s = offline(path);
        ASSERT_TRUE(s);
        s->setEffects({{}, boosting(c.band, 12), {}});
        const std::vector<float> played = pullAll(*s, int(c.signal.size() / 2));
        ASSERT_EQ(played.size(), c.signal.size());

        const qsizetype before = atFullScale(clipped);
        const qsizetype after = atFullScale(played);
        float peak = 0;
        for (float v : played)
            peak = std::max(peak, std::fabs(v));
        std::printf("%s: at full scale %lld of %lld samples (%.1f %%) through the equalizer alone, "
                    "%lld (%.1f %%) played; played peak %.2f dBFS, RMS %+.2f dB over the input\n",
                    c.name, qlonglong(before), qlonglong(clipped.size()), 100.0 * double(before) / double(clipped.size()),
                    qlonglong(after), 100.0 * double(after) / double(played.size()), 20 * std::log10(peak),
                    20 * std::log10(rms(played, 0, 22050) / rms(c.signal, 0, 22050)));
        EXPECT_GT(before, 0) << "the boost must pass full scale for this to show anything";
        EXPECT_EQ(after, 0);
        EXPECT_LE(peak, 1.0f);
    }
}

// The limiter keeps out of the way: a boost that reaches full scale keeps its
// level, and one that stays under it plays exactly what the equalizer makes.
TEST(AudioStream, LimitingKeepsBandGainsAndLeavesUnclippedSamplesAlone)
{
    const QString dir = test::freshDir("unlimited");
    std::vector<float> quiet = toneAt(1000, 2, -12);
    writeWave16(dir + "/quiet.wav", quiet);

    auto loud = offline(dir + "/quiet.wav");
    loud->setEffects({{}, boosting(7, 12), {}});
    const std::vector<float> raised = pullAll(*loud, 88200);
    const double gain = 20 * std::log10(rms(raised, 0, 22050) / rms(quiet, 0, 22050));
    std::printf("-12 dBFS tone, +12 dB on its band: played %+.2f dB louder\n", gain);
    EXPECT_NEAR(gain, 12.0, 0.3);

    std::vector<float> expected = quiet;
    auto alone = boosting(7, 6);
    alone->prepare({44100, 2});
    alone->process(expected.data(), int(expected.size() / 2));
    auto s = offline(dir + "/quiet.wav");
    s->setEffects({{}, boosting(7, 6), {}});
    EXPECT_EQ(pullAll(*s, 88200), expected);
}

namespace {
// One tone cut in two at a frame that no block size divides: the halves
// as files, and the whole as it was.
struct CutTone {
    std::vector<float> whole, first, second;
    QString a, b;
};

CutTone cutTone(const QString &dir, size_t cutFrame)
{
    CutTone t;
    t.whole = toneAt(440, 2.0, -6);
    t.first.assign(t.whole.begin(), t.whole.begin() + std::ptrdiff_t(2 * cutFrame));
    t.second.assign(t.whole.begin() + std::ptrdiff_t(2 * cutFrame), t.whole.end());
    t.a = dir + "/a.wav";
    t.b = dir + "/b.wav";
    writeWave16(t.a, t.first);
    writeWave16(t.b, t.second);
    return t;
}

// Samples of `out` from `from` on that differ from `expected` scaled by `gain`.
qsizetype mismatches(const std::vector<float> &out, size_t from, const std::vector<float> &expected, float gain)
{
    qsizetype bad = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        bad += from + i >= out.size() || out[from + i] != expected[i] * gain;
    return bad;
}
} // namespace

// A file queued behind the playing one: its first frame follows the last one
// of the playing file, at its own gain, and from then on the stream is that
// file (its length and information, one takeover counted).
TEST(AudioStream, AQueuedFileFollowsTheLastFrameAtItsOwnGain)
{
    const CutTone t = cutTone(test::freshDir("gapless-follow"), 44100 + 1237);
    auto s = offline(t.a);
    ASSERT_TRUE(s);
    s->setGain(1.0f);
    ASSERT_TRUE(s->queueNext(t.b, 0, 0.5f));
    EXPECT_TRUE(s->hasNext());
    const std::vector<float> out = pullAll(*s, 3 * 44100);
    ASSERT_EQ(out.size(), t.whole.size()) << "one frame for each frame of the two files";
    EXPECT_EQ(mismatches(out, 0, t.first, 1.0f), 0);
    EXPECT_EQ(mismatches(out, t.first.size(), t.second, 0.5f), 0);
    EXPECT_EQ(s->crossings(), 1u);
    EXPECT_FALSE(s->hasNext());
    s->noteCrossings();
    EXPECT_EQ(s->info().totalFrames, qint64(t.second.size() / 2));
    EXPECT_EQ(s->length(), qint64(t.second.size() / 2) * 8);
    EXPECT_EQ(s->activity(), AudioStream::Activity::Stopped);
}

// A seek after the decoder has read on into the queued file goes back into
// the playing one, and the queued file still follows from its own start.
TEST(AudioStream, ASeekBeforeTheBoundaryKeepsTheQueuedFileWhole)
{
    const CutTone t = cutTone(test::freshDir("gapless-seek"), 20000 + 77);
    auto s = offline(t.a);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->queueNext(t.b, 0, 1.0f));
    std::vector<float> head(2000);
    ASSERT_EQ(s->pull(head.data(), 1000), 1000);
    // The whole first file and some of the second fit the decoder's queue: it has read on by now.
    QTest::qWait(200);
    ASSERT_TRUE(s->setPosition(0));
    const std::vector<float> out = pullAll(*s, 3 * 44100);
    ASSERT_EQ(out.size(), t.whole.size());
    EXPECT_EQ(mismatches(out, 0, t.first, 1.0f), 0);
    EXPECT_EQ(mismatches(out, t.first.size(), t.second, 1.0f), 0);
}

// A queued file dropped in time does not play; one of another sample rate
// is refused (the output would have to open again), and so is a file that
// does not open; the stream then ends with its own file.
TEST(AudioStream, ADroppedOrRefusedNextLetsTheStreamEndWithItsFile)
{
    const QString dir = test::freshDir("gapless-refused");
    const CutTone t = cutTone(dir, 30000);
    ASSERT_TRUE(test::makeTone(dir + "/48k.wav", 0.5, 440, 48000));

    auto s = offline(t.a);
    ASSERT_TRUE(s);
    AudioError error = AudioError::Ok;
    EXPECT_FALSE(s->queueNext(dir + "/48k.wav", 0, 1.0f, &error));
    EXPECT_EQ(error, AudioError::Format);
    EXPECT_FALSE(s->queueNext(dir + "/missing.wav", 0, 1.0f, &error));
    EXPECT_EQ(error, AudioError::FileOpen);
    ASSERT_TRUE(s->queueNext(t.b, 0, 1.0f));
    EXPECT_TRUE(s->dropNext());
    const std::vector<float> out = pullAll(*s, 3 * 44100);
    EXPECT_EQ(out.size(), t.first.size());
    EXPECT_EQ(mismatches(out, 0, t.first, 1.0f), 0);
    EXPECT_EQ(s->crossings(), 0u);
    EXPECT_FALSE(s->queueNext(t.b, 0, 1.0f, &error)) << "an ended stream takes nothing more";
    EXPECT_EQ(error, AudioError::Ended);
}
