// The whole road to a sound device: ALSA's file plug-in stands in for a sound
// card and keeps every sample PortAudio hands it, or fails as a device does.
#include "audio/AudioEngine.h"
#include "audio/AudioStream.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavlo;

namespace {

// ALSA reads its configuration once, when PortAudio first starts in this
// process, so every test here shares one: "default" keeps each sample in
// OUT.raw, "full" writes to /dev/full and fails at its first write.
const QString &alsaHome()
{
    static const QString home = [] {
        const QString dir = test::freshDir("alsa-home");
        test::writeAll(dir + "/.asoundrc",
                       QStringLiteral("pcm.!default { type file; slave.pcm \"null\"; file \"%1\"; format \"raw\" }\n"
                                      "pcm.full { type file; slave.pcm \"null\"; file \"/dev/full\"; format \"raw\" }\n")
                           .arg(dir + "/OUT.raw")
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
