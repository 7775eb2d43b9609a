/*
 * Checks the Ogg reader against files made by outside encoders and against streams assembled byte
 * by byte here. For tool-made files, duration is compared with ffprobe and bitrate with the bytes
 * that follow the header pages. For built streams, oggPage frames and checksums one page, and
 * paginate laces packets and splits them over pages, carrying the sequence number from call to
 * call. builtStream stacks the identification, comment and audio pages, then a foreign stream's
 * page. Tests can then cut, damage or extend known bytes and check what readOggData still reports.
 */
#include "metadata/OggVorbis.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavlo;

namespace {

// Asks ffprobe for the container duration as a bare number. A failed run, or one past 60 s,
// records a non-fatal failure and gives -1, so the comparisons that use it fail while the loop
// goes on.
double ffprobeDuration(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed on " << path.toStdString();
        return -1;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

// The rate of the sound: the pages from the first with a playing position, as
// mutagen reads them, over the length.
int expectedKbps(const QString &path, double seconds)
{
    const qint64 audioStart = test::oggAudioStart(path);
    EXPECT_GT(audioStart, 0);
    // Bytes to kilobits per second: bytes × 8 / 1000 / s = bytes / (125 × s), rounded half up;
    // 150000 bytes over 3 s give 400.
    return int(double(QFileInfo(path).size() - audioStart) / (125.0 * seconds) + 0.5);
}

// --- Byte-built Ogg streams ------------------------------------------------

quint32 oggCrc(const QByteArray &bytes)
{
    // The Ogg checksum is CRC-32 with polynomial 0x04C11DB7, fed most significant bit first,
    // starting from 0 and with no final inversion. A page whose stored value differs is rejected,
    // as the checksum case below shows.
    quint32 crc = 0;
    for (const char c : bytes) {
        crc ^= quint32(quint8(c)) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Little-endian, low byte first, keeping only `bytes` bytes of v: le(0x1234, 4) is 34 12 00 00,
// and a granule of -1 becomes eight 0xFF bytes.
QByteArray le(quint64 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// One lacing value: its byte count, and whether a packet ends there (a count under 255 ends one).
struct Segment {
    int length;
    bool endsPacket;
};

// One page; `segments` say how the body is laced.
QByteArray oggPage(quint32 serial, quint32 sequence, quint8 flags, qint64 granule, const QList<Segment> &segments,
                   const QByteArray &body)
{
    // The 27-byte header holds the capture pattern, version 0, flags, granule, serial, sequence, a
    // zeroed checksum at offset 22 and the segment count at offset 26. One byte per segment
    // follows it.
    QByteArray page = "OggS" + QByteArray(1, '\0') + QByteArray(1, char(flags)) + le(quint64(granule), 8)
        + le(serial, 4) + le(sequence, 4) + le(0, 4) + QByteArray(1, char(segments.size()));
    for (const Segment &s : segments)
        page += char(s.length);
    page += body;
    // The checksum is taken over the whole page while its field is still zero, then written over
    // those four bytes; the reverse order would checksum a non-zero field.
    const quint32 crc = oggCrc(page);
    page.replace(22, 4, le(crc, 4));
    return page;
}

// Pages holding `packets` of one stream, at most `perPage` lacing values a
// page; pages where a packet ends get `granule`.
QByteArray paginate(quint32 serial, quint32 &sequence, const QByteArrayList &packets, int perPage, bool first,
                    qint64 granule)
{
    QList<Segment> segments;
    QByteArray body;
    for (const QByteArray &p : packets) {
        qsizetype left = p.size();
        // A packet becomes 255-byte segments plus one shorter final segment: 300 bytes give 255
        // and 45, and exactly 255 bytes give 255 and then a 0 that ends the packet.
        while (left >= 255) {
            segments.append({255, false});
            left -= 255;
        }
        segments.append({int(left), true});
        body += p;
    }
    QByteArray out;
    qsizetype at = 0;
    bool continued = false;
    // Each page takes up to perPage lacing values and the matching slice of the joined bodies,
    // whose offset is tracked by `at`.
    for (qsizetype i = 0; i < segments.size(); i += perPage) {
        const QList<Segment> chunk = segments.mid(i, perPage);
        int bytes = 0;
        bool ends = false;
        for (const Segment &s : chunk) {
            bytes += s.length;
            ends = ends || s.endsPacket;
        }
        // 0x01 marks a page that goes on with a packet left open by the previous page. 0x02 marks
        // the stream's first page, set only when `first` is true and only on the first chunk.
        const quint8 flags = (continued ? 0x01 : 0) | (first && i == 0 ? 0x02 : 0);
        // Pages on which no packet ends carry granule -1. `sequence` is advanced through the
        // reference, so later calls for the same serial continue the count.
        out += oggPage(serial, sequence++, flags, ends ? granule : -1, chunk, body.mid(at, bytes));
        at += bytes;
        // Whether the next page is a continuation depends on whether this chunk's last segment
        // closed its packet.
        continued = !chunk.last().endsPacket;
    }
    return out;
}

// Packet type 1 and "vorbis", then version, channels, rate, and bitrate fields with 128000 as the
// nominal one. That makes 30 bytes, so the first built page is 27 + 1 + 30 = 58 bytes.
QByteArray vorbisIdentification(quint32 rate, int channels, quint32 version = 0)
{
    return "\x01vorbis" + le(version, 4) + QByteArray(1, char(channels)) + le(rate, 4) + le(0, 4) + le(128000, 4)
        + le(0, 4) + QByteArray("\xB8\x01", 2);
}

// Packet type 3, a length-prefixed vendor, a count that need not equal entries.size(), each entry
// length-prefixed, then the framing byte 1.
QByteArray vorbisComments(const QByteArrayList &entries, quint32 count, const QByteArray &vendor = "test vendor")
{
    QByteArray p = "\x03vorbis" + le(vendor.size(), 4) + vendor + le(count, 4);
    for (const QByteArray &e : entries)
        p += le(e.size(), 4) + e;
    return p + '\x01';
}

constexpr quint32 kSerial = 0x1234;

// A Vorbis stream at 44100 Hz whose last page ends at `samples`; the comment
// packet spreads over several pages, and a second stream's page follows at the end.
QByteArray builtStream(const QByteArray &identification, const QByteArray &comments, qint64 samples = 441000)
{
    // For kEntries the comment packet is 82 bytes in one segment, and the 300-byte packet after it
    // is laced 255 + 45. At two lacing values a page, 82 and 255 share a page and 45 opens the
    // next page as a continuation.
    quint32 seq = 0;
    quint32 otherSeq = 0;
    QByteArray out = paginate(kSerial, seq, {identification}, 255, true, 0);
    out += paginate(kSerial, seq, {comments, QByteArray(300, 's')}, 2, false, 0);
    // Audio pages: 900 + 500 bytes end at half the samples, and 700 more end at `samples`. At
    // 44100 Hz the default 441000 samples make 10 s.
    out += paginate(kSerial, seq, {QByteArray(900, 'a'), QByteArray(500, 'b')}, 255, false, samples / 2);
    out += paginate(kSerial, seq, {QByteArray(700, 'c')}, 255, false, samples);
    // A second serial with a far larger granule comes last. A reader taking the file's last page
    // regardless of serial would report that page's figure instead.
    out += paginate(0x9999, otherSeq, {QByteArray(40, 'z')}, 255, true, 987654321);
    return out;
}

// Two artist names differ only in case, so the later "B" should win. The album name is lower case
// and holds a two-byte UTF-8 letter.
const QByteArrayList kEntries = {"TITLE=Built", "Artist=A", "ARTIST=B", "album=Ålbum"};

} // namespace

TEST(OggVorbis, ReadsCommentsAsTheyAreWritten)
{
    const QString path = test::freshDir("ogg-tags") + "/tone.ogg";
    ASSERT_TRUE(test::makeTone(path, 1, 440));
    // TITLE=a=b splits at its first '=', so the title is "a=b", and TITLEX must not be taken for
    // TITLE.
    ASSERT_TRUE(test::runTool("vorbiscomment", {"-R", "-w", "-t", "Artist=A", "-t", "ARTIST=B", "-t", "TITLE=a=b",
                                                "-t", "album=Ålbum ✓", "-t", "Date=2001", "-t", "GENRE=Rock", "-t",
                                                "tracknumber=3", "-t", "COMMENT=c", "-t", "PERFORMER=p", "-t",
                                                "DESCRIPTION=d", "-t", "TITLEX=not a title", path}));
    const OggInfo info = readOgg(path);
    EXPECT_EQ(info.artist, "B"); // the later entry wins, whatever the case of its name
    EXPECT_EQ(info.title, "a=b");
    EXPECT_EQ(info.album, "Ålbum ✓");
    EXPECT_EQ(info.date, "2001");
    EXPECT_EQ(info.genre, "Rock");
    EXPECT_EQ(info.trackNumber, "3");
    EXPECT_EQ(info.comment, "c");
    EXPECT_EQ(info.performer, "p");
    EXPECT_EQ(info.description, "d");
}

// Each maker lays the file out differently; the duration must match both ffprobe and the nominal
// length to within 1e-4 s.
TEST(OggVorbis, FiguresAgreeWithFfprobe)
{
    enum Maker { GStreamer, Oggenc, FfmpegFlac };
    struct Case {
        int rate, channels;
        double seconds;
        Maker maker;
    } cases[] = {
        {44100, 2, 3.0, GStreamer},
        {32000, 1, 1.5, GStreamer},
        {48000, 2, 2.0, Oggenc},
        {44100, 1, 1.5, FfmpegFlac}, // FLAC in Ogg, as .oga files often hold
    };
    for (const Case &c : cases) {
        // The trace shows the maker as its enum number, 0 to 2.
        SCOPED_TRACE(c.maker);
        const QString dir = test::freshDir("ogg-figures");
        const QString path = dir + "/tone.ogg";
        switch (c.maker) {
        case GStreamer:
            ASSERT_TRUE(test::makeTone(path, c.seconds, 440, c.rate, c.channels));
            break;
        case Oggenc:
            ASSERT_TRUE(test::makeTone(dir + "/tone.wav", c.seconds, 440, c.rate, c.channels));
            ASSERT_TRUE(test::runTool("oggenc", {"-Q", "-t", "Song", "-a", "Singer", "-o", path, dir + "/tone.wav"}));
            break;
        case FfmpegFlac:
            ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                 QString("sine=duration=%1:sample_rate=%2").arg(c.seconds).arg(c.rate),
                                                 "-c:a", "flac", "-f", "ogg", "-metadata", "title=Song", "-metadata",
                                                 "ARTIST=Singer", path}));
            break;
        }
        const double peer = ffprobeDuration(path);
        const OggInfo info = readOgg(path);
        EXPECT_NEAR(info.duration, peer, 1e-4);
        EXPECT_NEAR(info.duration, c.seconds, 1e-4);
        EXPECT_EQ(info.bitrateKbps, expectedKbps(path, peer));
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        // Only the oggenc and ffmpeg cases write a title and an artist.
        if (c.maker != GStreamer) {
            EXPECT_EQ(info.title, "Song");
            EXPECT_EQ(info.artist, "Singer");
        }
    }
}

TEST(OggVorbis, OpusCountsFromThePreSkip)
{
    const QString path = test::freshDir("ogg-opus") + "/tone.opus";
    ASSERT_TRUE(test::gstLaunch(QString("audiotestsrc num-buffers=100 samplesperbuffer=960 "
                                        "! audio/x-raw,rate=48000,channels=2 "
                                        "! taginject tags=\"title=OpusTitle,artist=OpusArtist\" "
                                        "! opusenc ! oggmux ! filesink location=\"%1\"")
                                    .arg(path)));
    // 100 buffers of 960 samples at 48000 Hz are 96000 samples, or 2.0 s, once the pre-skip is
    // taken off the final granule.
    const OggInfo info = readOgg(path);
    // 100 buffers of 20 ms; the encoder's pre-skip is not played.
    EXPECT_NEAR(info.duration, 2.0, 1e-4);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bitrateKbps, expectedKbps(path, 2.0));
    EXPECT_EQ(info.title, "OpusTitle");
    EXPECT_EQ(info.artist, "OpusArtist");
}

TEST(OggVorbis, BuiltStreamIsReadAcrossPagesAndStreams)
{
    const QByteArray stream = builtStream(vorbisIdentification(44100, 2), vorbisComments(kEntries, kEntries.size()));
    // Junk in front (an ID3 tag, say) is skipped as decoders skip it.
    const QByteArray data = "ID3" + QByteArray(97, '\0') + stream;
    // The 100 junk bytes, "ID3" plus 97 zeros, come before the first capture pattern.
    const OggInfo info = readOggData(data);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 2);
    // The last page of our stream, not the other stream's page after it.
    EXPECT_FLOAT_EQ(info.duration, 10.0f);
    // Here the bitrate divides the whole buffer, junk and foreign page included, by 10 s, which is
    // bytes / 1250 rounded.
    EXPECT_EQ(info.bitrateKbps, int(double(data.size()) / 1250.0 + 0.5));
    EXPECT_EQ(info.title, "Built");
    EXPECT_EQ(info.artist, "B");
    EXPECT_EQ(info.album, "Ålbum");

    // The same through a file.
    const QString path = test::freshDir("ogg-built") + "/built.ogg";
    test::writeAll(path, data);
    // Reading from a file must give the same title and duration as reading from memory.
    const OggInfo fromFile = readOgg(path);
    EXPECT_EQ(fromFile.title, "Built");
    EXPECT_FLOAT_EQ(fromFile.duration, 10.0f);
}

TEST(OggVorbis, LastPageIsSoughtWithinABoundedTail)
{
    const QByteArray stream = builtStream(vorbisIdentification(44100, 2), vorbisComments(kEntries, kEntries.size()));
    // With a 300 KiB trailer our last page still lies in the searched tail. At 1200 KiB it does
    // not, so duration and bitrate fall to 0, while the tags at the front still read.
    struct Case {
        qsizetype trailer; // bytes of another stream after ours
        float duration;
    } cases[] = {{0, 10}, {300 * 1024, 10}, {1200 * 1024, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trailer);
        quint32 seq = 0;
        const QByteArray data =
            stream + (c.trailer ? paginate(0x7777, seq, {QByteArray(c.trailer, 't')}, 255, true, 1) : QByteArray());
        const OggInfo info = readOggData(data);
        EXPECT_FLOAT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.bitrateKbps, c.duration > 0 ? int(double(data.size()) / (125.0 * c.duration) + 0.5) : 0);
        EXPECT_EQ(info.title, "Built");
    }
}

TEST(OggVorbis, DamagedInputGivesEmptyResults)
{
    const QByteArray comments = vorbisComments(kEntries, kEntries.size());
    const QByteArray good = builtStream(vorbisIdentification(44100, 2), comments);
    QByteArray badCrc = good;
    // Byte 40 lies in the 30-byte identification body, which starts at offset 28.
    badCrc[40] = char(badCrc[40] ^ 0x01); // inside the first page's body
    // This keeps just the 58-byte first page: 27 header bytes, one lacing value and the 30-byte
    // body.
    QByteArray badSegments = good.left(27 + 1 + 30);
    badSegments[26] = char(255); // a segment table longer than the file

    const QString realPath = test::freshDir("ogg-real") + "/tone.ogg";
    ASSERT_TRUE(test::makeTone(realPath, 1, 440));
    ASSERT_TRUE(test::runTool("vorbiscomment", {"-w", "-t", "TITLE=real", realPath}));
    const QByteArray real = test::readAll(realPath);

    struct Case {
        const char *what;
        QByteArray bytes;
        bool streamKnown; // the identification header is sound
    } cases[] = {
        {"empty", {}, false},
        {"not Ogg", QByteArray(5000, 'x'), false},
        {"cut in the first header", good.left(20), false},
        {"cut in the segment table", good.left(27), false},
        {"cut in the first body", good.left(40), false},
        {"segment count past the end", badSegments, false},
        {"checksum mismatch", badCrc, false},
        {"Vorbis version 1", builtStream(vorbisIdentification(44100, 2, 1), comments), false},
        {"no channels", builtStream(vorbisIdentification(44100, 0), comments), false},
        {"rate zero", builtStream(vorbisIdentification(0, 2), comments), false},
        {"cut in the comment packet", good.left(200), true},
        {"real file cut in the comment packet", real.left(real.indexOf("TITLE=real") + 4), true},
        {"comment length past the end",
         builtStream(vorbisIdentification(44100, 2),
                     "\x03vorbis" + le(1, 4) + "v" + le(2, 4) + le(7, 4) + "TITLE=x" + le(9999, 4) + "ARTIST=y"),
         true},
        {"huge comment count", builtStream(vorbisIdentification(44100, 2), vorbisComments(kEntries, 0xFFFFFFFF)), true},
        {"vendor length past the end",
         builtStream(vorbisIdentification(44100, 2), "\x03vorbis" + le(0xFFFFFFF0, 4) + "vendor"), true},
    };
    // good.left(200) stops inside the second page: 58 bytes, then 29 for its header and table,
    // then 82 + 255 bytes of body. The identification page is whole and the comment page is not. A
    // single bad entry, count or vendor length leaves every tag empty, including the TITLE=x read
    // before the bad length.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OggInfo info = readOggData(c.bytes);
        for (const QString &text : {info.title, info.artist, info.album, info.date, info.genre, info.trackNumber,
                                    info.comment, info.performer, info.description})
            EXPECT_EQ(text, "");
        // Only a sound identification header yields a rate. Duration and bitrate are checked only
        // when the header is not sound, and then both must be zero.
        EXPECT_EQ(info.sampleRate, c.streamKnown ? 44100 : 0);
        if (!c.streamKnown) {
            EXPECT_EQ(info.duration, 0.0f);
            EXPECT_EQ(info.bitrateKbps, 0);
        }
    }
}
