#include "metadata/MpegAudio.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tavlo;

namespace {

double ffprobeSeconds(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const double s = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? s : -1;
}

// A 3.3-second 440 Hz tone, the source of every encoded test file.
QString makeToneWav(const QString &dir, int rate, int channels)
{
    const QString wav = dir + QString("/tone-%1-%2.wav").arg(rate).arg(channels);
    if (!QFile::exists(wav))
        test::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3.3", "-ac",
                                 QString::number(channels), "-ar", QString::number(rate), wav});
    return wav;
}

quint8 headerByte2(int versionBits, int layerBits)
{
    return quint8(0xE0 | versionBits << 3 | layerBits << 1 | 1); // 1: no CRC
}

// A stream of `count` frames of the given header with silent (zero) payload.
QByteArray synthFrames(int versionBits, int layerBits, int bitrateIndex, int rateIndex, bool mono, int frameBytes,
                       int count)
{
    QByteArray frame(frameBytes, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(headerByte2(versionBits, layerBits));
    frame[2] = char(bitrateIndex << 4 | rateIndex << 2);
    frame[3] = char(mono ? 0xC0 : 0x40);
    return frame.repeated(count);
}

// MPEG-1 layer III, 128 kbps, 32 kHz, joint stereo: 576-byte frames of 1152 samples (36 ms).
QByteArray plainStream(int count)
{
    return synthFrames(3, 1, 9, 2, false, 576, count);
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

QByteArray id3v2Header(int major, quint8 flags, quint32 size)
{
    QByteArray h("ID3");
    h += char(major);
    h += '\0';
    h += char(flags);
    for (int shift = 21; shift >= 0; shift -= 7)
        h += char((size >> shift) & 0x7F);
    return h;
}

QByteArray apeTag(int payload, bool withHeader)
{
    auto block = [&](bool header) {
        QByteArray b("APETAGEX");
        b += le32(2000) + le32(payload + 32) + le32(1) + le32((withHeader ? 0x80000000u : 0) | (header ? 0x20000000u : 0));
        b += QByteArray(8, '\0');
        return b;
    };
    return (withHeader ? block(true) : QByteArray()) + QByteArray(payload, 'a') + block(false);
}

QByteArray id3v1()
{
    QByteArray t("TAG");
    t += QByteArray(125, ' ');
    return t;
}

} // namespace

// Files made by the encoders a user would meet, compared with ffprobe. LAME-tagged
// files also give back the source length exactly, with delay and padding removed.
TEST(MpegAudio, EncodedFilesMatchFfprobe)
{
    const QString dir = test::freshDir("mpeg-encoded");
    const QString wav44 = makeToneWav(dir, 44100, 2);
    struct Case {
        const char *name;
        std::function<bool(const QString &)> make;
        int version, layer, rate, channels, kbps; // kbps 0: varies
        bool vbr;
        bool exactLength; // LAME tag present
    };
    const QString gst = "audiotestsrc wave=sine samplesperbuffer=4410 num-buffers=33 "
                        "! audio/x-raw,rate=44100,channels=2 ! lamemp3enc target=bitrate bitrate=128 cbr=true ";
    const std::vector<Case> cases = {
        {"gst-xing.mp3", [&](const QString &f) { return test::gstLaunch(gst + "! xingmux ! filesink location=" + f); },
         1, 3, 44100, 2, 128, true, false},
        {"gst-plain.mp3", [&](const QString &f) { return test::gstLaunch(gst + "! filesink location=" + f); },
         1, 3, 44100, 2, 128, false, false},
        {"lame-cbr.mp3", [&](const QString &f) { return test::runTool("lame", {"--quiet", "-b", "128", wav44, f}); },
         1, 3, 44100, 2, 128, false, true},
        {"lame-vbr.mp3",
         [&](const QString &f) { return test::runTool("lame", {"--quiet", "-V", "2", "--noreplaygain", wav44, f}); },
         1, 3, 44100, 2, 0, true, true},
        {"lame-mpeg2.mp3", // 22050 Hz mono is MPEG-2
         [&](const QString &f) {
             return test::runTool("lame", {"--quiet", "-m", "m", "-b", "64", "--resample", "22.05", "--noreplaygain",
                                           wav44, f});
         },
         2, 3, 22050, 1, 64, false, true},
        {"lame-mpeg25.mp3",
         [&](const QString &f) {
             return test::runTool("lame", {"--quiet", "-m", "m", "-b", "32", "--resample", "11.025", wav44, f});
         },
         25, 3, 11025, 1, 32, false, true},
        {"ffmpeg-lame.mp3", // ffmpeg writes an ID3v2 tag and its own LAME tag
         [&](const QString &f) {
             return test::runTool("ffmpeg", {"-v", "error", "-y", "-i", wav44, "-c:a", "libmp3lame", "-b:a", "160k", f});
         },
         1, 3, 44100, 2, 160, false, true},
        {"ffmpeg.mp2",
         [&](const QString &f) {
             return test::runTool("ffmpeg", {"-v", "error", "-y", "-i", wav44, "-c:a", "mp2", "-b:a", "192k", f});
         },
         1, 2, 44100, 2, 192, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir + '/' + c.name;
        ASSERT_TRUE(c.make(file));
        const MpegAudioInfo info = readMpegAudioInfo(file);
        ASSERT_TRUE(info.valid);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.layer, c.layer);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        if (c.kbps) {
            EXPECT_EQ(info.bitrateKbps, c.kbps);
        }
        EXPECT_EQ(info.vbr, c.vbr);
        EXPECT_EQ(info.audioStart + info.audioBytes, QFile(file).size());

        const double probe = ffprobeSeconds(file);
        ASSERT_GT(probe, 0);
        const int spf = c.layer == 3 && c.version != 1 ? 576 : 1152;
        const double frameSeconds = double(spf) / c.rate;
        // ffprobe keeps LAME's delay and padding (at most three frames) in its figure.
        EXPECT_NEAR(info.seconds, probe, c.exactLength ? 3 * frameSeconds : 0.001);
        EXPECT_EQ(int(info.seconds), int(probe));
        if (c.exactLength) {
            EXPECT_NEAR(info.seconds, 3.3, 1.0 / c.rate); // the resampler may add a sample
        }
        EXPECT_NEAR(info.frames * frameSeconds, probe, frameSeconds);
    }
}

// Four minutes at 128 kbps: 240 whole seconds, and the file length over
// 125 x seconds gives back the bitrate.
TEST(MpegAudio, FourMinutesAt128kbps)
{
    const QString plain = test::freshDir("mpeg-4min") + "/plain.mp3";
    ASSERT_TRUE(test::gstLaunch("audiotestsrc wave=sine samplesperbuffer=44100 num-buffers=240 "
                                "! audio/x-raw,rate=44100,channels=2 ! lamemp3enc target=bitrate bitrate=128 "
                                "cbr=true encoding-engine-quality=fast ! filesink location=" +
                                plain));
    const MpegAudioInfo info = readMpegAudioInfo(plain);
    ASSERT_TRUE(info.valid);
    EXPECT_FALSE(info.vbr);
    const qint64 whole = qint64(info.seconds);
    EXPECT_EQ(whole, 240);
    EXPECT_EQ(qint64(ffprobeSeconds(plain)), 240);
    EXPECT_EQ(QFile(plain).size() / (125 * whole), 128);
}

// Every version and layer, with frame lengths worked out by hand: a stream of
// N frames measures exactly N frames.
TEST(MpegAudio, VersionLayerRateTables)
{
    struct Row {
        int versionBits, layerBits, bitrateIndex, rateIndex;
        bool mono;
        int frameBytes, version, layer, rate, kbps, spf;
    };
    const Row rows[] = {
        {3, 3, 14, 1, false, 448, 1, 1, 48000, 448, 384},  // (12*448000/48000)*4
        {3, 2, 14, 1, false, 1152, 1, 2, 48000, 384, 1152},
        {3, 2, 1, 1, false, 96, 1, 2, 48000, 32, 1152},
        {3, 1, 9, 2, false, 576, 1, 3, 32000, 128, 1152},
        {3, 1, 1, 1, true, 96, 1, 3, 48000, 32, 1152},
        {2, 3, 1, 2, false, 96, 2, 1, 16000, 32, 384},
        {2, 2, 14, 1, false, 960, 2, 2, 24000, 160, 1152},
        {2, 1, 8, 1, true, 192, 2, 3, 24000, 64, 576},
        {0, 3, 14, 1, false, 1024, 25, 1, 12000, 256, 384},
        {0, 2, 14, 2, false, 2880, 25, 2, 8000, 160, 1152},
        {0, 1, 1, 2, true, 72, 25, 3, 8000, 8, 576},
    };
    constexpr int kFrames = 3;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "version bits " << r.versionBits << " layer bits " << r.layerBits);
        const QByteArray stream = synthFrames(r.versionBits, r.layerBits, r.bitrateIndex, r.rateIndex, r.mono,
                                              r.frameBytes, kFrames);
        const MpegAudioInfo info = parseMpegAudio(stream);
        ASSERT_TRUE(info.valid);
        EXPECT_EQ(info.version, r.version);
        EXPECT_EQ(info.layer, r.layer);
        EXPECT_EQ(info.sampleRate, r.rate);
        EXPECT_EQ(info.bitrateKbps, r.kbps);
        EXPECT_EQ(info.channels, r.mono ? 1 : 2);
        EXPECT_EQ(info.frames, kFrames);
        EXPECT_DOUBLE_EQ(info.seconds, double(kFrames) * r.spf / r.rate);
    }
}

// Tags in front and behind must not count as audio: the tagged file measures
// like the bare stream.
TEST(MpegAudio, TagsAroundTheAudio)
{
    const QString dir = test::freshDir("mpeg-tags");
    const QString bare = dir + "/bare.mp3";
    ASSERT_TRUE(test::gstLaunch("audiotestsrc wave=sine samplesperbuffer=4410 num-buffers=25 "
                                "! audio/x-raw,rate=44100,channels=2 "
                                "! lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location=" +
                                bare));
    const MpegAudioInfo ref = readMpegAudioInfo(bare);
    ASSERT_TRUE(ref.valid);
    ASSERT_EQ(ref.audioBytes, QFile(bare).size());

    // Real tags written by mutagen: ID3v2 with a picture in front, APEv2 and ID3v1 behind.
    const QString tagged = dir + "/tagged.mp3";
    ASSERT_TRUE(QFile::copy(bare, tagged));
    ASSERT_TRUE(test::runTool("/usr/bin/python3",
                              {"-c",
                               "import sys\n"
                               "from mutagen.apev2 import APEv2\n"
                               "from mutagen.id3 import ID3, TIT2, APIC\n"
                               "a = APEv2(); a['Title'] = 'ape'; a['Comment'] = 'c' * 5000; a.save(sys.argv[1])\n"
                               "t = ID3(); t.add(TIT2(encoding=3, text='x'))\n"
                               "t.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=b'\\xff\\xfb\\x90\\x64' * 3000))\n"
                               "t.save(sys.argv[1], v1=2)\n",
                               tagged}));
    // The same by hand: two stacked ID3v2 tags, the first with a footer and the
    // second holding what looks like a stream of its own (it must not be scanned);
    // Lyrics3 v2, APEv2 without header and ID3v1 behind.
    const QByteArray lyrics = "LYRICSBEGININD00002" "10" "EAL00005hello";
    const QByteArray decoy = synthFrames(0, 1, 1, 2, true, 72, 3);
    const QByteArray handMade = id3v2Header(4, 0x10, 20) + QByteArray(20, '\0') + "3DI" + QByteArray(7, '\0') +
                                id3v2Header(3, 0, 300) + decoy + QByteArray(300 - decoy.size(), '\0') +
                                test::readAll(bare) + lyrics +
                                QByteArray("%1LYRICS200").replace("%1", QByteArray::number(lyrics.size()).rightJustified(6, '0')) +
                                apeTag(300, false) + id3v1();
    const QString hand = dir + "/hand.mp3";
    test::writeAll(hand, handMade);

    for (const QString &file : {tagged, hand}) {
        SCOPED_TRACE(file.toStdString());
        const MpegAudioInfo info = readMpegAudioInfo(file);
        ASSERT_TRUE(info.valid);
        EXPECT_GT(info.audioStart, 0);
        EXPECT_EQ(info.audioBytes, ref.audioBytes);
        EXPECT_DOUBLE_EQ(info.seconds, ref.seconds);
        EXPECT_EQ(info.frames, ref.frames);
        EXPECT_EQ(test::readAll(file).mid(info.audioStart, 4), test::readAll(bare).left(4));
    }
    EXPECT_EQ(readMpegAudioInfo(hand).audioStart, 10 + 20 + 10 + 10 + 300);
}

// A VBRI header (Fraunhofer encoders) gives the frame count; ffprobe reads it the same way.
TEST(MpegAudio, VbriHeader)
{
    constexpr int kFrames = 40;
    // MPEG-1 layer III, 48 kHz, 128 kbps: 384-byte frames
    QByteArray stream = synthFrames(3, 1, 9, 1, false, 384, kFrames + 1);
    QByteArray vbri = "VBRI" + QByteArray("\x00\x01\x04\x60\x00\x50", 6) + be32(stream.size()) + be32(kFrames) +
                      QByteArray("\x00\x00\x00\x01\x00\x02\x00\x01", 8);
    stream.replace(36, vbri.size(), vbri);
    // The frames after the header frame vary their bitrate: 96 kbps (288 bytes) every other frame.
    QByteArray vbr = stream.left(384);
    for (int i = 0; i < kFrames; ++i) {
        QByteArray f = stream.mid(384, 384);
        if (i % 2) {
            f = f.left(288);
            f[2] = char(7 << 4 | 1 << 2);
        }
        vbr += f;
    }
    vbr.replace(36 + 10, 4, be32(vbr.size()));
    const QString file = test::freshDir("mpeg-vbri") + "/vbri.mp3";
    test::writeAll(file, vbr);

    const MpegAudioInfo info = readMpegAudioInfo(file);
    ASSERT_TRUE(info.valid);
    EXPECT_TRUE(info.vbr);
    EXPECT_EQ(info.frames, kFrames);
    EXPECT_DOUBLE_EQ(info.seconds, kFrames * 1152.0 / 48000);
    EXPECT_EQ(info.bitrateKbps, 128);
    EXPECT_NEAR(ffprobeSeconds(file), info.seconds, 0.001);
}

// A Xing header that promises more than the file holds: a deeply cut VBR file is
// measured for the part that is left; an impossible count falls back to the bytes.
TEST(MpegAudio, XingCountBeyondTheFile)
{
    const QString dir = test::freshDir("mpeg-cut");
    const QString full = dir + "/full.mp3";
    ASSERT_TRUE(test::runTool("lame", {"--quiet", "-V", "2", "--noreplaygain", makeToneWav(dir, 44100, 2), full}));
    const QByteArray bytes = test::readAll(full);
    const MpegAudioInfo whole = parseMpegAudio(bytes);
    ASSERT_TRUE(whole.valid);
    // A quarter of the file cannot hold the frames its header counts.
    const MpegAudioInfo quarter = parseMpegAudio(bytes.left(bytes.size() / 4));
    ASSERT_TRUE(quarter.valid);
    EXPECT_NEAR(quarter.seconds, whole.seconds / 4, whole.seconds * 0.05);

    // 0xFFFFFFFF frames in a 20-frame file: nothing to scale by, so the bytes decide.
    QByteArray stream = plainStream(20);
    stream.replace(36, 12, "Xing" + be32(1) + be32(0xFFFFFFFFu));
    const MpegAudioInfo lying = parseMpegAudio(stream);
    ASSERT_TRUE(lying.valid);
    EXPECT_DOUBLE_EQ(lying.seconds, 20 * 576 * 8 / 128000.0);
}

// Junk, damage and lies: invalid or a sane result, never a crash.
TEST(MpegAudio, HostileInputs)
{
    const QByteArray stream = plainStream(20);
    const double streamSeconds = 20 * 1152 / 32000.0;

    struct Row {
        const char *name;
        QByteArray data;
        bool valid;
        qint64 audioStart; // when valid
    };
    // A chance header in junk whose computed successor also looks like a header,
    // but the third does not.
    QByteArray falseSync(3000, '\0');
    falseSync.replace(100, 4, stream.left(4));
    falseSync.replace(100 + 576, 4, stream.left(4));
    const Row rows[] = {
        {"empty", {}, false, 0},
        {"half a header", stream.left(2), false, 0},
        {"header alone", stream.left(4), false, 0},
        {"frame cut short", stream.left(300), false, 0},
        {"one whole frame", stream.left(576), true, 0},
        {"zeros", QByteArray(70000, '\0'), false, 0},
        {"all 0xFF", QByteArray(70000, char(0xFF)), false, 0},
        {"false sync in junk", falseSync + stream, true, 3000},
        {"junk longer than the search window", QByteArray(70000, '\0') + stream, false, 0},
        {"ID3v2 size past the end", id3v2Header(3, 0, 0x0FFFFFFF) + stream, false, 0},
        {"ID3v2 with a bad size byte is junk", id3v2Header(3, 0, 0).replace(9, 1, "\x80") + stream, true, 10},
        {"free format", synthFrames(3, 1, 0, 2, false, 576, 20), false, 0},
        {"reserved version", synthFrames(1, 1, 9, 2, false, 576, 20), false, 0},
        {"reserved sample rate", synthFrames(3, 1, 9, 3, false, 576, 20), false, 0},
        {"APEv2 size larger than the file", stream + apeTag(10, false).replace(8 + 4, 4, le32(0x7FFFFFFF)), true, 0},
        {"ID3v1 only", id3v1(), false, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const MpegAudioInfo info = parseMpegAudio(r.data);
        EXPECT_EQ(info.valid, r.valid);
        if (!info.valid)
            continue;
        EXPECT_EQ(info.audioStart, r.audioStart);
        EXPECT_GE(info.seconds, 0);
        EXPECT_LE(info.seconds, streamSeconds + 1);
        EXPECT_LE(info.audioStart + info.audioBytes, r.data.size());
    }
    EXPECT_FALSE(readMpegAudioInfo(test::freshDir("mpeg-missing") + "/none.mp3").valid);
    EXPECT_FALSE(readMpegAudioInfo(test::freshDir("mpeg-dir")).valid);
}
