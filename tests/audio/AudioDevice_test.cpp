// The whole road to a sound device: ALSA's file plug-in stands in for a sound
// card and keeps every sample PortAudio hands it.
#include "audio/AudioStream.h"
#include "support/TestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavlo;

TEST(AudioDevice, EverySamplePlayedReachesTheDevice)
{
    const QString home = test::freshDir("alsa-home");
    const QString raw = home + "/OUT.raw";
    test::writeAll(home + "/.asoundrc", QStringLiteral("pcm.!default { type file; slave.pcm \"null\"; file \"%1\"; "
                                                       "format \"raw\" }\n")
                                            .arg(raw)
                                            .toUtf8());
    // ALSA reads its configuration once, when PortAudio first starts in this process.
    qputenv("HOME", QFile::encodeName(home));
    const QString tone = home + "/tone.wav";
    ASSERT_TRUE(test::makeTone(tone, 1.0, 1000));

    AudioDevices &devices = AudioDevices::instance();
    devices.refresh();
    const int number = int(devices.names().indexOf("default")) + 1;
    ASSERT_GT(number, 0) << devices.names().join(", ").toStdString();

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
