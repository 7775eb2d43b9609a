/*
 * Checks that ReplayGain values are read from each tag form, that their texts parse, and that they
 * become one playback factor. Outside tools, or mutagen scripts run through Python, tag a
 * one-second tone that is made directly or encoded from a WAV. Each file is read both before and
 * after tagging. expectInfo compares the four optional values, checking presence first, and the
 * factor cases use amplitude to express decibels as linear gain.
 */
#include "metadata/ReplayGain.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tavlo;

namespace {

// Decibels to a linear factor, 10^(dB/20): -6 dB gives about 0.501, and +6.5 dB about 2.11.
double amplitude(double db)
{
    return std::pow(10.0, db / 20.0);
}

std::string shown(const std::optional<double> &v)
{
    // std::to_string prints six decimals, such as 0.500000; an absent value shows as "none".
    return v ? std::to_string(*v) : std::string("none");
}

void expectInfo(const ReplayGainInfo &got, const ReplayGainInfo &want)
{
    const std::pair<const std::optional<double> &, const std::optional<double> &> pairs[] = {
        {got.trackGain, want.trackGain},
        {got.trackPeak, want.trackPeak},
        {got.albumGain, want.albumGain},
        {got.albumPeak, want.albumPeak},
    };
    const char *names[] = {"track gain", "track peak", "album gain", "album peak"};
    // Presence must match, and values are compared within 1e-6 only when both are present.
    for (size_t i = 0; i < 4; ++i) {
        const auto &[g, w] = pairs[i];
        EXPECT_EQ(g.has_value(), w.has_value()) << names[i] << ": " << shown(g) << " for " << shown(w);
        if (g && w) {
            EXPECT_NEAR(*g, *w, 1e-6) << names[i];
        }
    }
}

bool pythonTag(const QString &script, const QString &path)
{
    // The script receives the file path as sys.argv[1].
    return test::runTool(test::python(), {"-c", script, path});
}

// A one-second tone in `ext`, encoded from a WAV where our tone maker has no encoder.
QString source(const QString &dir, const QString &name, const QString &ext)
{
    const QString path = dir + "/" + name + "." + ext;
    // These four formats come straight from the tone maker; the others are encoded from a WAV
    // written beside them.
    if (ext == "wav" || ext == "mp3" || ext == "flac" || ext == "ogg")
        return test::makeTone(path, 1.0, 440) ? path : QString();
    const QString wav = dir + "/" + name + "-source.wav";
    if (!test::makeTone(wav, 1.0, 440))
        return {};
    bool ok = false;
    if (ext == "wv")
        ok = test::runTool("wavpack", {"-q", "-y", wav, "-o", path});
    else if (ext == "opus")
        ok = test::runTool("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "libopus", path});
    else if (ext == "m4a")
        ok = test::runTool("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "aac", path});
    // An unknown extension or any failed step gives an empty path.
    return ok ? path : QString();
}

// Track gain -7.25 dB, track peak 0.5, album gain -3.5 dB, album peak 0.75, in the struct's field
// order.
const ReplayGainInfo kStored{-7.25, 0.5, -3.5, 0.75};

} // namespace

// Every form the taggers write, each by its own tool, reads into the same values.
TEST(ReplayGain, EveryTagFormReadsTheSameValues)
{
    const QString dir = test::freshDir("replaygain-forms");
    const struct {
        const char *what;
        const char *ext;
        std::function<bool(const QString &)> tag;
        ReplayGainInfo expected;
    } forms[] = {
        {"Vorbis comments in FLAC", "flac",
         [](const QString &p) {
             // The peak has six decimals and the album gain has a lower-case name; both must still
             // read as kStored, so names match regardless of case.
             return test::runTool("metaflac", {"--set-tag=REPLAYGAIN_TRACK_GAIN=-7.25 dB",
                                               "--set-tag=REPLAYGAIN_TRACK_PEAK=0.500000",
                                               "--set-tag=replaygain_album_gain=-3.50 dB",
                                               "--set-tag=REPLAYGAIN_ALBUM_PEAK=0.750000", p});
         },
         kStored},
        {"Vorbis comments in Ogg Vorbis", "ogg",
         [](const QString &p) {
             return test::runTool("vorbiscomment",
                                  {"-a", "-t", "REPLAYGAIN_TRACK_GAIN=-7.25 dB", "-t", "REPLAYGAIN_TRACK_PEAK=0.5",
                                   "-t", "REPLAYGAIN_ALBUM_GAIN=-3.5 dB", "-t", "REPLAYGAIN_ALBUM_PEAK=0.75", p});
         },
         kStored},
        // Descriptions in either case, in UTF-16 and in Latin-1.
        {"ID3v2 TXXX frames", "mp3",
         [](const QString &p) {
             // In ID3v2, encodings 1, 0 and 3 are UTF-16, Latin-1 and UTF-8. The frame described
             // as "other" must not be taken for a gain.
             return pythonTag("import sys\nfrom mutagen import id3\nt = id3.ID3()\n"
                              "t.add(id3.TXXX(encoding=1, desc='replaygain_track_gain', text=['-7.25 dB']))\n"
                              "t.add(id3.TXXX(encoding=0, desc='REPLAYGAIN_TRACK_PEAK', text=['0.500000']))\n"
                              "t.add(id3.TXXX(encoding=3, desc='ReplayGain_Album_Gain', text=['-3.50 dB']))\n"
                              "t.add(id3.TXXX(encoding=3, desc='replaygain_album_peak', text=['0.750000']))\n"
                              "t.add(id3.TXXX(encoding=3, desc='other', text=['+9 dB']))\n"
                              "t.save(sys.argv[1])",
                              p);
         },
         kStored},
        {"APE items behind an MP3", "mp3",
         [](const QString &p) {
             return pythonTag("import sys\nfrom mutagen.apev2 import APEv2\nt = APEv2()\n"
                              "t['REPLAYGAIN_TRACK_GAIN'] = '-7.25 dB'\nt['REPLAYGAIN_TRACK_PEAK'] = '0.5'\n"
                              "t['Replaygain_Album_Gain'] = '-3.5 dB'\nt['REPLAYGAIN_ALBUM_PEAK'] = '0.75'\n"
                              "t.save(sys.argv[1])",
                              p);
         },
         kStored},
        {"APE items of WavPack", "wv",
         [](const QString &p) {
             return test::runTool("wvtag", {"-q", "-w", "REPLAYGAIN_TRACK_GAIN=-7.25 dB", "-w",
                                            "REPLAYGAIN_TRACK_PEAK=0.500000", "-w", "REPLAYGAIN_ALBUM_GAIN=-3.50 dB",
                                            "-w", "REPLAYGAIN_ALBUM_PEAK=0.750000", p});
         },
         kStored},
        // -12.25 and -8.5 dB to -23 LUFS are -7.25 and -3.5 dB to ReplayGain's level.
        {"Opus R128 gains", "opus",
         [](const QString &p) {
             // The stream is copied with its new tags into a side file, which then replaces the
             // source; && stops at the first step that fails.
             const QString tagged = p + ".tagged.opus";
             // R128 gains are in steps of 1/256 dB, so -3136 / 256 = -12.25. No peaks are written,
             // so both peaks stay absent.
             return test::runTool("ffmpeg", {"-v", "error", "-y", "-i", p, "-c", "copy", "-metadata",
                                             "R128_TRACK_GAIN=-3136", "-metadata", "R128_ALBUM_GAIN=-2176", tagged}) &&
                    QFile::remove(p) && QFile::rename(tagged, p);
         },
         ReplayGainInfo{-7.25, std::nullopt, -3.5, std::nullopt}},
        {"iTunes items of MP4, through FFmpeg", "m4a",
         [](const QString &p) {
             // Freeform atoms under the com.apple.iTunes mean, named replaygain_ plus each key.
             return pythonTag("import sys\nfrom mutagen.mp4 import MP4, MP4FreeForm\nf = MP4(sys.argv[1])\n"
                              "for k, v in [('track_gain', b'-7.25 dB'), ('track_peak', b'0.500000'),\n"
                              "             ('album_gain', b'-3.50 dB'), ('album_peak', b'0.750000')]:\n"
                              "    f['----:com.apple.iTunes:replaygain_' + k] = [MP4FreeForm(v)]\n"
                              "f.save()",
                              p);
         },
         kStored},
    };
    int n = 0;
    // Before tagging, each file must read with all four values absent.
    for (const auto &form : forms) {
        SCOPED_TRACE(form.what);
        const QString path = source(dir, QStringLiteral("form%1").arg(n++), QLatin1String(form.ext));
        ASSERT_FALSE(path.isEmpty());
        expectInfo(readReplayGain(path), ReplayGainInfo{});
        ASSERT_TRUE(form.tag(path));
        expectInfo(readReplayGain(path), form.expected);
    }
}

// Nothing to read is no values, whatever the reason.
TEST(ReplayGain, PlacesWithoutValuesGiveNone)
{
    const QString dir = test::freshDir("replaygain-none");
    test::writeAll(dir + "/notes.flac", "not a FLAC file at all");
    const QString wav = source(dir, "plain", "wav");
    ASSERT_FALSE(wav.isEmpty());
    // A text file named .flac, an untagged WAV, a missing file, a directory and an http URL must
    // all give nothing.
    for (const QString &path : {dir + "/notes.flac", wav, dir + "/missing.mp3", dir, QStringLiteral("http://127.0.0.1:9/a.mp3")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(readReplayGain(path).hasGain());
        expectInfo(readReplayGain(path), ReplayGainInfo{});
    }
}

TEST(ReplayGain, ValuesParseAsTaggersWriteThemAndJunkIsIgnored)
{
    // Accepted: an optional sign, a dB suffix in any case with or without a space, surrounding
    // spaces and a decimal comma. Rejected: empty text, a bare unit, words, nan, inf, exponents,
    // trailing junk, two signs, two points, and a value as far out as -99 dB.
    const struct {
        const char *text;
        std::optional<double> db;
    } gains[] = {
        {"-6.48 dB", -6.48}, {"+1.2 dB", 1.2},   {"-6.48", -6.48},     {"  3.5dB ", 3.5},     {"-6,48 dB", -6.48},
        {"0 DB", 0.0},       {"", std::nullopt}, {"dB", std::nullopt}, {"loud", std::nullopt}, {"nan", std::nullopt},
        {"inf dB", std::nullopt}, {"1e3", std::nullopt}, {"-99 dB", std::nullopt}, {"6.5 dB!", std::nullopt},
        {"--1 dB", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto &c : gains) {
        SCOPED_TRACE(c.text);
        const std::optional<double> got = parseReplayGainDb(QString::fromUtf8(c.text));
        ASSERT_EQ(got.has_value(), c.db.has_value()) << shown(got);
        if (got) {
            EXPECT_NEAR(*got, *c.db, 1e-9);
        }
    }
    // A peak must be a number above 0, and values over 1 are kept.
    const struct {
        const char *text;
        std::optional<double> peak;
    } peaks[] = {
        {"0.988525", 0.988525}, {"1.25", 1.25},         {" 0.5 ", 0.5},         {"0", std::nullopt},
        {"-0.5", std::nullopt}, {"peak", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto &c : peaks) {
        SCOPED_TRACE(c.text);
        const std::optional<double> got = parseReplayGainPeak(QString::fromUtf8(c.text));
        ASSERT_EQ(got.has_value(), c.peak.has_value()) << shown(got);
        if (got) {
            EXPECT_NEAR(*got, *c.peak, 1e-9);
        }
    }
    // R128 texts are whole numbers in the signed 16-bit range, read as value / 256 + 5 dB. So 256
    // gives 6.0 and -32768 gives -128 + 5 = -123, while 40000 is out of range and a unit suffix is
    // refused.
    const struct {
        const char *text;
        std::optional<double> db;
    } r128[] = {
        {"-3136", -7.25}, {"0", 5.0}, {"256", 6.0}, {"-32768", -123.0}, {"1.5", std::nullopt},
        {"40000", std::nullopt}, {"", std::nullopt}, {"-3136 dB", std::nullopt},
    };
    for (const auto &c : r128) {
        SCOPED_TRACE(c.text);
        const std::optional<double> got = parseR128Gain(QString::fromUtf8(c.text));
        ASSERT_EQ(got.has_value(), c.db.has_value()) << shown(got);
        if (got) {
            EXPECT_NEAR(*got, *c.db, 1e-9);
        }
    }

    // A junk value does not hide a good one of the same name further on.
    expectInfo(replayGainFromFields({{"REPLAYGAIN_TRACK_GAIN", "n/a"},
                                     {"replaygain_track_gain", "-2 dB"},
                                     {"REPLAYGAIN_TRACK_GAIN", "-9 dB"},
                                     {"REPLAYGAIN_REFERENCE_LOUDNESS", "89.0 dB"}}),
               ReplayGainInfo{-2.0, std::nullopt, std::nullopt, std::nullopt});
    // In the fields above, "n/a" is skipped, "-2 dB" under the lower-case name is taken, and the
    // later "-9 dB" is not; reference loudness is ignored. userTextFrame gives nothing for an
    // encoding byte alone, or for encoding 7, which ID3v2 does not define.
    EXPECT_FALSE(userTextFrame(QByteArrayView("\x03", 1)).has_value());
    EXPECT_FALSE(userTextFrame(QByteArrayView("\x07" "desc\0val", 9)).has_value()) << "no such encoding";
}

// Mode, preamp, default and clip guard to the one amplitude an item plays at.
TEST(ReplayGain, TheFactorFollowsModePreampDefaultAndClipGuard)
{
    using M = ReplayGainMode;
    const ReplayGainInfo both = kStored; // track -7.25 dB peak 0.5, album -3.5 dB peak 0.75
    const ReplayGainInfo trackOnly{-7.25, 0.5, std::nullopt, std::nullopt};
    const ReplayGainInfo albumOnly{std::nullopt, std::nullopt, -3.5, 0.75};
    const ReplayGainInfo none;
    const ReplayGainInfo noPeaks{6.0, std::nullopt, 8.0, std::nullopt};
    // Settings are mode, preamp, default gain for untagged items, and clip guard. Under
    // ByPlayMode, inOrder picks the album gain and shuffled play picks the track gain.
    const struct {
        const char *what;
        ReplayGainInfo info;
        ReplayGainSettings settings;
        bool inOrder;
        double factor;
    } cases[] = {
        {"off", both, {M::Off, 6, -4, true}, true, 1.0},
        {"off, no values", none, {M::Off, 6, -4, true}, true, 1.0},
        {"track", both, {M::Track, 0, 0, true}, true, amplitude(-7.25)},
        {"album", both, {M::Album, 0, 0, true}, false, amplitude(-3.5)},
        {"by play mode, in order", both, {M::ByPlayMode, 0, 0, true}, true, amplitude(-3.5)},
        {"by play mode, shuffled", both, {M::ByPlayMode, 0, 0, true}, false, amplitude(-7.25)},
        {"preamp added", both, {M::Track, 6, 0, true}, true, amplitude(-1.25)},
        {"album asked, track only", trackOnly, {M::Album, 0, 0, true}, true, amplitude(-7.25)},
        {"track asked, album only", albumOnly, {M::Track, 0, 0, true}, true, amplitude(-3.5)},
        {"no values: the default, no preamp", none, {M::Track, 6, -4, true}, true, amplitude(-4)},
        {"no values, default 0", none, {M::ByPlayMode, 3, 0, true}, false, 1.0},
        // +6.5 dB would lift the album peak 0.75 to 1.58: held at full scale.
        {"clip guard holds the peak", both, {M::Album, 10, 0, true}, true, 1.0 / 0.75},
        {"clip guard off", both, {M::Album, 10, 0, false}, true, amplitude(6.5)},
        {"clip guard under the peak does nothing", both, {M::Track, 10, 0, true}, true, amplitude(2.75)},
        {"a track's own peak guards its gain", both, {M::Track, 15, 0, true}, true, 2.0},
        {"nothing to guard with", noPeaks, {M::Album, 0, 0, true}, true, amplitude(8.0)},
    };
    // Album -3.5 + 10 = 6.5 dB gives 2.11 × 0.75 = 1.58 > 1, so the factor is capped at 1/0.75.
    // Track -7.25 + 10 = 2.75 dB gives 1.37 × 0.5 = 0.69 and stays. With preamp 15, 7.75 dB gives
    // 2.44 × 0.5 = 1.22, capped at 1/0.5 = 2. A missing gain falls back to the other one, and with
    // neither the default is used without preamp.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(replayGainFactor(c.info, c.settings, c.inOrder), c.factor, 1e-9);
    }
}
