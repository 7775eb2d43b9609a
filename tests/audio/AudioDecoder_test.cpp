#include "audio/AudioDecoder.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace tavlo;

namespace {

// Left 1 kHz at half scale, right 1.5 kHz at quarter scale: a swapped, mixed
// or mis-scaled channel shows.
const char *const kStereoSine = "aevalsrc=0.5*sin(2*PI*1000*t)|0.25*sin(2*PI*1500*t):s=44100:d=3";
const char *const kMonoSine = "aevalsrc=0.5*sin(2*PI*1000*t):s=48000:d=3";

QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

void encode(const QString &source, const QStringList &codecArgs, const QString &out)
{
    runTool(QStringLiteral("ffmpeg"),
            QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source}
                + codecArgs + QStringList{out});
}

// What the ffmpeg tool decodes, interleaved in the file's own channels.
std::vector<float> toolDecode(const QString &path)
{
    const QByteArray raw = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "f32le", "-"});
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// Made on first use: a run of one test encodes only what that test reads.
QString fixture(const QString &name)
{
    static const QString dir = test::freshDir(QStringLiteral("audio-decoder"));
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    const QString stereo = QString::fromLatin1(kStereoSine);
    const QString mono = QString::fromLatin1(kMonoSine);
    const struct {
        const char *name;
        const QString &source;
        QStringList codec;
    } recipes[] = {
        {"stereo.wav", stereo, {"-c:a", "pcm_s16le"}},
        {"stereo.mp3", stereo, {"-c:a", "libmp3lame", "-b:a", "192k"}},
        // No LAME header, so nothing tells the decoder to trim; an ID3v2 tag in front.
        {"untagged.mp3", stereo, {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-metadata", "title=Sine"}},
        {"stereo.flac", stereo, {"-c:a", "flac"}},
        {"stereo.ogg", stereo, {"-c:a", "libvorbis", "-q:a", "5"}},
        {"stereo.m4a", stereo, {"-c:a", "aac", "-b:a", "160k"}},
        {"mono48.flac", mono, {"-c:a", "flac"}},
        {"mono48.mp3", mono, {"-c:a", "libmp3lame", "-b:a", "96k"}},
    };
    for (const auto &r : recipes) {
        if (name == QLatin1String(r.name))
            encode(r.source, r.codec, path);
    }
    EXPECT_TRUE(QFileInfo::exists(path)) << name.toStdString();
    return path;
}

std::vector<float> decodeAll(AudioDecoder &decoder, int chunk)
{
    std::vector<float> all;
    std::vector<float> buffer(2 * std::size_t(chunk));
    for (;;) {
        const int n = decoder.read(buffer.data(), chunk);
        EXPECT_GE(n, 0);
        if (n <= 0)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + 2 * n);
    }
    return all;
}

std::vector<float> readFrames(AudioDecoder &decoder, int frames)
{
    std::vector<float> out(2 * std::size_t(frames));
    const int n = decoder.read(out.data(), frames);
    out.resize(2 * std::size_t(std::max(n, 0)));
    return out;
}

// Level of the component at `hz` in one channel of interleaved stereo, over a
// window of whole periods (a Goertzel-style single bin).
double levelAt(const std::vector<float> &stereo, int channel, qint64 first, int frames, double hz, int rate)
{
    const double w = 2 * M_PI * hz / rate;
    double re = 0, im = 0;
    for (int i = 0; i < frames; ++i) {
        const double x = stereo[2 * std::size_t(first + i) + std::size_t(channel)];
        re += x * std::cos(w * i);
        im -= x * std::sin(w * i);
    }
    return 2 * std::hypot(re, im) / frames;
}

float maxDifference(const float *a, const float *b, std::size_t n)
{
    float worst = 0;
    for (std::size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

struct FormatCase {
    const char *file;
    int rate;
    int channels;
    const char *codec;
    int kbps;             // 0: the file's own size over its length
    double kbpsTolerance; // relative
    bool gapless;         // decodes to exactly the source's frames
    int lengthSlack;      // how far the header's length may be from the decoded one
    float seekTolerance;  // 0: a seek reproduces the sequential samples bit for bit

    bool lossless() const { return std::strcmp(codec, "flac") == 0 || std::strncmp(codec, "pcm_", 4) == 0; }
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.file;
}

// AAC's noise substitution draws from a generator that a seek does not rewind,
// so its samples after a seek differ slightly; one frame of misalignment at
// 1 kHz would differ by about 0.07.
const FormatCase kFormats[] = {
    {"stereo.wav", 44100, 2, "pcm_s16le", 1411, 0, true, 0, 0},
    {"stereo.mp3", 44100, 2, "mp3", 192, 0, true, 1152, 0},
    {"untagged.mp3", 44100, 2, "mp3", 128, 0, false, 1152, 0},
    {"stereo.flac", 44100, 2, "flac", 0, 0.02, true, 0, 0},
    {"stereo.ogg", 44100, 2, "vorbis", 0, 0.02, true, 0, 0},
    {"stereo.m4a", 44100, 2, "aac", 160, 0.15, true, 0, 0.01f},
    {"mono48.flac", 48000, 1, "flac", 0, 0.02, true, 0, 0},
    {"mono48.mp3", 48000, 1, "mp3", 96, 0, true, 1152, 0},
};

class AudioDecoderFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    QString path() const { return fixture(QString::fromLatin1(GetParam().file)); }
    qint64 sourceFrames() const { return 3 * qint64(GetParam().rate); }
};

TEST_P(AudioDecoderFormats, MeasuresTheHeaders)
{
    const FormatCase &c = GetParam();
    AudioError error = AudioError::Unknown;
    const AudioStreamInfo info = measureAudio(path(), &error);
    ASSERT_EQ(error, AudioError::Ok);

    EXPECT_EQ(info.format, (AudioFormat{c.rate, 2}));
    EXPECT_EQ(info.sourceSampleRate, c.rate);
    EXPECT_EQ(info.sourceChannels, c.channels);
    EXPECT_EQ(info.codecName, QString::fromLatin1(c.codec));
    EXPECT_EQ(info.fileSize, QFileInfo(path()).size());

    // The truth is what the ffmpeg tool decodes: gapless files their source,
    // an MP3 without a LAME header its encoder delay and padding as well.
    const double decodedSeconds = double(toolDecode(path()).size() / std::size_t(c.channels)) / c.rate;
    const double truth = c.gapless ? 3.0 : decodedSeconds;
    EXPECT_NEAR(info.durationSeconds, truth, 0.05);
    EXPECT_DOUBLE_EQ(info.durationSeconds, double(info.totalFrames) / c.rate);

    if (c.kbps > 0) {
        EXPECT_NEAR(info.bitrateKbps, c.kbps, c.kbps * c.kbpsTolerance);
    } else {
        const double average = info.fileSize * 8.0 / 1000 / 3.0;
        EXPECT_NEAR(info.bitrateKbps, average, average * c.kbpsTolerance);
    }

    auto decoder = AudioDecoder::open(path(), &error);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(error, AudioError::Ok);
    const AudioStreamInfo &opened = decoder->info();
    EXPECT_EQ(opened.totalFrames, info.totalFrames);
    EXPECT_EQ(opened.bitrateKbps, info.bitrateKbps);
    EXPECT_EQ(opened.codecName, info.codecName);
}

TEST_P(AudioDecoderFormats, DecodesWhatTheFfmpegToolDecodes)
{
    const FormatCase &c = GetParam();
    auto decoder = AudioDecoder::open(path());
    ASSERT_TRUE(decoder);
    // 333 frames never line up with a codec frame, so leftovers carry over between calls.
    const std::vector<float> ours = decodeAll(*decoder, 333);
    const qint64 frames = qint64(ours.size() / 2);
    const std::vector<float> tool = toolDecode(path());
    const qint64 toolFrames = qint64(tool.size()) / c.channels;

    EXPECT_EQ(frames, c.gapless ? sourceFrames() : toolFrames);
    EXPECT_LE(std::llabs(decoder->info().totalFrames - frames), c.lengthSlack);
    EXPECT_EQ(decoder->position(), frames);
    float scratch[2];
    EXPECT_EQ(decoder->read(scratch, 1), 0);

    // Same samples as the tool, bit for bit; mono lands unchanged on both sides.
    ASSERT_LE(frames, toolFrames);
    qint64 mismatches = 0;
    for (qint64 i = 0; i < frames; ++i) {
        for (int side = 0; side < 2; ++side) {
            const float expected = tool[std::size_t(i * c.channels + (c.channels == 2 ? side : 0))];
            if (ours[std::size_t(2 * i + side)] != expected)
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(AudioDecoderFormats, KeepsTheToneAndItsLevel)
{
    const FormatCase &c = GetParam();
    auto decoder = AudioDecoder::open(path());
    ASSERT_TRUE(decoder);
    const std::vector<float> pcm = decodeAll(*decoder, 4096);
    ASSERT_GE(pcm.size(), 2 * std::size_t(2 * c.rate));

    // A tenth of a second holds whole periods of both tones.
    const int window = c.rate / 10;
    const qint64 first = c.rate; // one second in, clear of encoder start-up
    // LAME alone takes the level down by up to half a decibel.
    const double tolerance = c.lossless() ? 0.001 : 0.03;
    const double leftLevel = 0.5, rightLevel = c.channels == 2 ? 0.25 : 0.5;
    const double rightHz = c.channels == 2 ? 1500 : 1000;
    EXPECT_NEAR(levelAt(pcm, 0, first, window, 1000, c.rate), leftLevel, tolerance);
    EXPECT_NEAR(levelAt(pcm, 1, first, window, rightHz, c.rate), rightLevel, tolerance);
    if (c.channels == 2) {
        EXPECT_LT(levelAt(pcm, 0, first, window, 1500, c.rate), 0.01);
        EXPECT_LT(levelAt(pcm, 1, first, window, 1000, c.rate), 0.01);
    }
}

TEST_P(AudioDecoderFormats, SeeksToTheExactFrame)
{
    const FormatCase &c = GetParam();
    auto decoder = AudioDecoder::open(path());
    ASSERT_TRUE(decoder);
    const std::vector<float> all = decodeAll(*decoder, 4096);
    const qint64 length = qint64(all.size() / 2);
    const int window = 2048;

    // Forwards and backwards, on and beside codec frame boundaries, and from
    // the end of the stream.
    for (const qint64 target : {qint64(0), qint64(1), qint64(1000), 2 * qint64(c.rate) + 1151,
                                qint64(c.rate) + 17, length - window, qint64(1152), qint64(0)}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(decoder->seek(target));
        EXPECT_EQ(decoder->position(), target);
        const std::vector<float> got = readFrames(*decoder, window);
        ASSERT_EQ(got.size(), 2 * std::size_t(window));
        EXPECT_EQ(decoder->position(), target + window);
        const float difference = maxDifference(got.data(), all.data() + 2 * target, got.size());
        if (c.seekTolerance == 0)
            EXPECT_EQ(difference, 0.0f);
        else
            EXPECT_LT(difference, c.seekTolerance);
    }

    // The end is a place to be (or the header's end, where that falls short of
    // the audio). A header promising more than there is ends the seek at the
    // end of the audio.
    const qint64 total = decoder->info().totalFrames;
    const qint64 end = std::min(length, total);
    ASSERT_TRUE(decoder->seek(end));
    EXPECT_EQ(decoder->position(), end);
    float scratch[4];
    EXPECT_EQ(decoder->read(scratch, 2), int(std::min<qint64>(length - end, 2)));
    if (total > length) {
        EXPECT_FALSE(decoder->seek(total));
        EXPECT_EQ(decoder->position(), length);
        EXPECT_EQ(decoder->read(scratch, 2), 0);
    }

    // Beyond the stream is no place, and a try changes nothing.
    ASSERT_TRUE(decoder->seek(500));
    EXPECT_FALSE(decoder->seek(decoder->info().totalFrames + 1));
    EXPECT_FALSE(decoder->seek(-1));
    EXPECT_EQ(decoder->position(), 500);
    const std::vector<float> after = readFrames(*decoder, 100);
    ASSERT_EQ(after.size(), 200u);
    EXPECT_LT(maxDifference(after.data(), all.data() + 2 * 500, after.size()), c.seekTolerance + 1e-9f);
}

std::string caseName(const ::testing::TestParamInfo<FormatCase> &info)
{
    std::string name = info.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, AudioDecoderFormats, ::testing::ValuesIn(kFormats), caseName);

TEST(AudioDecoder, DownmixesSurroundToItsSides)
{
    const QString path = test::freshDir(QStringLiteral("decoder-surround")) + QStringLiteral("/5.1.flac");
    encode(QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t)|0.25*sin(2*PI*1500*t)|0|0|0|0:c=5.1:s=44100:d=1"),
           {"-c:a", "flac"}, path);
    auto decoder = AudioDecoder::open(path);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->info().sourceChannels, 6);
    EXPECT_EQ(decoder->info().format.channels, 2);
    const std::vector<float> pcm = decodeAll(*decoder, 1000);
    ASSERT_EQ(pcm.size(), 2u * 44100);
    EXPECT_NEAR(levelAt(pcm, 0, 4410, 4410, 1000, 44100), 0.5, 0.01);
    EXPECT_NEAR(levelAt(pcm, 1, 4410, 4410, 1500, 44100), 0.25, 0.01);
    EXPECT_LT(levelAt(pcm, 0, 4410, 4410, 1500, 44100), 0.001);
    EXPECT_LT(levelAt(pcm, 1, 4410, 4410, 1000, 44100), 0.001);
}

TEST(AudioDecoder, ResamplesWhenTheRateChangesMidway)
{
    // MP3 frames can simply follow one another, whatever their rate.
    const QString dir = test::freshDir(QStringLiteral("decoder-rates"));
    const QString tone = QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t):s=%1:d=1");
    encode(tone.arg(44100), {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, dir + "/a.mp3");
    encode(tone.arg(22050), {"-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0"}, dir + "/b.mp3");
    const QString joined = dir + QStringLiteral("/joined.mp3");
    test::writeAll(joined, test::readAll(dir + "/a.mp3") + test::readAll(dir + "/b.mp3"));

    auto decoder = AudioDecoder::open(joined);
    ASSERT_TRUE(decoder);
    const int rate = decoder->info().format.sampleRate;
    ASSERT_TRUE(rate == 44100 || rate == 22050) << rate;
    const std::vector<float> pcm = decodeAll(*decoder, 777);
    // Each half brings its encoder's delay and padding. Played at the wrong
    // rate, one half would last twice or half as long and sound an octave off.
    EXPECT_NEAR(double(pcm.size() / 2) / rate, 2.05, 0.15);
    for (const qint64 at : {qint64(rate / 2), qint64(pcm.size() / 2) - rate / 2}) {
        SCOPED_TRACE(at);
        EXPECT_NEAR(levelAt(pcm, 0, at, rate / 10, 1000, rate), 0.5, 0.03);
        EXPECT_NEAR(levelAt(pcm, 1, at, rate / 10, 1000, rate), 0.5, 0.03);
    }
}

TEST(AudioDecoder, ReportsWhyAFileDoesNotOpen)
{
    const QString dir = test::freshDir(QStringLiteral("decoder-errors"));
    test::writeAll(dir + "/text.mp3", QByteArray("This is a note, not a song.\n").repeated(200));
    test::writeAll(dir + "/empty.wav", QByteArray());
    encode(QStringLiteral("color=c=red:s=16x16"), {"-frames:v", "1"}, dir + "/picture.jpg");
    // A well-formed WAV whose format tag no decoder knows.
    QByteArray wav = QByteArray::fromHex("52494646" "2c100000" "57415645" "666d7420" "10000000"
                                         "3412" "0200" "44ac0000" "10b10200" "0400" "1000"
                                         "64617461" "00100000");
    wav.append(QByteArray(4096, '\x11'));
    test::writeAll(dir + "/unknown.wav", wav);
    QDir(dir).mkdir(QStringLiteral("folder.mp3"));

    const struct {
        const char *name;
        AudioError expected;
    } cases[] = {
        {"missing.mp3", AudioError::FileOpen},
        {"folder.mp3", AudioError::FileOpen},
        {"text.mp3", AudioError::FileFormat},
        {"empty.wav", AudioError::FileFormat},
        {"picture.jpg", AudioError::FileFormat},
        {"unknown.wav", AudioError::Codec},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        AudioError error = AudioError::Ok;
        const AudioStreamInfo info = measureAudio(path, &error);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(info.totalFrames, 0);
        EXPECT_TRUE(info.codecName.isEmpty());
        error = AudioError::Ok;
        EXPECT_FALSE(AudioDecoder::open(path, &error));
        EXPECT_EQ(error, c.expected);
    }
}

TEST(AudioDecoder, DecodesWhatIsLeftOfATruncatedFile)
{
    const QByteArray whole = test::readAll(fixture(QStringLiteral("stereo.mp3")));
    const QString cut = test::freshDir(QStringLiteral("decoder-truncated")) + QStringLiteral("/cut.mp3");
    test::writeAll(cut, whole.left(whole.size() * 6 / 10 + 77));

    auto full = AudioDecoder::open(fixture(QStringLiteral("stereo.mp3")));
    auto partial = AudioDecoder::open(cut);
    ASSERT_TRUE(full);
    ASSERT_TRUE(partial);
    const std::vector<float> reference = decodeAll(*full, 4096);
    const std::vector<float> got = decodeAll(*partial, 1000); // fails on a -1
    const qint64 frames = qint64(got.size() / 2);
    EXPECT_GT(frames, 132300 * 55 / 100);
    EXPECT_LT(frames, 132300 * 65 / 100);
    // Everything before the cut frame is intact.
    const std::size_t intact = 2 * std::size_t(frames - 2 * 1152);
    EXPECT_EQ(maxDifference(got.data(), reference.data(), intact), 0.0f);
}

TEST(AudioDecoder, OpensNamesThatLookLikeUrls)
{
    const QString dir = test::freshDir(QStringLiteral("decoder-names"));
    const QString name = QStringLiteral("http:Gr\u00fc\u00dfe aus K\u00f6ln:1.flac");
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("stereo.flac")), dir + QLatin1Char('/') + name));
    auto original = AudioDecoder::open(fixture(QStringLiteral("stereo.flac")));
    ASSERT_TRUE(original);
    const std::vector<float> expected = readFrames(*original, 5000);

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    for (const QString &path : {dir + QLatin1Char('/') + name, name}) {
        SCOPED_TRACE(path.toStdString());
        AudioError error = AudioError::Unknown;
        EXPECT_EQ(measureAudio(path, &error).totalFrames, 132300);
        EXPECT_EQ(error, AudioError::Ok);
        auto decoder = AudioDecoder::open(path, &error);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(readFrames(*decoder, 5000), expected);
    }
    QDir::setCurrent(previous);
}

} // namespace

// Ogg Vorbis from the reference encoder, of a length no block size divides:
// every frame its last page states comes out, as the reference decoder gives
// them (FFmpeg alone cuts the end short by the first packet's length, which
// a gapless change would then skip).
TEST(AudioDecoder, OggVorbisDecodesToTheLengthOfItsLastPage)
{
    const QString dir = test::freshDir("vorbis-length");
    constexpr qint64 kFrames = 35337;
    runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString::fromLatin1(kStereoSine), "-af",
                       QStringLiteral("atrim=end_sample=%1").arg(kFrames), "-c:a", "pcm_s16le", dir + "/cut.wav"});
    runTool("oggenc", {"-Q", "-q", "6", "-o", dir + "/cut.ogg", dir + "/cut.wav"});
    runTool("oggdec", {"-Q", "-b", "16", "-R", "-o", dir + "/reference.raw", dir + "/cut.ogg"});
    const QByteArray reference = test::readAll(dir + "/reference.raw");
    ASSERT_EQ(reference.size(), kFrames * 4) << "the reference decoder gives every frame";

    auto decoder = AudioDecoder::open(dir + "/cut.ogg");
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->info().totalFrames, kFrames);
    const std::vector<float> ours = decodeAll(*decoder, 333);
    ASSERT_EQ(qint64(ours.size() / 2), kFrames);
    const auto *ref = reinterpret_cast<const qint16 *>(reference.constData());
    qint64 off = 0;
    for (qint64 i = 0; i < kFrames * 2; ++i)
        off += std::fabs(double(ours[std::size_t(i)]) - ref[i] / 32768.0) > 2.0 / 32768;
    EXPECT_EQ(off, 0) << "samples away from the reference decoder's";

    // A seek back to the start comes out the same.
    ASSERT_TRUE(decoder->seek(0));
    EXPECT_EQ(decodeAll(*decoder, 4096), ours);
}

// AAC in MP4, of a length that is no whole millisecond: FFmpeg ends an edit
// list at the movie's millisecond, and a file without one tells its priming
// and length only in iTunes' tag. Either way every frame of the source comes
// out, no priming and no padding, from the start and after a seek to it.
TEST(AudioDecoder, AacInMp4DecodesToTheFrameCountOfItsSource)
{
    const QString dir = test::freshDir("aac-length");
    constexpr qint64 kFrames = 35337;
    runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString::fromLatin1(kStereoSine), "-af",
                       QStringLiteral("atrim=end_sample=%1").arg(kFrames), "-c:a", "aac", dir + "/edited.m4a"});
    // FFmpeg's encoder primes with 1024 frames.
    const QString note = QStringLiteral(" 00000000 00000400 00000000 %1 00000000").arg(kFrames, 16, 16, QLatin1Char('0'));
    runTool("ffmpeg", {"-v", "error", "-y", "-i", dir + "/edited.m4a", "-c", "copy", "-use_editlist", "0", "-movflags",
                       "use_metadata_tags", "-metadata", "iTunSMPB=" + note, dir + "/noted.m4a"});
    for (const char *name : {"edited.m4a", "noted.m4a"}) {
        SCOPED_TRACE(name);
        auto decoder = AudioDecoder::open(dir + "/" + QLatin1String(name));
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->info().totalFrames, kFrames);
        const std::vector<float> all = decodeAll(*decoder, 333);
        EXPECT_EQ(qint64(all.size() / 2), kFrames);
        // The first frames are the sine's start, not the encoder's priming.
        EXPECT_LT(std::fabs(all[0]), 0.02f);
        EXPECT_GT(std::fabs(all[2 * 5]), 0.05f);
        ASSERT_TRUE(decoder->seek(0));
        const std::vector<float> again = decodeAll(*decoder, 4096);
        ASSERT_EQ(again.size(), all.size());
        EXPECT_LT(maxDifference(again.data(), all.data(), all.size()), 0.01f);
    }
}
