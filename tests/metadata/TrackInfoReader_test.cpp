// What adding a file puts into a playlist: the track info read from real files
// of every format, and the file adder that expands playlist files and cue sheets.
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "metadata/MediaKinds.h"
#include "metadata/TrackInfoReader.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Full extension lists of the file dialogs, as the settings window offers them.
const char *kLongVideoList = "*.asf; *.avi; *.divx; *.dv; *.flv; *.gxf; *.m1v; *.m2v; *.m2ts; *.m4v; *.mkv; *.mov; "
                             "*.mp2; *.mp4; *.mpeg; *.mpeg1; *.mpeg2; *.mpeg4; *.mpg; *.mts; *.mxf; *.ogg; *.ogm; "
                             "*.ps; *.ts; *.vob; *.wmv";
// Several extensions are in both lists (.mp2, .mp4, .ogg, .asf). This one also holds .cda, which
// changes how CdTrackFiles reads a track record.
const char *kLongAudioList = "*.mp1; *.mp2; *.mp3; *.mpc; *.mp+; *.mpp; *.ogg; *.oga; *.aac; *.spx; *.wav; *.wave; "
                             "*.wv; *.wma; *.aif; *.aiff; *.aifc; *.afc; *.au; *.tta; *.snd; *.cda; *.flac; *.fla; "
                             "*.mp4; *.mp4a; *.mid; *.midi; *.rmi; *.asf; *.a52; *.ac3; *.m4a; *.mka; *.mod; *.oma; "
                             "*.xm; *.ape; *.mpl";

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a tool and returns what it printed; empty when it failed.
QString output(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The playing time as mutagen measures it (encoder delay and padding left out).
double mutagenLength(const QString &path)
{
    // Prints mutagen's length in seconds as a float. An unreadable file gives empty output and so
    // 0.0.
    return output(kPython, {"-c", "import sys, mutagen; print(mutagen.File(sys.argv[1]).info.length)", path})
        .toDouble();
}

// Where the first page with sound starts, as mutagen reads the pages: the
// header pages before it hold the comments.
bool tagMp3(const QString &path, const QStringList &frames)
{
    // frames: "TIT2=text", ...
    return test::runTool(kPython, QStringList{"-c", R"(import sys
from mutagen import id3
t = id3.ID3()
for spec in sys.argv[2:]:
    name, text = spec.split('=', 1)
    t.add(getattr(id3, name)(encoding=3, text=text))
t.save(sys.argv[1], v1=0)
)",
                                              path} +
                                      frames);
}

QByteArray fixed(const QByteArray &text, int width)
{
    // Cuts the text to the width or pads it with NUL bytes: "Old Title" is 9 bytes and becomes
    // those 9 plus 21 NULs at width 30. std::max keeps the pad count from going negative when the
    // text is longer.
    return text.left(width) + QByteArray(std::max<qsizetype>(0, width - text.size()), '\0');
}

// A version 1.1 tag: the track number in the last byte of the comment.
QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
                 int track, int genre)
{
    // 3 + 30 + 30 + 30 + 4 + 28 bytes make 125, and the zero byte, track and genre bring the tag
    // to 128. The zero byte ends the comment at 28 bytes, so the byte after it is read as the
    // track number.
    QByteArray r = "TAG" + fixed(title, 30) + fixed(artist, 30) + fixed(album, 30) + fixed(year, 4) + fixed("", 28);
    r += '\0';
    r += char(track);
    r += char(genre);
    return r;
}

// An ID3v2.3 tag that holds nothing but `total` bytes in all (header included).
QByteArray paddingTag(int total)
{
    // The size leaves out the 10-byte header and is stored 7 bits to a byte. For a total of 1000
    // the size is 990, written as 0, 0, 7, 94 (7 × 128 + 94).
    const int size = total - 10;
    // The length is given because the literal holds NUL bytes, where a plain char pointer would
    // stop.
    QByteArray t("ID3\x03\x00\x00", 6);
    t += char((size >> 21) & 0x7f);
    t += char((size >> 14) & 0x7f);
    t += char((size >> 7) & 0x7f);
    t += char(size & 0x7f);
    return t + QByteArray(size, '\0');
}

void append(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper, and the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// Files every test here reads; made once per run.
struct Media {
    QString dir;
    QString wav;      // 10.5 s, 44.1 kHz stereo
    QString mp3;      // ID3v2 tagged, 10.5 s CBR 128
    QString plainMp3; // untagged copy
    QString ogg, flac, wv, mp4, wma, mkv, ts;
    // True only when every step of the chain in media() succeeded. Each test that uses the files
    // asserts it first.
    bool ok = false;
};

const Media &media()
{
    // A function-local static, built once on first use and shared by every test in the run. The &&
    // chain stops at the first tool that fails, leaving ok false and the later files unmade.
    static const Media m = [] {
        Media m;
        m.dir = test::freshDir("media");
        m.wav = m.dir + "/tone.wav";
        m.mp3 = m.dir + "/tagged.mp3";
        m.plainMp3 = m.dir + "/plain.mp3";
        m.ogg = m.dir + "/tone.ogg";
        m.flac = m.dir + "/tone.flac";
        m.wv = m.dir + "/tone.wv";
        m.mp4 = m.dir + "/tone.mp4";
        m.wma = m.dir + "/tone.wma";
        m.mkv = m.dir + "/clip.mkv";
        m.ts = m.dir + "/clip.ts";
        const QString ff = QStringLiteral("ffmpeg");
        const QStringList quiet{"-v", "error", "-y"};
        // 3.5 s of MPEG-2 test pattern with MP2 sound, muxed once into Matroska and once into a
        // transport stream.
        const QStringList video{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3.5", "-f", "lavfi",
                                "-i", "sine=duration=3.5", "-c:v", "mpeg2video", "-b:v", "400k", "-c:a", "mp2"};
        m.ok = test::makeTone(m.wav, 10.5, 440) && test::runTool("lame", {"--quiet", "-b", "128", m.wav, m.plainMp3}) &&
               QFile::copy(m.plainMp3, m.mp3) &&
               tagMp3(m.mp3, {QString::fromUtf8("TIT2=Déjà vu ♪"), "TPE1=Mp3 Artist", "TALB=Mp3 Album", "TRCK=3",
                              "TDRC=2001", "TCON=Rock"}) &&
               test::makeTone(m.ogg, 10.5, 440) &&
               test::runTool("vorbiscomment", {"-w", m.ogg, "-t", "TITLE=Ogg Title", "-t", "ARTIST=Ogg Artist", "-t",
                                               "ALBUM=Ogg Album", "-t", "TRACKNUMBER=6", "-t", "DATE=2006", "-t",
                                               "GENRE=Ambient"}) &&
               test::makeTone(m.flac, 10.5, 440) &&
               test::runTool("metaflac", {"--set-tag=TITLE=Flac Title", "--set-tag=ARTIST=Flac Artist",
                                          "--set-tag=ALBUM=Flac Album", "--set-tag=TRACKNUMBER=7",
                                          "--set-tag=DATE=2007", "--set-tag=GENRE=Folk", m.flac}) &&
               test::runTool("wavpack", {"-q", "-y", m.wav, "-o", m.wv, "-w", "Title=Wv Title", "-w",
                                         "Artist=Wv Artist", "-w", "Album=Wv Album", "-w", "Track=5", "-w",
                                         "Year=2005", "-w", "Genre=Blues"}) &&
               test::runTool(ff, quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=5.5", "-c:a",
                                                     "aac", "-b:a", "128k", "-metadata", "title=Aac Title",
                                                     "-metadata", "artist=Aac Artist", "-metadata",
                                                     "album=Aac Album", "-metadata", "track=4", "-metadata",
                                                     "date=2004", "-metadata", "genre=Jazz", m.mp4}) &&
               test::runTool(ff, quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=5.5", "-c:a",
                                                     "wmav2", m.wma}) &&
               test::runTool(kPython, {"-c", R"(import sys
from mutagen.asf import ASF
f = ASF(sys.argv[1])
for k, v in [('Title', 'Wma Title'), ('Author', 'Wma Artist'), ('WM/AlbumTitle', 'Wma Album'),
             ('WM/TrackNumber', '8'), ('WM/Year', '2008'), ('WM/Genre', 'Swing')]:
    f[k] = [v]
f.save()
)",
                                       m.wma}) &&
               test::runTool(ff, quiet + video + QStringList{m.mkv}) &&
               test::runTool(ff, quiet + video + QStringList{m.ts});
        if (m.ok) {
            // A free box at the end makes size ÷ (125 × 5 s) odd: the rate must stay odd.
            if (QFileInfo(m.mp4).size() / 625 % 2 == 0) {
                // An MP4 box is a 4-byte big-endian size, here 700, followed by a 4-byte type. The
                // rest of this one is zeros.
                QByteArray box(700, '\0');
                qToBigEndian<quint32>(700, box.data());
                box.replace(4, 4, "free");
                append(m.mp4, box);
            }
            // Bytes past the data make the WMA quotient odd too: its rate must come out even.
            if (QFileInfo(m.wma).size() / 625 % 2 == 0)
                append(m.wma, QByteArray(700, '\0'));
        }
        return m;
    }();
    return m;
}

// The twelve texts an entry shows, numbered 1.
QStringList shown(const std::optional<TrackInfo> &info)
{
    // Number 1 fills the entry's second text. A missing entry becomes a single text, so a
    // comparison fails with something readable.
    return info ? entryFields(*info, 1) : QStringList{"(no entry)"};
}

QStringList row(const QString &title, const QString &artist, const QString &album, const QString &track,
                const QString &year, const QString &duration, const QString &genre, const QString &bitrate,
                const QString &path)
{
    // An entry's texts in order: title 0, number 1, artist 2, album 3, track 4, year 5, duration
    // 6, genre 7, rate 8, file name 9, path 10, extension 11.
    return {title, "1", artist, album, track, year, duration, genre, bitrate, QFileInfo(path).fileName(), path,
            extensionText(path)};
}

QString kbps(qint64 rate)
{
    return QString::number(rate) + " kbps";
}

// What mediainfo's own command line says of a stream: "BitRate|Duration".
std::pair<qint64, qint64> mediaInfoFigures(const QString &path, const char *kind)
{
    // The template gives bits per second and milliseconds. Both are divided by 1000 and truncated,
    // so "401234|3500" becomes 401 kbps and 3 s. Output without exactly two parts gives -1, which
    // the callers' checks for a positive rate reject.
    const QStringList parts =
        output("mediainfo", {QString("--Inform=%1;%BitRate%|%Duration%").arg(kind), path}).split('|');
    if (parts.size() != 2)
        return {-1, -1};
    return {qint64(parts[0].toDouble() / 1000), qint64(parts[1].toDouble() / 1000)};
}

// RIFF header, a PCM format chunk of `formatSize` bytes (zeros past the first
// 16), and the header of a data chunk.
QByteArray wavHeader(quint32 riffSize, quint32 formatSize, quint32 byteRate, quint16 blockAlign, quint32 dataSize)
{
    // The format payload holds format tag 1, 2 channels, 44100 Hz, the byte rate, the block
    // alignment and 16 bits. With a 16-byte format chunk the header is 12 + 8 + 16 + 8 = 44 bytes.
    // No samples follow, so any length comes from the header's sizes alone.
    QByteArray format(int(formatSize), '\0');
    char *f = format.data();
    qToLittleEndian<quint16>(1, f);
    qToLittleEndian<quint16>(2, f + 2);
    qToLittleEndian<quint32>(44100, f + 4);
    qToLittleEndian<quint32>(byteRate, f + 8);
    qToLittleEndian<quint16>(blockAlign, f + 12);
    qToLittleEndian<quint16>(16, f + 14);
    // One 4-byte scratch buffer carries each size in turn. Each + copies its bytes into the result
    // before the buffer is overwritten.
    QByteArray le(4, '\0');
    QByteArray h = "RIFF";
    qToLittleEndian<quint32>(riffSize, le.data());
    h += le + "WAVEfmt ";
    qToLittleEndian<quint32>(formatSize, le.data());
    h += le + format + "data";
    qToLittleEndian<quint32>(dataSize, le.data());
    return h + le;
}

// The video list comes first, the audio list second. .wav and .cda are in neither, yet WAV files
// are still read by their header and .cda files by their track record.
const ExtensionLists kDefaultLists{"*.avi; *.mkv", "*.mp3; *.flac"};

} // namespace

TEST(TrackInfoReader, ReadsTagsLengthAndRateOfEachFormat)
{
    const Media &m = media();
    ASSERT_TRUE(m.ok);
    // The exact Ogg length comes from mutagen, because the Ogg rate is checked against size ÷
    // length below.
    const double oggLength = mutagenLength(m.ogg);
    ASSERT_GT(oggLength, 10.4);
    const qint64 plainMp3Size = QFileInfo(m.plainMp3).size();
    // MediaInfo's stream size counts only the FLAC frames, in bytes. The expected rate divides it
    // by the 10 whole seconds shown, not by 10.5.
    const qint64 flacFrames = output("mediainfo", {"--Inform=Audio;%StreamSize%", m.flac}).toLongLong();
    ASSERT_GT(flacFrames, 0);
    const qint64 mp4Size = QFileInfo(m.mp4).size();
    ASSERT_EQ(mp4Size / 625 % 2, 1) << "fixture: the AAC quotient should be odd";
    const qint64 wmaSize = QFileInfo(m.wma).size();
    ASSERT_EQ(wmaSize / 625 % 2, 1) << "fixture: the WMA quotient should be odd";
    // The video stream's rate and length as MediaInfo gives them, in kbps and whole seconds.
    const auto [tsRate, tsSeconds] = mediaInfoFigures(m.ts, "Video");
    const auto [mkvRate, mkvSeconds] = mediaInfoFigures(m.mkv, "Video");
    ASSERT_GT(tsRate, 0);
    ASSERT_GT(mkvRate, 0);

    struct Row {
        QString path;
        QStringList expected;
    };
    // Rates use whole seconds: 10 for the 10.5 s files and 5 for the 5.5 s ones, so a byte count
    // is divided by 1250 or by 625. The MP3 and WMA quotients are rounded down to even (& ~1), and
    // the MP4 one is kept as it is. WAV's 1411 is 176400 bytes a second × 8 ÷ 1000, rounded down.
    const Row rows[] = {
        // The rates of MP3 and FLAC leave the tags out: the untagged copy's size,
        // the size of the FLAC frames as MediaInfo counts them.
        {m.mp3, row(QString::fromUtf8("Déjà vu ♪"), "Mp3 Artist", "Mp3 Album", "3", "2001", "00:10", "Rock",
                    kbps((plainMp3Size / 1250) & ~1), m.mp3)},
        {m.flac, row("Flac Title", "Flac Artist", "Flac Album", "7", "2007", "00:10", "Folk",
                     kbps(flacFrames * 8 / 10 / 1000), m.flac)},
        {m.wma, row("Wma Title", "Wma Artist", "Wma Album", "8", "2008", "00:05", "Swing",
                    kbps((wmaSize / 625) & ~1), m.wma)},
        {m.mp4, row("Aac Title", "Aac Artist", "Aac Album", "4", "2004", "00:05", "Jazz", kbps(mp4Size / 625), m.mp4)},
        // WAV carries no tags the player reads: its name, "-" elsewhere.
        {m.wav, row("tone.wav", "-", "-", "-", "-", "00:10", "-", "1411 kbps", m.wav)},
        // Videos are measured by MediaInfo's video stream.
        {m.ts, row("clip.ts", "-", "-", "-", "-", QString("00:0%1").arg(tsSeconds), "-", kbps(tsRate), m.ts)},
        {m.mkv, row("clip.mkv", "-", "-", "-", "-", QString("00:0%1").arg(mkvSeconds), "-", kbps(mkvRate), m.mkv)},
    };
    TrackInfoReader reader({kLongVideoList, kLongAudioList});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_EQ(texts(shown(reader.read(r.path))), texts(r.expected));
    }

    // Readers whose rate is their own measure: tags exact, rate near size ÷ length.
    const auto ogg = reader.read(m.ogg);
    ASSERT_TRUE(ogg);
    EXPECT_EQ(texts(shown(ogg).mid(0, 8)),
              texts(row("Ogg Title", "Ogg Artist", "Ogg Album", "6", "2006", "00:10", "Ambient", "", m.ogg).mid(0, 8)));
    // Bytes from the first audio page on, over mutagen's exact length, so the comment pages do not
    // count; the result must be within 1 kbps.
    EXPECT_NEAR(ogg->bitrateKbps, (QFileInfo(m.ogg).size() - test::oggAudioStart(m.ogg)) / (125 * oggLength), 1.0);
    const auto wv = reader.read(m.wv);
    ASSERT_TRUE(wv);
    EXPECT_EQ(texts(shown(wv).mid(0, 8)),
              texts(row("Wv Title", "Wv Artist", "Wv Album", "5", "2005", "00:10", "Blues", "", m.wv).mid(0, 8)));
    // The whole WavPack file over its 10.5 s, with no tag bytes taken off.
    EXPECT_NEAR(wv->bitrateKbps, QFileInfo(m.wv).size() * 8 / 10.5 / 1000, 1.0);
    EXPECT_EQ(texts(wv->ext), texts("wv"));
}

TEST(TrackInfoReader, WavLengthFromTheHeader)
{
    struct Row {
        const char *name;
        QByteArray header;
        QString duration, bitrate;
    };
    // Each file holds only a header. Its data size of 1764000 bytes at 176400 a second gives 10 s.
    // A block alignment of 0, one that does not divide the data size, or a byte rate of 0 leaves
    // no length. The file cut at 30 bytes ends inside the byte rate field, which starts at byte
    // 28, so it has neither length nor rate.
    const Row rows[] = {
        {"canonical 44-byte header", wavHeader(1764036, 16, 176400, 4, 1764000), "00:10", "1411 kbps"},
        {"block align 0", wavHeader(1764036, 16, 176400, 0, 1764000), "-", "1411 kbps"},
        {"data size not whole blocks", wavHeader(1764036, 16, 176400, 4, 1764001), "-", "1411 kbps"},
        {"no byte rate", wavHeader(1764036, 16, 0, 4, 1764000), "-", "0 kbps"},
        // The data chunk decides, not a RIFF size that cannot be right.
        {"RIFF size shorter than the header", wavHeader(20, 16, 176400, 4, 1764000), "00:10", "1411 kbps"},
        {"18-byte format chunk", wavHeader(1764038, 18, 176400, 4, 1764000), "00:10", "1411 kbps"},
        {"cut off inside the header", wavHeader(1764036, 16, 176400, 4, 1764000).left(30), "-", "0 kbps"},
    };
    const QString dir = test::freshDir("wav");
    TrackInfoReader reader(kDefaultLists);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The file name is the row name, so the expected title is that name plus ".wav".
        const QString path = dir + "/" + r.name + ".wav";
        test::writeAll(path, r.header);
        EXPECT_EQ(texts(shown(reader.read(path))),
                  texts(row(r.name + QString(".wav"), "-", "-", "-", "-", r.duration, "-", r.bitrate, path)));
    }
}

TEST(TrackInfoReader, WavWithAChunkBeforeTheDataShowsItsLength)
{
    // FFmpeg (like many editors) puts a LIST chunk between the format and the data.
    const QString path = test::freshDir("wav-list") + "/list.wav";
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=10.5:sample_rate=44100",
                                         "-ac", "2", "-c:a", "pcm_s16le", path}));
    // Byte 36 follows the 12-byte RIFF header and the 24-byte format chunk, which is where a
    // 44-byte header would have its data chunk.
    ASSERT_EQ(test::readAll(path).mid(36, 4), "LIST");
    EXPECT_EQ(texts(shown(TrackInfoReader(kDefaultLists).read(path))),
              texts(row("list.wav", "-", "-", "-", "-", "00:10", "-", "1411 kbps", path)));
}

// RIFF (or RF64) of the given chunks, each "name" + payload.
QByteArray riff(const QByteArray &kind, const QList<std::pair<QByteArray, QByteArray>> &chunks)
{
    // Each chunk's size field holds its payload's own size, and an odd payload gets one pad byte
    // after it. RF64 puts 0xFFFFFFFF in place of the outer size.
    QByteArray body = "WAVE";
    for (const auto &[name, payload] : chunks) {
        QByteArray size(4, '\0');
        qToLittleEndian<quint32>(quint32(payload.size()), size.data());
        body += name + size + payload;
        if (payload.size() % 2)
            body += '\0';
    }
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(kind == "RF64" ? 0xFFFFFFFFu : quint32(body.size()), size.data());
    return kind + size + body;
}

TEST(TrackInfoReader, WavChunksInAnyOrderAndRf64Sizes)
{
    // Bytes 20 to 35 of a canonical header are the 16-byte format payload alone.
    const QByteArray format = wavHeader(0, 16, 176400, 4, 0).mid(20, 16);
    const QByteArray data(176400 * 2, '\0'); // two seconds
    QByteArray ds64(28, '\0');
    const quint64 claimed = 176400ull * 10000; // far past 4 GiB, as only ds64 can say
    // The first 8 bytes of ds64 hold the RIFF size and the next 8 the data size. At 176400 bytes a
    // second the claimed data makes 10000 s.
    qToLittleEndian<quint64>(claimed + 100, ds64.data());
    qToLittleEndian<quint64>(claimed, ds64.data() + 8);
    QByteArray rf64 = riff("RF64", {{"ds64", ds64}, {"fmt ", format}, {"data", {}}});
    // The last 4 bytes are the size of the empty data chunk, set to 0xFFFFFFFF as well, so only
    // ds64 gives the length.
    qToLittleEndian<quint32>(0xFFFFFFFFu, rf64.data() + rf64.size() - 4);

    struct Row {
        const char *name;
        QByteArray bytes;
        qint64 seconds;
    };
    // The 603-byte bext payload is odd, so its pad byte has to be skipped to reach the format
    // chunk.
    const Row rows[] = {
        {"junk first", riff("RIFF", {{"JUNK", QByteArray(28, '\0')}, {"fmt ", format}, {"data", data}}), 2},
        {"bext first", riff("RIFF", {{"bext", QByteArray(603, 'b')}, {"fmt ", format}, {"data", data}}), 2},
        {"rf64", rf64, 10000},
    };
    const QString dir = test::freshDir("wav-chunks");
    TrackInfoReader reader(kDefaultLists);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir + "/" + r.name + ".wav";
        test::writeAll(path, r.bytes);
        const auto info = reader.read(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->durationSeconds, r.seconds);
        EXPECT_EQ(info->bitrateKbps, 1411);
    }

    // A size past 2^63 bytes at one byte a second is no length at all.
    qToLittleEndian<quint64>(~0ull, ds64.data() + 8);
    // wavHeader(0, 16, 1, 1, 0) gives a byte rate of 1 and a block alignment of 1, so the data
    // size would be the number of seconds.
    QByteArray huge = riff("RF64", {{"ds64", ds64}, {"fmt ", wavHeader(0, 16, 1, 1, 0).mid(20, 16)}, {"data", {}}});
    qToLittleEndian<quint32>(0xFFFFFFFFu, huge.data() + huge.size() - 4);
    test::writeAll(dir + "/huge.wav", huge);
    const auto hugeInfo = reader.read(dir + "/huge.wav");
    ASSERT_TRUE(hugeInfo);
    EXPECT_EQ(hugeInfo->durationSeconds, 0);

    // FFmpeg's own RF64 and reserved-space files agree.
    for (const char *mode : {"always", "auto"}) {
        SCOPED_TRACE(mode);
        const QString path = dir + "/ffmpeg-" + mode + ".wav";
        ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=10.5", "-ac", "2",
                                             "-c:a", "pcm_s16le", "-rf64", mode, path}));
        EXPECT_EQ(texts(shown(reader.read(path))),
                  texts(row(QFileInfo(path).fileName(), "-", "-", "-", "-", "00:10", "-", "1411 kbps", path)));
    }
}

TEST(TrackInfoReader, VbrMpegWithoutLengthHeaderCountsItsFrames)
{
    // Silence then noise: the first frames are far smaller than the average.
    const QString dir = test::freshDir("vbr");
    const QString wav = dir + "/mixed.wav", mp3 = dir + "/mixed.mp3";
    // 15 s of silence joined to 15 s of noise, 30 s in all. A length estimated from the first
    // frames' size would come out far too long.
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=15", "-f",
                                         "lavfi", "-i", "anoisesrc=d=15:r=44100:a=0.5", "-filter_complex",
                                         "[1]aformat=channel_layouts=stereo[n];[0][n]concat=n=2:v=0:a=1", wav}));
    ASSERT_TRUE(test::runTool("lame", {"--quiet", "-V", "2", "-t", wav, mp3})); // -t: no Xing header
    // There is no Xing header in the first 4 KiB, so the length cannot come from one.
    ASSERT_FALSE(test::readAll(mp3).left(4096).contains("Xing"));
    TrackInfoReader reader(kDefaultLists);
    const auto info = reader.read(mp3);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->durationSeconds, 30);
    EXPECT_NEAR(info->bitrateKbps, QFileInfo(mp3).size() / (125.0 * 30), 2.0);
}

// The rate is the audio's: tags and pictures add bytes, not bits per second.
TEST(TrackInfoReader, RateLeavesOutTagsAndPictures)
{
    const QString dir = test::freshDir("pictures");
    const QString wav = dir + "/tone.wav";
    ASSERT_TRUE(test::makeTone(wav, 30, 440));
    const QString picture = dir + "/cover.jpg";

    // MP3: a 300 KB cover in the ID3v2 tag.
    const QString mp3 = dir + "/cover.mp3";
    ASSERT_TRUE(test::runTool("lame", {"--quiet", "-b", "128", wav, mp3}));
    // 300 KiB of 'p' bytes. Only the picture's size matters, not whether it is a real JPEG.
    test::writeAll(picture, QByteArray(300 * 1024, 'p'));
    ASSERT_TRUE(test::runTool(kPython, {"-c", R"(import sys
from mutagen import id3
t = id3.ID3()
t.add(id3.APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=open(sys.argv[2], 'rb').read()))
t.save(sys.argv[1])
)", mp3, picture}));
    TrackInfoReader reader(kDefaultLists);
    const auto mpeg = reader.read(mp3);
    ASSERT_TRUE(mpeg);
    EXPECT_EQ(mpeg->durationSeconds, 30);
    // At 128 kbps, 30 s of audio is about 480 KB. Counting the 300 KiB picture would add about 82
    // kbps (307200 × 8 ÷ 1000 ÷ 30).
    EXPECT_EQ(mpeg->bitrateKbps, 128);

    // FLAC and Ogg: an 8 MB picture; the rate stays what the bare file shows.
    test::writeAll(picture, QByteArray(8 * 1024 * 1024, 'p'));
    const QString flac = dir + "/cover.flac", ogg = dir + "/cover.ogg";
    ASSERT_TRUE(test::makeTone(flac, 30, 440));
    ASSERT_TRUE(test::makeTone(ogg, 30, 440));
    // The rates of the files before any picture, for comparing afterwards.
    const auto bareFlac = reader.read(flac);
    const auto bareOgg = reader.read(ogg);
    ASSERT_TRUE(bareFlac && bareOgg);
    ASSERT_TRUE(test::runTool("metaflac", {"--import-picture-from=3|image/jpeg||1x1x24|" + picture, flac}));
    // The Ogg picture goes in as a base64 metadata_block_picture comment, so it sits in the
    // comment header pages.
    ASSERT_TRUE(test::runTool(kPython, {"-c", R"(import sys, base64
from mutagen.oggvorbis import OggVorbis
from mutagen.flac import Picture
p = Picture()
p.type = 3
p.mime = 'image/jpeg'
p.data = open(sys.argv[2], 'rb').read()
f = OggVorbis(sys.argv[1])
f['metadata_block_picture'] = [base64.b64encode(p.write()).decode('ascii')]
f.save()
)", ogg, picture}));
    // Both files really grew past the picture's size, so the equal rates below cannot come from a
    // picture that was never written.
    ASSERT_GT(QFileInfo(flac).size(), 8 * 1024 * 1024);
    ASSERT_GT(QFileInfo(ogg).size(), 8 * 1024 * 1024);
    const auto coveredFlac = reader.read(flac);
    const auto coveredOgg = reader.read(ogg);
    ASSERT_TRUE(coveredFlac && coveredOgg);
    EXPECT_EQ(coveredFlac->bitrateKbps, bareFlac->bitrateKbps);
    EXPECT_NEAR(coveredOgg->bitrateKbps, bareOgg->bitrateKbps, 1);
    // MediaInfo measures the FLAC stream alone the same way.
    const auto [flacRate, flacMs] = mediaInfoFigures(flac, "Audio");
    EXPECT_NEAR(coveredFlac->bitrateKbps, flacRate, 2);
    // Far below the roughly 2237 kbps a counted picture would add.
    EXPECT_LT(coveredOgg->bitrateKbps, 200);
}

TEST(TrackInfoReader, FlacReaderLooksAtTheMarkerFirst)
{
    const QString dir = test::freshDir("not-flac");
    const QString fake = dir + "/huge.flac";
    test::writeAll(fake, "RIFF not flac at all");
    {
        QFile f(fake);
        // resize() to 2 GiB makes a sparse file. Reading it through would cost gigabytes, so less
        // than 1 MiB read (1 << 20) shows the reader stopped at the missing marker.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(2ll << 30)); // sparse: nothing is written
    }
    TrackInfoReader reader(kDefaultLists);
    const qint64 before = test::bytesReadByProcess();
    ASSERT_GE(before, 0);
    const auto info = reader.read(fake);
    EXPECT_LT(test::bytesReadByProcess() - before, 1 << 20);
    ASSERT_TRUE(info);
    // A file that fails the marker check still gets an entry, but with no title (not even its file
    // name), no length and 0 kbps.
    EXPECT_EQ(texts(shown(info)), texts(row("", "", "", "", "", "-", "", "0 kbps", fake)));

    // A leading ID3v2 tag is no reason to give up on a real one's length.
    const Media &m = media();
    ASSERT_TRUE(m.ok);
    const QString tagged = dir + "/id3.flac";
    // The 1000-byte ID3v2 tag sits before the FLAC marker. The reader must look past it and still
    // find the 10 s length.
    test::writeAll(tagged, paddingTag(1000) + test::readAll(m.flac));
    const auto real = reader.read(tagged);
    ASSERT_TRUE(real);
    EXPECT_EQ(real->durationSeconds, 10);
}

TEST(TrackInfoReader, OlderId3TagFillsWhatTheNewerLeavesOut)
{
    const Media &m = media();
    ASSERT_TRUE(m.ok);
    const QString dir = test::freshDir("id3v1");
    const QString both = dir + "/both.mp3", onlyV1 = dir + "/v1.mp3";
    ASSERT_TRUE(QFile::copy(m.plainMp3, both) && QFile::copy(m.plainMp3, onlyV1));
    // Only title and artist go into the ID3v2 tag. Album, track, year and genre have to come from
    // the 128-byte ID3v1 tag appended after the audio.
    ASSERT_TRUE(tagMp3(both, {"TIT2=New Title", "TPE1=New Artist"}));
    for (const QString &p : {both, onlyV1})
        append(p, id3v1("Old Title", "Old Artist", "Old Album", "1999", 9, 17));

    TrackInfoReader reader(kDefaultLists);
    const QStringList a = shown(reader.read(both));
    // Picks title, artist, album, track, year and genre. Genre number 17 in the ID3v1 tag is shown
    // as "Rock".
    EXPECT_EQ(texts((QStringList{a[0], a[2], a[3], a[4], a[5], a[7]})),
              texts((QStringList{"New Title", "New Artist", "Old Album", "9", "1999", "Rock"})));
    const QStringList b = shown(reader.read(onlyV1));
    EXPECT_EQ(texts((QStringList{b[0], b[2], b[3], b[4], b[5], b[7]})),
              texts((QStringList{"Old Title", "Old Artist", "Old Album", "9", "1999", "Rock"})));
    // The appended 128 bytes do not change the 10 s length.
    EXPECT_EQ(texts(b[6]), texts("00:10"));
}

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// An APE tag of text items; with a header in front when asked.
QByteArray apeTag(const QList<QPair<QByteArray, QByteArray>> &items, bool withHeader)
{
    // Each item is the value size, flags 0, the key, a NUL, then the value. A value holding NULs,
    // like "A\0B" below, is shown as several values.
    QByteArray body;
    for (const auto &[key, value] : items)
        body += le32(quint32(value.size())) + le32(0) + key + '\0' + value;
    const auto frame = [&](quint32 flags) {
        // Header and footer are the same 32 bytes: "APETAGEX" (8), then version 2000, size, item
        // count and flags (4 each), then 8 zero bytes. The size counts the items and one 32-byte
        // frame, not the header.
        return "APETAGEX" + le32(2000) + le32(quint32(body.size() + 32)) + le32(quint32(items.size())) + le32(flags) +
               QByteArray(8, '\0');
    };
    const quint32 hasHeader = withHeader ? 0x80000000u : 0;
    // The top flag bit is set on both frames when a header is written. 0x20000000 is added on the
    // header's own copy only.
    return (withHeader ? frame(hasHeader | 0x20000000u) : QByteArray()) + body + frame(hasHeader);
}

// An ID3v2.2 tag of latin-1 text frames.
QByteArray id3v22(const QList<QPair<QByteArray, QByteArray>> &frames)
{
    QByteArray content;
    for (const auto &[id, text] : frames) {
        const int n = int(text.size()) + 1;
        // A three-letter id, a 3-byte big-endian size, then encoding byte 0 and the text. The size
        // counts that byte, so "Old Title" gives 10.
        content += id + char(n >> 16) + char(n >> 8) + char(n) + '\0' + text;
    }
    const int size = int(content.size());
    // A version 2 header with flags 0 and the same 7-bits-a-byte size as paddingTag.
    return QByteArray("ID3\x02\x00\x00", 6) + char((size >> 21) & 0x7f) + char((size >> 14) & 0x7f) +
           char((size >> 7) & 0x7f) + char(size & 0x7f) + content;
}

// The six tag fields of an entry: title, artist, album, track, year, genre.
QStringList tagFields(const std::optional<TrackInfo> &info)
{
    const QStringList a = shown(info);
    // Indices 0, 2, 3, 4, 5 and 7 of an entry. The one-text list of a missing entry is passed
    // whole, so a mismatch shows it.
    return a.size() < 8 ? a : QStringList{a[0], a[2], a[3], a[4], a[5], a[7]};
}

} // namespace

// Old rippers wrote ID3v2.2 and loudness taggers add an APE tag at the end;
// many files carry nothing else. Where several tags exist, ID3v2 gives what it
// has, the APE tag fills what it lacks, ID3v1 comes last. The APE tag, like
// the others, is no part of the rate.
TEST(TrackInfoReader, Mp3TagsOfOlderAndLoudnessTaggers)
{
    const Media &m = media();
    ASSERT_TRUE(m.ok);
    const QString dir = test::freshDir("mp3-more-tags");
    const QByteArray audio = test::readAll(m.plainMp3);
    // The untagged audio's rate. Every case below must give it, whatever tags are added.
    const QString bareRate = kbps((audio.size() / 1250) & ~1);

    // ID3v2.2 alone, with a numeric genre. Built by hand: mutagen reads 2.2 but writes only 2.3 and 2.4.
    const QString v22 = dir + "/v22.mp3";
    // TRK keeps its "4/9" form, and the numeric genre "(17)" is shown as Rock.
    test::writeAll(v22, id3v22({{"TT2", "Old Title"}, {"TP1", "Old Artist"}, {"TAL", "Old Album"}, {"TRK", "4/9"},
                                {"TYE", "1997"}, {"TCO", "(17)"}}) +
                            audio);

    // An APE tag alone, with its header and a 200 KB binary item, written by mutagen.
    const QString ape = dir + "/ape.mp3";
    ASSERT_TRUE(QFile::copy(m.plainMp3, ape));
    // Each value splits at '|' into several values. A call whose first item is Title= also gets a
    // 200000-byte binary cover item, so ape.mp3 has one and all.mp3 does not.
    const QString writeApe = QStringLiteral(R"(import sys
from mutagen.apev2 import APEv2, APEValue, BINARY
a = APEv2()
for spec in sys.argv[2:]:
    key, value = spec.split('=', 1)
    a[key] = value.split('|')
if len(sys.argv) > 2 and sys.argv[2].startswith('Title='):
    a['Cover Art (Front)'] = APEValue(b'front.jpg\x00' + b'\xff' * 200000, BINARY)
a.save(sys.argv[1])
)");
    ASSERT_TRUE(test::runTool(kPython, {"-c", writeApe, ape, QString::fromUtf8("Title=Ape Tïtle"), "Artist=Ann|Bo",
                                        "Album=Ape Album", "Track=5", "Year=2003", "Genre=Ska"}));

    // All three: ID3v2 with title and artist, APE with album and track, ID3v1
    // with everything after it.
    const QString all = dir + "/all.mp3";
    ASSERT_TRUE(QFile::copy(m.plainMp3, all));
    ASSERT_TRUE(tagMp3(all, {"TIT2=V2 Title", "TPE1=V2 Artist"}));
    ASSERT_TRUE(test::runTool(kPython, {"-c", writeApe, all, "Album=Ape Album", "Track=5"}));
    // The ID3v1 tag goes last, after the APE tag, so the file holds ID3v2, audio, APE and ID3v1 in
    // that order. Year and genre come from ID3v1, the only tag that holds them.
    append(all, id3v1("V1 Title", "V1 Artist", "V1 Album", "1999", 9, 17));

    // By hand: an APE tag without header, keys in any letter case, before an ID3v1 tag.
    const QString hand = dir + "/hand.mp3";
    // Without a header the APE tag is found from its footer, just before the 128-byte ID3v1 tag.
    // ID3v1 supplies only the album: its track 0 and genre 255 give empty fields, and the year
    // comes from the APE tag.
    test::writeAll(hand, audio +
                             apeTag({{"TITLE", "Hand"}, {"artist", QByteArray("A\0B", 3)}, {"Year", "2011"}}, false) +
                             id3v1("", "", "V1 Album", "", 0, 255));

    const struct {
        QString path;
        QStringList fields;
    } cases[] = {
        {v22, {"Old Title", "Old Artist", "Old Album", "4/9", "1997", "Rock"}},
        {ape, {QString::fromUtf8("Ape Tïtle"), "Ann; Bo", "Ape Album", "5", "2003", "Ska"}},
        {all, {"V2 Title", "V2 Artist", "Ape Album", "5", "1999", "Rock"}},
        {hand, {"Hand", "A; B", "V1 Album", "", "2011", ""}},
    };
    TrackInfoReader reader(kDefaultLists);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto info = reader.read(c.path);
        ASSERT_TRUE(info);
        EXPECT_EQ(texts(tagFields(info)), texts(c.fields));
        // Length and rate stay those of the bare audio, whatever tags sit around it.
        EXPECT_EQ(texts(shown(info)[int(Field::Duration)]), texts("00:10"));
        EXPECT_EQ(texts(shown(info)[int(Field::Bitrate)]), texts(bareRate));
        // The scanning rules read the same title.
        EXPECT_EQ(reader.readWithTagReader(c.path, ReadRules::Scanning).info->title, c.fields[0]);
    }
    // mutagen reads the same APE items.
    EXPECT_EQ(output(kPython, {"-c", "import sys\nfrom mutagen.apev2 import APEv2\na = APEv2(sys.argv[1])\n"
                                     "print('; '.join(a['Artist']), str(a['Title']), sep='\\n')",
                               ape}),
              QString::fromUtf8("Ann; Bo\nApe Tïtle"));
}

TEST(TrackInfoReader, MpegRateRules)
{
    const Media &m = media();
    ASSERT_TRUE(m.ok);
    const QString dir = test::freshDir("rate");
    // Bytes after the frames set the audio's size: size ÷ (125 × 10 s) is odd.
    // The leading tag is no part of it.
    const QByteArray audio = test::readAll(m.plainMp3);
    // Picks an odd quotient above (audio + 200) ÷ 1250, then sets the size to that quotient × 1250
    // plus 600, so size ÷ 1250 gives the quotient back exactly. For example, 168300 audio bytes
    // give 134 + 1 = 135, a size of 169350 and 1050 zero bytes after the frames.
    int quotient = int((audio.size() + 200) / 1250) + 1;
    quotient |= 1;
    const qint64 size = qint64(quotient) * 1250 + 600;
    const QString padded = dir + "/padded.mp3";
    // The 3000-byte tag is in front and outside size, so the file is size + 3000 bytes.
    test::writeAll(padded, paddingTag(3000) + audio + QByteArray(size - audio.size(), '\0'));
    ASSERT_EQ(QFileInfo(padded).size(), size + 3000);
    const double length = mutagenLength(padded);
    ASSERT_NEAR(length, 10.5, 0.05);

    TrackInfoReader reader(kDefaultLists);
    // Adding: whole seconds, then down to an even rate.
    const auto added = reader.read(padded);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->durationSeconds, 10);
    // 10 whole seconds make size ÷ 1250 the odd quotient, which is brought down to the even number
    // below it.
    EXPECT_EQ(added->bitrateKbps, quotient - 1);
    // Scanning: the nearest rate over the exact length.
    const auto scanned = reader.readWithTagReader(padded, ReadRules::Scanning);
    ASSERT_TRUE(scanned.matched && scanned.info);
    // size ÷ (125 × 10.5 s), rounded: with a size of 169350 and a length of 10.5 that is 129.
    EXPECT_EQ(scanned.info->bitrateKbps, qRound(double(size) / (125.0 * length)));
    EXPECT_EQ(scanned.info->durationSeconds, 10);

    // Half a second has no whole second to divide by.
    const QString shortWav = dir + "/short.wav", shortMp3 = dir + "/short.mp3";
    ASSERT_TRUE(test::makeTone(shortWav, 0.5, 440));
    ASSERT_TRUE(test::runTool("lame", {"--quiet", "-b", "128", shortWav, shortMp3}));
    const QStringList s = shown(reader.read(shortMp3));
    // 0.5 s is 0 whole seconds, so no length is shown and the rate is 0.
    EXPECT_EQ(texts(s[int(Field::Duration)]), texts("-"));
    EXPECT_EQ(texts(s[int(Field::Bitrate)]), texts("0 kbps"));
}

TEST(TrackInfoReader, DispatchByTheFileNamesOwnExtension)
{
    const Media &m = media();
    ASSERT_TRUE(m.ok);
    const QString dir = test::freshDir("dispatch");
    const QString loud = dir + "/LOUD.MP3", clip = dir + "/CLIP.MKV", inDotted = dir + "/album.v2/song.mp3";
    const QString noExt = dir + "/music.mp3/file", unknown = dir + "/notes.txt", ts = dir + "/clip.ts";
    QDir().mkpath(dir + "/album.v2");
    QDir().mkpath(dir + "/music.mp3");
    ASSERT_TRUE(QFile::copy(m.mp3, loud) && QFile::copy(m.mkv, clip) && QFile::copy(m.mp3, inDotted) &&
                QFile::copy(m.mp3, noExt) && QFile::copy(m.ts, ts));
    test::writeAll(unknown, "words");

    TrackInfoReader reader(kDefaultLists);
    const auto a = reader.read(loud);
    ASSERT_TRUE(a);
    EXPECT_EQ(texts(a->title), texts(QString::fromUtf8("Déjà vu ♪")));
    // An upper-case extension still dispatches. ext is given in lower case, while the file name
    // keeps its case.
    EXPECT_EQ(texts(a->ext), texts("mp3"));
    EXPECT_EQ(texts(a->fileName), texts("LOUD.MP3"));
    const auto b = reader.read(clip);
    ASSERT_TRUE(b);
    // A video shows its file name as its title, with the case kept.
    EXPECT_EQ(texts(b->title), texts("CLIP.MKV"));
    EXPECT_GT(b->bitrateKbps, 0);
    const auto c = reader.read(inDotted);
    ASSERT_TRUE(c);
    EXPECT_EQ(texts(c->ext), texts("mp3"));
    EXPECT_EQ(texts(c->artist), texts("Mp3 Artist"));
    EXPECT_FALSE(reader.read(noExt)) << "a dot in a folder name is no extension";
    EXPECT_FALSE(reader.read(unknown));

    // The lists match whole extensions: "*.m2ts" is no "ts".
    EXPECT_FALSE(TrackInfoReader({"*.m2ts; *.mkv", "*.mp3"}).read(ts));
    EXPECT_TRUE(TrackInfoReader({"*.m2ts; *.ts", "*.mp3"}).read(ts));
    // "*.mkvx" does not match .mkv either.
    EXPECT_FALSE(TrackInfoReader({"*.mkvx", "*.mp3"}).read(clip));
}

TEST(TrackInfoReader, UnreadableFilesByBranch)
{
    const QString dir = test::freshDir("unreadable");
    // 5000 bytes of 0x11 in each file, from which no format reads anything.
    test::writeAll(dir + "/noise.mp3", QByteArray(5000, '\x11'));
    test::writeAll(dir + "/noise.mp4", QByteArray(5000, '\x11'));
    test::writeAll(dir + "/noise.mkv", QByteArray(5000, '\x11'));
    TrackInfoReader reader(kDefaultLists);
    // The MPEG reader's entry stands without tags or length...
    EXPECT_EQ(texts(shown(reader.read(dir + "/noise.mp3"))),
              texts(row("", "", "", "", "", "-", "", "0 kbps", dir + "/noise.mp3")));
    // ...while demuxed and measured files that cannot be opened add nothing.
    EXPECT_FALSE(reader.read(dir + "/noise.mp4"));
    EXPECT_FALSE(reader.read(dir + "/missing.aac"));
    EXPECT_FALSE(reader.read(dir + "/noise.mkv"));
    EXPECT_FALSE(reader.read(dir + "/missing.mkv"));
}

TEST(TrackInfoReader, CdTrackFiles)
{
    const QString path = test::freshDir("cda") + "/Track03.cda";
    // A 44-byte record: "RIFF", then "CDDAfmt " at byte 8, the 16-bit track number at byte 22 and
    // a 32-bit length in frames at byte 32.
    QByteArray bytes(44, '\0');
    memcpy(bytes.data(), "RIFF", 4);
    memcpy(bytes.data() + 8, "CDDAfmt ", 8);
    qToLittleEndian<quint16>(3, bytes.data() + 22);
    // At 75 frames a second, 15074 frames are 200 s plus 74 frames. The shown length drops the
    // part second, giving 03:20.
    qToLittleEndian<quint32>(75 * 200 + 74, bytes.data() + 32); // 3:20 and 74 frames
    test::writeAll(path, bytes);
    // Without "cda" in the lists the track record is read...
    EXPECT_EQ(texts(shown(TrackInfoReader(kDefaultLists).read(path))),
              texts(row("Track03.cda", "", "", "3", "-", "03:20", "-", "1411 kbps", path)));
    // ...with it, MediaInfo measures the file (and cannot).
    EXPECT_FALSE(TrackInfoReader({kLongVideoList, kLongAudioList}).read(path));
}

// ---------------------------------------------------------------------------
// Adding files to the displayed playlist

namespace {

struct Adder {
    // Members are built in the order written, so dir comes before options, and set and options
    // both come before adder, which takes them.
    QString dir = test::freshDir("adder");
    Options options{dir + "/options.ini", {}};
    PlaylistSet set;
    FileAdder adder{set, options};
    // Playlist 0 exists from the start for every test.
    Adder() { set.createPlaylist(); }

    QStringList column(Field f, int playlist = 0) const
    {
        QStringList out;
        for (int i = 0; i < set.entryCount(playlist); ++i)
            out << set.field(playlist, i, f);
        return out;
    }
    // Paths relative to the test's folder.
    QStringList paths(int playlist = 0) const
    {
        QStringList out;
        for (const QString &p : column(Field::Path, playlist))
            out << (p.startsWith(dir + "/") ? p.mid(dir.size() + 1) : p);
        return out;
    }
    // Small files that pass as MPEG audio: the reader gives them an entry.
    void touch(const QStringList &names)
    {
        for (const QString &n : names)
            test::writeAll(dir + "/" + n, QByteArray(2000, '\x11'));
    }
};

} // namespace

TEST(FileAdder, DuplicateOptionComparesExactPaths)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "option on" : "option off");
        Adder a;
        a.options.setFlag(opt::Playlist_DotAD, on);
        a.touch({"song.mp3", "Song.mp3"});
        // addFile returns how many entries it added: 1 for a file, and 0 for a repeat when the
        // option is on.
        EXPECT_EQ(a.adder.addFile(a.dir + "/song.mp3"), 1);
        EXPECT_EQ(a.adder.addFile(a.dir + "/song.mp3"), on ? 0 : 1);
        // Another file whose name differs only in letter case.
        EXPECT_EQ(a.adder.addFile(a.dir + "/Song.mp3"), 1);
        EXPECT_EQ(texts(a.paths()), texts(on ? QStringList({"song.mp3", "Song.mp3"})
                                : QStringList({"song.mp3", "song.mp3", "Song.mp3"})));
    }
}

TEST(FileAdder, PathsAreKeptInOneForm)
{
    // The same file named three ways is one path, as scans and playlist files write it.
    Adder a;
    a.options.setFlag(opt::Playlist_DotAD, true);
    a.touch({"song.mp3", "sub/x"});
    // sub/../, a doubled slash and ./ all come down to dir/song.mp3, so the second and third adds
    // are repeats.
    EXPECT_EQ(a.adder.addFile(a.dir + "/sub/../song.mp3"), 1);
    EXPECT_EQ(a.adder.addFile(a.dir + "//song.mp3"), 0);
    EXPECT_EQ(a.adder.addFile(a.dir + "/./song.mp3"), 0);
    EXPECT_EQ(texts(a.column(Field::Path)), texts(QStringList({a.dir + "/song.mp3"})));
}

TEST(FileAdder, AddToStartPutsLaterFilesFirstAndMovesThePlayingMark)
{
    Adder a;
    a.touch({"A.mp3", "B.mp3", "C.mp3"});
    a.adder.addFile(a.dir + "/A.mp3");
    a.set.setPlaying(0, 0);
    a.set.setAddToStart(true);
    // Each file added with add-to-start goes in at index 0, so the later file comes first.
    a.adder.addFile(a.dir + "/B.mp3");
    a.adder.addFile(a.dir + "/C.mp3");
    EXPECT_EQ(texts(a.paths()), texts(QStringList({"C.mp3", "B.mp3", "A.mp3"})));
    EXPECT_EQ(a.set.at(0).playingIndex, 2) << "A still plays";
}

TEST(FileAdder, ExpandsPlaylistFiles)
{
    Adder a;
    a.touch({"one.mp3", "sub/two.mp3", "sub/deeper/three.mp3", "four.mp3", "five.mp3"});
    // CRLF lines, #EXTINF lines, a missing file, backslash separators, a blank line and an
    // absolute path. 3 of the 4 files exist and are added in the list's order.
    const QByteArray m3u = "#EXTM3U\r\n"
                           "#EXTINF:10,Band - One\r\n"
                           "one.mp3\r\n"
                           "#EXTINF:-1,Missing\r\n"
                           "gone.mp3\r\n"
                           "sub\\deeper\\three.mp3\r\n"
                           "\r\n" +
                           (a.dir + "/sub/two.mp3").toUtf8() + "\r\n";
    test::writeAll(a.dir + "/list.m3u", m3u);
    // Keys are read in any letter case and taken in the order they appear, not by number, so file2
    // comes before File1. Paths are relative to the .pls file's own folder.
    test::writeAll(a.dir + "/lists/list.pls", "[PLAYLIST]\nfile2=../four.mp3\nTitle2=Four\nNumberOfEntries=3\n"
                                              "File1=../five.mp3\nFile3=../nowhere.mp3\nVersion=2\n");
    EXPECT_EQ(a.adder.addFile(a.dir + "/list.m3u"), 3);
    EXPECT_EQ(texts(a.paths()), texts(QStringList({"one.mp3", "sub/deeper/three.mp3", "sub/two.mp3"})));
    EXPECT_EQ(a.adder.addFile(a.dir + "/lists/list.pls"), 2);
    EXPECT_EQ(texts(a.paths().mid(3)), texts(QStringList({"four.mp3", "five.mp3"})));
    // The playlist files themselves are no entries.
    EXPECT_FALSE(a.column(Field::Ext).contains("m3u"));
}

TEST(FileAdder, NativePlaylistAddsTheFilesThatExist)
{
    Adder a;
    a.touch({"x.mp3", "z.mp3"});
    QByteArray tvl;
    for (const char *name : {"x.mp3", "y.mp3", "z.mp3"}) {
        const QString path = a.dir + "/" + name;
        // One entry is twelve CRLF-ended lines in the entry's field order, with nothing between
        // entries. y.mp3 does not exist, so 2 entries are added.
        const QStringList fields{name, "1", "Artist", "Album", "1", "2000", "00:01", "Genre", "128 kbps", name,
                                 path, "mp3"};
        tvl += fields.join("\r\n").toUtf8() + "\r\n";
    }
    test::writeAll(a.dir + "/saved.tvl", tvl);
    EXPECT_EQ(a.adder.addFile(a.dir + "/saved.tvl"), 2);
    EXPECT_EQ(texts(a.paths()), texts(QStringList({"x.mp3", "z.mp3"})));
    // The files are read again, not copied from the list.
    EXPECT_EQ(texts(a.column(Field::Artist)), texts(QStringList({"", ""})));
}

TEST(FileAdder, PlaylistsThatListThemselvesEnd)
{
    Adder a;
    a.touch({"a.mp3", "b.mp3", "c.mp3"});
    test::writeAll(a.dir + "/self.m3u", "a.mp3\nself.m3u\n");
    test::writeAll(a.dir + "/x.m3u", "b.mp3\ny.pls\n");
    test::writeAll(a.dir + "/y.pls", "[playlist]\nFile1=c.mp3\nFile2=x.m3u\n");
    // self.m3u lists itself, so it adds only a.mp3. x.m3u adds b, then y.pls adds c and lists
    // x.m3u again, which stops there. y.pls adds c, then x.m3u adds b and lists y.pls again, which
    // stops. Hence a, b, c, c, b.
    EXPECT_EQ(a.adder.addFile(a.dir + "/self.m3u"), 1);
    EXPECT_EQ(a.adder.addFile(a.dir + "/x.m3u"), 2);
    EXPECT_EQ(a.adder.addFile(a.dir + "/y.pls"), 2);
    EXPECT_EQ(texts(a.paths()), texts(QStringList({"a.mp3", "b.mp3", "c.mp3", "c.mp3", "b.mp3"})));
}

TEST(FileAdder, CueSheetAddsItsTracks)
{
    Adder a;
    ASSERT_TRUE(test::makeTone(a.dir + "/album.wav", 20.2, 440));
    const QString sheet = a.dir + "/album.cue";
    // INDEX times are minutes, seconds and frames at 75 a second, and INDEX 00 does not move a
    // track's start. Starts of 0, 5 and 12.4 s in a 20.2 s file give 5, 7.4 and 7.8 s, shown whole
    // as 00:05, 00:07 and 00:08.
    test::writeAll(sheet, "REM GENRE Art Rock\nREM DATE 1983\nPERFORMER \"The Band\"\nTITLE \"The Album\"\n"
                          "FILE \"album.wav\" WAVE\n"
                          "  TRACK 01 AUDIO\n    TITLE \"First\"\n    PERFORMER \"Singer\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 00 00:04:00\n    INDEX 01 00:05:00\n"
                          "  TRACK 03 AUDIO\n    TITLE \"Third\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:12:30\n");
    EXPECT_EQ(a.adder.addFile(sheet), 3);
    ASSERT_EQ(a.set.entryCount(0), 3);
    EXPECT_EQ(texts(a.column(Field::Title)), texts(QStringList({"First", "Second", "Third"})));
    // Track 2 has no PERFORMER of its own and shows track 1's, not the sheet's "The Band".
    EXPECT_EQ(texts(a.column(Field::Artist)), texts(QStringList({"Singer", "Singer", "Guest"})));
    EXPECT_EQ(texts(a.column(Field::Album)), texts(QStringList({"The Album", "The Album", "The Album"})));
    EXPECT_EQ(texts(a.column(Field::Track)), texts(QStringList({"01", "02", "03"})));
    EXPECT_EQ(texts(a.column(Field::Duration)), texts(QStringList({"00:05", "00:07", "00:08"})));
    EXPECT_EQ(texts(a.column(Field::Genre)), texts(QStringList({"Art Rock", "Art Rock", "Art Rock"})));
    EXPECT_EQ(texts(a.column(Field::Year)), texts(QStringList({"1983", "1983", "1983"})));
    EXPECT_EQ(texts(a.column(Field::Bitrate)), texts(QStringList({"-", "-", "-"})));
    // Every track's path is the sheet, while its file name is the audio file the sheet names.
    EXPECT_EQ(texts(a.column(Field::Path)), texts(QStringList({sheet, sheet, sheet})));
    EXPECT_EQ(texts(a.column(Field::Ext)), texts(QStringList({"cue", "cue", "cue"})));
    EXPECT_EQ(texts(a.column(Field::FileName)), texts(QStringList({"album.wav", "album.wav", "album.wav"})));
}

// "Normalize Cue Sheet" reaches the sheet's reading: the tracks of a sheet
// naming album.wav beside album.flac are timed by the flac.
TEST(FileAdder, CueSheetNamingAnotherExtensionIsNormalisedWhenTicked)
{
    for (const bool normalise : {false, true}) {
        SCOPED_TRACE(normalise);
        Adder a;
        a.options.setFlag(opt::System_NormCue, normalise);
        ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=20",
                                             a.dir + "/album.flac"}));
        const QString sheet = a.dir + "/album.cue";
        // album.wav does not exist; only the ticked option makes the reader use album.flac. Track
        // 2 then runs from 12 s to the end at 20 s, shown as 00:08.
        test::writeAll(sheet, "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 01 00:12:00\n");
        EXPECT_EQ(a.adder.addFile(sheet), 2);
        const char *file = normalise ? "album.flac" : "album.wav";
        EXPECT_EQ(texts(a.column(Field::FileName)), texts(QStringList({file, file})));
        EXPECT_EQ(a.column(Field::Duration).value(1), normalise ? "00:08" : "-"); // no length without the file
    }
}

TEST(FileAdder, CueSheetWithoutAFileAddsNothing)
{
    Adder a;
    const QString sheet = a.dir + "/nofile.cue";
    // No FILE line in any of them: a sheet with only header lines, one with a track, and an empty
    // one.
    for (const QByteArray &text : {QByteArray("PERFORMER \"The Band\"\nTITLE \"The Album\"\n"),
                                   QByteArray("TITLE \"x\"\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"),
                                   QByteArray()}) {
        SCOPED_TRACE(text.toStdString());
        test::writeAll(sheet, text);
        EXPECT_EQ(a.adder.addFile(sheet), 0);
        EXPECT_EQ(a.set.entryCount(0), 0);
    }
}

namespace {
// A message handler is a plain function pointer and cannot capture, so the count lives here.
int g_warnings = 0;
void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &)
{
    // Warnings, critical and fatal messages are counted; debug and info messages are not.
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++g_warnings;
}
} // namespace

TEST(FileAdder, PlaylistOfRandomBytesAddsNothingQuietly)
{
    Adder a;
    QByteArray noise(64 * 1024, '\0');
    // A fixed seed gives the same noise on every run. The 64 KiB are filled as 16384 32-bit words.
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    for (const char *name : {"noise.m3u", "noise.m3u8", "noise.pls"}) {
        SCOPED_TRACE(name);
        const QString list = a.dir + "/" + name;
        // The .pls reader wants its first line.
        test::writeAll(list, (QByteArray(name).endsWith("pls") ? "[playlist]\nFile1=" : "") + noise);
        g_warnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
        const int added = a.adder.addFile(list);
        // The previous handler is put back at once, so only this call's messages are counted.
        qInstallMessageHandler(previous);
        EXPECT_EQ(added, 0);
        EXPECT_EQ(g_warnings, 0);
    }
    EXPECT_EQ(a.set.entryCount(0), 0);
}

// A sheet over two files cannot say where one ends: its folder is scanned
// instead, and the sheet itself is no entry.
TEST(FileAdder, CueSheetOverSeveralFilesScansItsFolder)
{
    Adder a;
    a.touch({"side a.mp3", "side b.mp3", "sub/bonus.mp3"});
    const QString sheet = a.dir + "/album.cue";
    test::writeAll(sheet, "FILE \"side a.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                          "FILE \"side b.mp3\" MP3\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    // Two FILE lines make addFile return 0 and start a scan of the sheet's folder, which also
    // picks up sub/bonus.mp3.
    EXPECT_EQ(a.adder.addFile(sheet), 0); // the scan adds them, later
    // Waits up to 60 s for the scan to stop with entries in place.
    ASSERT_TRUE(test::waitFor([&] { return !a.adder.scanner().isRunning() && a.set.entryCount(0) > 0; }, 60000));
    EXPECT_EQ(texts(a.paths()), texts(QStringList({"side a.mp3", "side b.mp3", "sub/bonus.mp3"})));
}

TEST(FileAdder, CueSheetWithoutTracksIsOneEntryForTheWholeFile)
{
    Adder a;
    ASSERT_TRUE(test::makeTone(a.dir + "/whole.wav", 20.2, 440));
    const QString sheet = a.dir + "/whole.cue";
    test::writeAll(sheet, "PERFORMER \"The Band\"\nTITLE \"The Album\"\nFILE \"whole.wav\" WAVE\n");
    EXPECT_EQ(a.adder.addFile(sheet), 1);
    ASSERT_EQ(a.set.entryCount(0), 1);
    // One entry for the whole file: no title or track, the sheet's performer and title as artist
    // and album, and the 20.2 s file shown as 00:20.
    EXPECT_EQ(
        texts(a.set.at(0).entryFields(0)),
        texts(QStringList({"", "1", "The Band", "The Album", "", "-", "00:20", "-", "-", "whole.wav", sheet, "cue"})));
}

TEST(FileAdder, CommonFormatsBecomeEntriesWithTheDefaultLists)
{
    Adder a; // options as on a first start
    // 3.4 s of tone and, for the videos, a 160×120 test picture. Each file must be added with its
    // name as title, a length of 00:03 and a rate above 0.
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=3.4"};
    const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3.4"};
    const struct {
        const char *name;
        QStringList input, codecs;
    } files[] = {
        {"tone.opus", tone, {"-c:a", "libopus"}},
        {"tone.m4a", tone, {"-c:a", "aac"}},
        {"tone.aiff", tone, {"-c:a", "pcm_s16be"}},
        {"tone.mka", tone, {"-c:a", "libopus"}},
        {"clip.webm", picture + tone, {"-c:v", "libvpx", "-c:a", "libopus"}},
        {"clip.ts", picture + tone, {"-c:v", "mpeg2video", "-c:a", "mp2"}},
        {"clip.mov", picture + tone, {"-c:v", "mpeg4", "-c:a", "aac"}},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString path = a.dir + "/" + f.name;
        ASSERT_TRUE(test::runTool("ffmpeg", QStringList{"-v", "error", "-y"} + f.input + f.codecs + QStringList{path}));
        if (a.adder.addFile(path) != 1) {
            ADD_FAILURE() << "no entry";
            continue;
        }
        // The new entry is the last row.
        const int row = a.set.entryCount(0) - 1;
        EXPECT_EQ(texts(a.set.field(0, row, Field::Title)), texts(f.name));
        // MediaInfo counts a transport stream's picture from its first frame on.
        const QString duration = a.set.field(0, row, Field::Duration);
        EXPECT_TRUE(duration == "00:03" || (QByteArray(f.name).endsWith(".ts") && duration == "00:02"))
            << duration.toStdString();
        EXPECT_NE(texts(a.set.field(0, row, Field::Bitrate)), texts("0 kbps"));
    }
}

TEST(FileAdder, SaysWhichFilesGaveNoEntry)
{
    Adder a;
    QStringList notices;
    // Every notice text is collected, and each case expects at most one per addFiles call.
    QObject::connect(&a.adder, &FileAdder::notice, [&](const QString &text) { notices << text; });
    test::writeAll(a.dir + "/notes.txt", "words");
    test::writeAll(a.dir + "/cover.jpg", "not a picture either");
    test::writeAll(a.dir + "/broken.mkv", QByteArray(5000, '\x11'));
    a.touch({"song.mp3"});

    // In the combined line the unsupported files come first as a count (notes.txt and cover.jpg),
    // then the file that could not be read, then the missing one.
    const struct {
        QStringList files;
        int added;
        QString notice; // empty: none
    } cases[] = {
        {{"song.mp3"}, 1, ""},
        {{"notes.txt"}, 0, "Not added: unsupported file type: notes.txt"},
        {{"broken.mkv"}, 0, "Not added: could not read broken.mkv"},
        {{"gone.mp3"}, 0, "Not added: file not found: gone.mp3"},
        // Handed over together: one line, counts where there are several.
        {{"notes.txt", "song.mp3", "cover.jpg", "gone.flac", "broken.mkv"},
         1,
         "Not added: 2 files of unsupported type; could not read broken.mkv; file not found: gone.flac"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files.join(", ").toStdString());
        notices.clear();
        QStringList paths;
        for (const QString &f : c.files)
            paths << a.dir + "/" + f;
        EXPECT_EQ(a.adder.addFiles(paths), c.added);
        EXPECT_EQ(texts(notices), texts(c.notice.isEmpty() ? QStringList() : QStringList{c.notice}));
    }
    // Files a playlist lists are its own affair: they fail quietly, as before.
    notices.clear();
    // notes.txt and missing.mp3, when listed by a playlist, add nothing and raise no notice.
    test::writeAll(a.dir + "/list.m3u", "notes.txt\nmissing.mp3\n");
    EXPECT_EQ(a.adder.addFile(a.dir + "/list.m3u"), 0);
    EXPECT_TRUE(notices.isEmpty());
}
