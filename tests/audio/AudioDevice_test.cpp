// The whole road to a sound device: ALSA's file plug-in stands in for a sound
// card and keeps every sample PortAudio hands it, or fails as a device does.
#include "audio/AudioEngine.h"
#include "audio/AudioStream.h"
#include "app/PlaybackClock.h"
#include "metadata/ReplayGain.h"
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"
#include "support/PacedTape.h"
#include "support/ToneCheck.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// ALSA reads its configuration once, when PortAudio first starts in this
// process, so every test here shares one: "default" keeps each sample in
// OUT.raw, "full" writes to /dev/full and fails at its first write, "tape"
// writes to the pipe TAPE.fifo, which a PacedTape reads.
const QString &alsaHome()
{
    static const QString home = [] {
        const QString dir = test::freshDir("alsa-home");
        test::writeAll(dir + "/.asoundrc",
                       QStringLiteral("pcm.!default { type file; slave.pcm \"null\"; file \"%1\"; format \"raw\" }\n"
                                      "pcm.full { type file; slave.pcm \"null\"; file \"/dev/full\"; format \"raw\" }\n"
                                      "pcm.tape { type file; slave.pcm \"null\"; file \"%2\"; format \"raw\" }\n")
                           .arg(dir + "/OUT.raw", dir + "/TAPE.fifo")
                           .toUtf8());
        qputenv("HOME", QFile::encodeName(dir));
        return dir;
    }();
    return home;
}

// The device number of an ALSA device by its name; 0 when it is not listed.
int deviceNumber(const char *name)
{
    alsaHome();
    AudioDevices &devices = AudioDevices::instance();
    devices.refresh();
    return int(devices.names().indexOf(QString::fromLatin1(name))) + 1;
}

// 16-bit stereo whose every frame tells its own number: the left channel the
// low 15 bits, the right one the rest, never zero.
void writeNumberedFrames(const QString &path, int frames)
{
    QByteArray data;
    const auto put16 = [&data](int v) {
        data.append(char(v & 0xff));
        data.append(char((v >> 8) & 0xff));
    };
    const auto put32 = [&data](quint32 v) {
        for (int k = 0; k < 4; ++k)
            data.append(char((v >> (8 * k)) & 0xff));
    };
    data.append("RIFF");
    put32(36 + quint32(frames) * 4);
    data.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    data.append("data");
    put32(quint32(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        put16((i % 32768) - 16384);
        put16((i / 32768 + 1) * 1024);
    }
    test::writeAll(path, data);
}

struct Recording {
    qint64 frames = 0;   // numbered frames heard
    qint64 repeated = 0; // frames heard again
    qint64 skipped = 0;  // frames never heard
    qint64 silence = 0;  // silent frames between the first numbered frame and the last
};

// Reads back 32-bit float stereo written by the device.
Recording readNumberedFrames(const QByteArray &bytes)
{
    Recording r;
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(2 * sizeof(float));
    qint64 last = -1;
    qint64 pendingSilence = 0;
    for (qsizetype f = 0; f < count; ++f) {
        const long left = std::lround(samples[2 * f] * 32768.0f);
        const long right = std::lround(samples[2 * f + 1] * 32768.0f);
        if (right == 0) {
            if (last >= 0)
                ++pendingSilence;
            continue;
        }
        const qint64 number = qint64(right / 1024 - 1) * 32768 + left + 16384;
        r.silence += pendingSilence;
        pendingSilence = 0;
        ++r.frames;
        if (number <= last)
            ++r.repeated;
        else
            r.skipped += number - last - 1;
        last = std::max(last, number);
    }
    return r;
}

} // namespace

TEST(AudioDevice, EverySamplePlayedReachesTheDevice)
{
    const QString home = alsaHome();
    const QString raw = home + "/OUT.raw";
    const QString tone = home + "/tone.wav";
    ASSERT_TRUE(test::makeTone(tone, 1.0, 1000));

    const int number = deviceNumber("default");
    ASSERT_GT(number, 0) << AudioDevices::instance().names().join(", ").toStdString();

    AudioStream::Options options;
    options.device = number;
    options.depth = SampleDepth::Int16;
    auto stream = AudioStream::open(tone, options);
    ASSERT_TRUE(stream);
    stream->setVolume(0.5f);
    ASSERT_TRUE(stream->play());
    ASSERT_TRUE(test::waitFor([&] { return stream->activity() == AudioStream::Activity::Stopped; }, 10000));
    stream.reset();

    const QByteArray bytes = test::readAll(raw);
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    const qsizetype count = bytes.size() / 2;
    // The device may get silence before the first block and after the last.
    qsizetype first = 0;
    while (first < count && samples[first] == 0)
        ++first;
    ASSERT_GE(count - first, 44100 * 2);
    double sum = 0;
    for (qsizetype i = first; i < first + 44100 * 2; ++i)
        sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / (44100 * 2)) / 32767.0;
    EXPECT_NEAR(rms, 0.25 / std::sqrt(2.0), 0.01); // the tone at half volume, converted to 16 bits
}

// A device that stops taking samples ends the item as a failure, which the
// audio engine reports from its own thread; a device paused on purpose is no
// failure.
TEST(AudioDevice, ADeviceThatFailsWhilePlayingFailsTheItem)
{
    const QString tone = alsaHome() + "/three.wav";
    ASSERT_TRUE(test::makeTone(tone, 3.0, 1000));

    AudioStream::Options working;
    working.device = deviceNumber("default");
    ASSERT_GT(working.device, 0);
    AudioEngine fine(working);
    ASSERT_TRUE(fine.open(OpenRequest{tone}));
    fine.pause();
    QTest::qWait(300);
    EXPECT_EQ(fine.stream()->failure(), AudioStream::Failure::None) << "paused on purpose";
    ASSERT_TRUE(fine.play());
    QTest::qWait(300);
    EXPECT_EQ(fine.stream()->failure(), AudioStream::Failure::None);
    fine.stop();

    AudioStream::Options failing;
    failing.device = deviceNumber("full");
    ASSERT_GT(failing.device, 0) << AudioDevices::instance().names().join(", ").toStdString();
    AudioEngine engine(failing);
    QSignalSpy failed(&engine, &PlaybackEngine::failed);
    QSignalSpy ended(&engine, &PlaybackEngine::ended);
    ASSERT_TRUE(engine.open(OpenRequest{tone}));
    ASSERT_TRUE(test::waitFor([&] { return !failed.isEmpty(); }, 5000));
    EXPECT_EQ(engine.stream()->failure(), AudioStream::Failure::Output);
    EXPECT_EQ(failed.first().first().toString(), AudioEngine::failureText(AudioStream::Failure::Output));
    QTest::qWait(300);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(ended.isEmpty());
}

// The player's audio engine at full level, playing into the tape device.
static ::testing::AssertionResult playsIntoTape(Player &player)
{
    if (!player.setAudioEngineEnabled(true))
        return ::testing::AssertionFailure() << "the audio engine did not start";
    const int device = int(player.devices().indexOf(QStringLiteral("tape")));
    if (device < 0)
        return ::testing::AssertionFailure() << "no tape among " << player.devices().join(", ").toStdString();
    player.selectDevice(device);
    player.setVolume(100, 1);
    return ::testing::AssertionSuccess();
}

// A sheet of four one-second tracks over one file, moved on the way the
// playback clock does (every tick, once the whole seconds played reach the
// track's length): the device hears each frame of the file once, in order,
// with no silence at the boundaries.
TEST(AudioDevice, CueTrackBoundariesPlayEveryFrameOnce)
{
    const QString home = alsaHome();
    const QString dir = test::freshDir("cue-boundaries");
    constexpr int kTracks = 4;
    writeNumberedFrames(dir + "/live.wav", kTracks * 44100);
    test::writeAll(dir + "/live.cue", "FILE \"live.wav\" WAVE\r\n"
                                      "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                      "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:00\r\n"
                                      "  TRACK 03 AUDIO\r\n    INDEX 01 00:02:00\r\n"
                                      "  TRACK 04 AUDIO\r\n    INDEX 01 00:03:00\r\n");
    test::PacedTape tape(home + "/TAPE.fifo");
    ASSERT_TRUE(tape.isOpen());

    Options options(dir + "/options.ini", {});
    options.setFlag(opt::Audio_32Bit, true);
    {
        Player player(options);
        ASSERT_TRUE(playsIntoTape(player));

        int track = 1;
        std::vector<Player::CueEntry> entries;
        for (int t = 1; t <= kTracks; ++t)
            entries.push_back({QString::number(t), QStringLiteral("00:01")});
        ASSERT_TRUE(player.playFile(dir + "/live.cue", &entries[0]));
        ASSERT_DOUBLE_EQ(player.appliedVolume(), 1.0);
        bool done = false;
        QTimer clock;
        clock.setInterval(PlaybackClock::IntervalMs);
        QObject::connect(&clock, &QTimer::timeout, [&] {
            const bool ended =
                player.takeEnded() || player.position() / 1000 >= player.length() / 1000;
            if (!ended)
                return;
            if (track == kTracks) {
                done = true;
                return;
            }
            ++track;
            ASSERT_TRUE(player.playFile(dir + "/live.cue", &entries[size_t(track - 1)]));
        });
        clock.start();
        ASSERT_TRUE(test::waitFor([&] { return done; }, 20000));
        // The last track ends with the file: let the card play its last frames.
        ASSERT_TRUE(test::waitFor([&] { return player.state() == PlaybackEngine::State::Stopped; }, 5000));
        ASSERT_TRUE(test::waitFor([&] { return tape.fellSilent(0.5); }, 5000));
        player.stop();
    }

    tape.stop();
    const Recording r = readNumberedFrames(tape.recording());
    std::printf("cue boundaries: %lld frames heard, %lld repeated (%.1f ms), %lld skipped, %.1f ms of silence\n",
                qlonglong(r.frames), qlonglong(r.repeated), r.repeated / 44.1, qlonglong(r.skipped), r.silence / 44.1);
    EXPECT_EQ(r.repeated, 0);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.silence, 0);
    EXPECT_EQ(r.frames, kTracks * 44100);
}

namespace {
// A source that plays a 1 kHz sine at +6 dBFS until it has given `frames`.
class TooLoud final : public AudioSource {
public:
    int render(float *out, int frames) override
    {
        const int n = std::max(0, std::min(frames, kFrames - m_done.load()));
        for (int i = 0; i < n; ++i)
            out[2 * i] = out[2 * i + 1] = float(2.0 * std::sin(2 * std::numbers::pi * 1000 * (m_done + i) / 44100.0));
        m_done += n;
        return n;
    }
    bool done() const { return m_done.load() >= kFrames; }
    static constexpr int kFrames = 44100 / 2;

private:
    std::atomic<int> m_done{0};
};
} // namespace

// "Use 32 bit output" with "Software mixing": the player clips, so the device
// gets nothing past full scale.
TEST(AudioDevice, FloatOutputWithSoftwareMixingClipsAtFullScale)
{
    const QString raw = alsaHome() + "/OUT.raw";
    const int number = deviceNumber("default");
    ASSERT_GT(number, 0);
    TooLoud source;
    auto output = AudioDevices::instance().open(number, AudioFormat{44100, 2}, OutputOptions{SampleDepth::Float32, true},
                                                source);
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->start());
    ASSERT_TRUE(test::waitFor([&] { return source.done(); }, 10000));
    output->stop();
    output.reset();

    const QByteArray bytes = test::readAll(raw);
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    const qsizetype count = bytes.size() / qsizetype(sizeof(float));
    qsizetype over = 0;
    float peak = 0;
    for (qsizetype i = 0; i < count; ++i) {
        over += std::fabs(samples[i]) > 1.0f;
        peak = std::max(peak, std::fabs(samples[i]));
    }
    std::printf("+6 dBFS source, 32-bit output with software mixing: %lld of %lld samples past full scale, peak %.2f dBFS\n",
                qlonglong(over), qlonglong(count), 20 * std::log10(peak));
    ASSERT_GE(count, TooLoud::kFrames * 2);
    EXPECT_EQ(over, 0);
    EXPECT_FLOAT_EQ(peak, 1.0f);
}

// ReplayGain end to end: the values a FLAC file's tags hold, the player's
// hook and the audio engine bring the level the device gets to the expected
// amplitude, beside the volume and above full scale where the peak allows.
// The device here takes samples faster than a card, so the stream may fill
// gaps with silence: the tone's peak tells the level, not its RMS.
TEST(AudioDevice, ReplayGainSetsTheLevelTheDeviceGets)
{
    const QString home = alsaHome();
    const QString raw = home + "/OUT.raw";
    const QString dir = test::freshDir("replaygain-device");
    const QString flac = dir + "/tagged.flac";
    ASSERT_TRUE(test::makeTone(flac, 1.0, 1000)); // amplitude 0.5
    ASSERT_TRUE(test::runTool("metaflac", {"--set-tag=REPLAYGAIN_TRACK_GAIN=-6.0206 dB",
                                           "--set-tag=REPLAYGAIN_TRACK_PEAK=0.5", "--set-tag=REPLAYGAIN_ALBUM_GAIN=+9 dB",
                                           "--set-tag=REPLAYGAIN_ALBUM_PEAK=0.5", flac}));
    // Enabling the engine opens every device, the tape's pipe too: it needs a reader.
    test::PacedTape tape(home + "/TAPE.fifo");
    ASSERT_TRUE(tape.isOpen());

    Options options(dir + "/options.ini", {});
    Player player(options);
    ASSERT_TRUE(player.setAudioEngineEnabled(true));
    const int device = int(player.devices().indexOf(QStringLiteral("default")));
    ASSERT_GE(device, 0) << player.devices().join(", ").toStdString();
    player.selectDevice(device);
    ReplayGainSettings settings;
    QStringList asked;
    player.setGainFor([&](const QString &path) {
        asked << path;
        return replayGainFactor(readReplayGain(path), settings, true);
    });

    const struct {
        ReplayGainMode mode;
        int volume; // of 100
        double peak;
    } cases[] = {
        {ReplayGainMode::Track, 100, 0.5 * 0.5},
        // +9 dB held to 2.0 by the peak, at half volume.
        {ReplayGainMode::Album, 50, 0.5 * 2.0 * 0.5},
        {ReplayGainMode::Album, 100, 0.5 * 2.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " volume " << c.volume);
        settings.mode = c.mode;
        player.setVolume(c.volume, 1);
        QFile::remove(raw);
        ASSERT_TRUE(player.playFile(flac));
        ASSERT_TRUE(test::waitFor([&] { return player.takeEnded(); }, 10000));
        player.stop();

        const QByteArray bytes = test::readAll(raw);
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
        const qsizetype count = bytes.size() / 2;
        qsizetype heard = 0;
        int peak = 0;
        for (qsizetype i = 0; i < count; ++i) {
            heard += samples[i] != 0;
            peak = std::max(peak, std::abs(int(samples[i])));
        }
        ASSERT_GE(heard, 44100 * 2 * 9 / 10);
        EXPECT_NEAR(peak / 32767.0, c.peak, 0.01);
    }
    EXPECT_EQ(asked, QStringList(3, flac));
}

namespace {
constexpr double kToneHz = 1000.0;

struct GaplessCase {
    const char *extension;
    std::vector<const char *> codec; // ffmpeg's encoder; none: WAV halves that `encoder` turns into the format
    const char *encoder = nullptr;
    // Without an edit list, the priming told in iTunes' gapless tag instead.
    bool itunesNote = false;
};

void PrintTo(const GaplessCase &c, std::ostream *os)
{
    *os << c.extension << (c.itunesNote ? " with iTunes' note" : "");
}

class GaplessAtTheDevice : public ::testing::TestWithParam<GaplessCase> {};
} // namespace

// Two files cut from one tone play on the audio engine, the second joined
// to the first: the device hears one unbroken sine, its phase within a
// sample of where it would be, whatever the codec's delay and padding.
TEST_P(GaplessAtTheDevice, TwoHalvesOfOneToneJoinWithoutADiscontinuity)
{
    const QString home = alsaHome();
    const QString dir = test::freshDir(QStringLiteral("gapless-%1").arg(GetParam().extension));
    QStringList codec;
    for (const char *arg : GetParam().codec)
        codec << QString::fromLatin1(arg);
    constexpr int kCut = 35000 + 337;
    constexpr int kFrames = 70560; // 1.6 s
    QStringList files =
        test::cutToneFiles(dir, codec.isEmpty() ? QStringLiteral("wav") : QString::fromLatin1(GetParam().extension),
                           codec.isEmpty() ? QStringList{"-c:a", "pcm_s16le"} : codec, 44100, kToneHz, 1.6, kCut);
    ASSERT_EQ(files.size(), 2);
    if (GetParam().itunesNote) {
        // FFmpeg's AAC encoder primes with 1024 frames.
        const int frames[2] = {kCut, kFrames - kCut};
        for (int i = 0; i < 2; ++i) {
            const QString noted = dir + QStringLiteral("/noted%1.m4a").arg(i + 1);
            const QString note = QStringLiteral(" 00000000 00000400 00000000 %1 00000000 00000000")
                                     .arg(frames[i], 16, 16, QLatin1Char('0'))
                                     .toUpper();
            ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-y", "-i", files[i], "-c", "copy", "-use_editlist", "0",
                                                 "-movflags", "use_metadata_tags", "-metadata", "iTunSMPB=" + note,
                                                 noted}));
            files[i] = noted;
        }
    }
    if (GetParam().encoder) {
        for (QString &file : files) {
            const QString encoded = file.chopped(3) + QString::fromLatin1(GetParam().extension);
            ASSERT_TRUE(test::runTool(QString::fromLatin1(GetParam().encoder), {"-Q", "-o", encoded, file}));
            file = encoded;
        }
    }
    test::PacedTape tape(home + "/TAPE.fifo");
    ASSERT_TRUE(tape.isOpen());

    Options options(dir + "/options.ini", {});
    options.setFlag(opt::Audio_32Bit, true);
    {
        Player player(options);
        ASSERT_TRUE(playsIntoTape(player));
        QSignalSpy reached(&player, &Player::reachedEnd);
        QSignalSpy stopped(&player, &Player::stopped);
        ASSERT_TRUE(player.playFile(files[0]));
        player.setNext(files[1]);
        ASSERT_TRUE(player.joinsNext());
        ASSERT_TRUE(test::waitFor([&] { return !reached.isEmpty(); }, 10000));
        ASSERT_TRUE(player.playFile(files[1]));
        EXPECT_TRUE(stopped.isEmpty()) << "the engine went on";
        ASSERT_TRUE(test::waitFor([&] { return player.takeEnded(); }, 10000));
        ASSERT_TRUE(test::waitFor([&] { return tape.fellSilent(0.3); }, 5000));
        player.stop();
    }
    tape.stop();
    const test::ToneCheck c = test::checkTone(tape.recording(), 44100, kToneHz);
    std::printf("%s halves joined: %d windows, phase off by %.3f samples at worst, level by %.1f %%\n",
                GetParam().extension, c.windows, c.worstPhase, 100 * c.worstLevel);
    EXPECT_GE(c.windows, 150);
    EXPECT_LT(c.worstPhase, 1.0);
    EXPECT_LT(c.worstLevel, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Codecs, GaplessAtTheDevice,
                         ::testing::Values(GaplessCase{"wav", {"-c:a", "pcm_s16le"}},
                                           GaplessCase{"flac", {"-c:a", "flac"}},
                                           GaplessCase{"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
                                           GaplessCase{"m4a", {"-c:a", "aac", "-b:a", "192k"}},
                                           GaplessCase{"m4a", {"-c:a", "aac", "-b:a", "192k"}, nullptr, true},
                                           // The reference encoder: FFmpeg's own writes page positions that
                                           // count its padding.
                                           GaplessCase{"ogg", {}, "oggenc"}),
                         [](const ::testing::TestParamInfo<GaplessCase> &info) {
                             return std::string(info.param.extension) + (info.param.itunesNote ? "_itunes" : "");
                         });

// A sheet over one file, each next track joined ahead: the item changes
// where the next index is reached, with no seek and no second stream, and
// the device hears each frame once, in order.
TEST(AudioDevice, JoinedCueTracksPlayEveryFrameOnce)
{
    const QString home = alsaHome();
    const QString dir = test::freshDir("cue-joined");
    constexpr int kTracks = 3;
    writeNumberedFrames(dir + "/live.wav", kTracks * 44100 + 1000);
    test::writeAll(dir + "/live.cue", "FILE \"live.wav\" WAVE\r\n"
                                      "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                      "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:00\r\n"
                                      "  TRACK 03 AUDIO\r\n    INDEX 01 00:02:00\r\n");
    test::PacedTape tape(home + "/TAPE.fifo");
    ASSERT_TRUE(tape.isOpen());

    Options options(dir + "/options.ini", {});
    options.setFlag(opt::Audio_32Bit, true);
    QList<qint64> boundaries; // ms into the file where each next track took over
    {
        Player player(options);
        ASSERT_TRUE(playsIntoTape(player));
        std::vector<Player::CueEntry> entries;
        for (int t = 1; t <= kTracks; ++t)
            entries.push_back({QString::number(t), QStringLiteral("00:01")});
        QSignalSpy seeked(&player, &Player::seeked);
        QSignalSpy stopped(&player, &Player::stopped);
        ASSERT_TRUE(player.playFile(dir + "/live.cue", &entries[0]));
        player.setNext(dir + "/live.cue", &entries[1]);
        ASSERT_TRUE(player.joinsNext());
        int track = 1;
        QObject::connect(&player, &Player::reachedEnd, [&] {
            if (track == kTracks)
                return;
            boundaries << player.filePosition();
            ++track;
            ASSERT_TRUE(player.playFile(dir + "/live.cue", &entries[size_t(track - 1)]));
            EXPECT_EQ(player.cueStart(), (track - 1) * 1000);
            if (track < kTracks)
                player.setNext(dir + "/live.cue", &entries[size_t(track)]);
        });
        ASSERT_TRUE(test::waitFor([&] { return player.state() == PlaybackEngine::State::Stopped; }, 20000));
        ASSERT_TRUE(test::waitFor([&] { return tape.fellSilent(0.3); }, 5000));
        EXPECT_EQ(track, kTracks);
        EXPECT_TRUE(seeked.isEmpty());
        EXPECT_TRUE(stopped.isEmpty());
        player.stop();
    }
    tape.stop();
    ASSERT_EQ(boundaries.size(), kTracks - 1);
    for (int i = 0; i < boundaries.size(); ++i) {
        // Told within the engine's short watch of the index (a loaded machine may be later).
        EXPECT_GE(boundaries[i], (i + 1) * 1000);
        EXPECT_LT(boundaries[i], (i + 1) * 1000 + 250);
    }
    const Recording r = readNumberedFrames(tape.recording());
    EXPECT_EQ(r.repeated, 0);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.silence, 0);
    EXPECT_EQ(r.frames, kTracks * 44100 + 1000);
}
