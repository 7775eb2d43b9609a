// Debian ships no Monkey's Audio encoder, so the files here are built byte by byte:
// a valid header of each version family, a seek table and a few bytes of frame data.
// FFmpeg's demuxer reads the same headers and mutagen writes APEv2 tags; both are
// used as peers.

#include "metadata/ApeFile.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Appends the low 16 bits of v as two little-endian bytes, the byte order of every APE and APEv2
// number here; 3990 (0x0F96) becomes 0x96 0x0F.
void putU16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

// Appends v as four little-endian bytes; this is used for the header words, the seek entries and
// the tag fields.
void putU32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// Written into the flag word of every header, new or old; oldFormat ORs it into whatever flags a
// case passes.
constexpr quint16 kCreateWavHeader = 32;
// Length of each fake frame; the seek tables step by it, so entry i points i × 48 bytes past the
// first frame.
constexpr int kFrameBytes = 48;

// Returns count × 48 bytes of filler, where byte i holds the low eight bits of i·37 + 11.
QByteArray frames(quint32 count)
{
    QByteArray data;
    for (quint32 i = 0; i < count * kFrameBytes; ++i)
        data.append(char(i * 37 + 11));
    return data;
}

// A stream of version 3980 or later: descriptor, header, seek table, frames.
QByteArray newFormat(int version, quint32 sampleRate, int channels, int bits, quint32 blocksPerFrame,
                     quint32 finalBlocks, quint32 totalFrames)
{
    const quint32 seekBytes = totalFrames * 4;
    QByteArray b("MAC ");
    putU16(b, version);
    putU16(b, 0);
    // Descriptor length 52 covers "MAC ", the version, two padding bytes, the seven words and the
    // 16-byte MD5 written here; the header after it is 2+2+4+4+4+2+2+4 = 24 bytes.
    putU32(b, 52); // descriptor bytes
    putU32(b, 24); // header bytes
    putU32(b, seekBytes);
    putU32(b, 0); // stored WAV header bytes
    putU32(b, totalFrames * kFrameBytes);
    putU32(b, 0);
    putU32(b, 0); // terminating bytes
    b.append(QByteArray(16, '\0')); // MD5
    putU16(b, 2000);
    putU16(b, kCreateWavHeader);
    putU32(b, blocksPerFrame);
    putU32(b, finalBlocks);
    putU32(b, totalFrames);
    putU16(b, bits);
    putU16(b, channels);
    putU32(b, sampleRate);
    // Seek entries count from the "MAC " marker, so an ID3v2 prefix added later does not shift
    // them; with three frames the first frame sits at 52 + 24 + 12 = 88.
    const quint32 first = quint32(b.size()) + seekBytes;
    for (quint32 i = 0; i < totalFrames; ++i)
        putU32(b, first + i * kFrameBytes);
    return b + frames(totalFrames);
}

// A stream of a version before 3980: the 32-byte header and its optional words.
QByteArray oldFormat(int version, int compression, quint16 flags, int channels, quint32 sampleRate,
                     quint32 finalBlocks, quint32 totalFrames)
{
    // Every old header carries the create-WAV-header bit on top of the flags the case passes in.
    flags |= kCreateWavHeader;
    QByteArray b("MAC ");
    putU16(b, version);
    putU16(b, compression);
    putU16(b, flags);
    putU16(b, channels);
    putU32(b, sampleRate);
    putU32(b, 0); // stored WAV header bytes
    putU32(b, 0); // terminating bytes
    putU32(b, totalFrames);
    putU32(b, finalBlocks);
    // Flag 4 adds a peak-level word and flag 16 a seek-element count after the 32-byte header, so
    // flags 4|16 make the header 40 bytes.
    if (flags & 4)
        putU32(b, 0x4000); // peak level
    if (flags & 16)
        putU32(b, totalFrames); // seek elements
    // Versions up to 3800 also carry one seek-bit byte per frame after the offsets; for v3800 with
    // two frames and no optional words, the first frame starts at 32 + 8 + 2 = 42.
    quint32 first = quint32(b.size()) + totalFrames * 4 + (version <= 3800 ? totalFrames : 0);
    for (quint32 i = 0; i < totalFrames; ++i)
        putU32(b, first + i * kFrameBytes);
    if (version <= 3800)
        b.append(QByteArray(int(totalFrames), '\0')); // seek bit table
    return b + frames(totalFrames);
}

// Builds an ID3v2.3 tag holding one 14-byte TIT2 frame and `padding` zero bytes; padding 300 gives
// a size of 314, stored seven bits per byte as 0, 0, 2, 58, and a prefix of 10 + 314 = 324 bytes.
QByteArray id3v2Prefix(int padding)
{
    QByteArray frame("TIT2");
    putU32(frame, 0);
    frame[7] = 4;
    frame.append(QByteArray("\0abc", 4));
    frame.append(QByteArray(2, '\0'));
    const int size = int(frame.size()) + padding;
    QByteArray tag("ID3\x03\x00\x00", 6);
    tag.append(char((size >> 21) & 0x7f)).append(char((size >> 14) & 0x7f));
    tag.append(char((size >> 7) & 0x7f)).append(char(size & 0x7f));
    return tag + frame + QByteArray(padding, '\0');
}

// One APEv2 item; flags 2 marks a binary value, which the tests use to check that such items are
// not read as text.
struct Item {
    QByteArray key, value;
    quint32 flags = 0;
};

// An APEv2 tag with header and footer.
QByteArray apeTag(const QList<Item> &items)
{
    // Each item is its value length, its flags, the key, a zero byte and then the value.
    QByteArray body;
    for (const Item &item : items) {
        putU32(body, quint32(item.value.size()));
        putU32(body, item.flags);
        body += item.key + '\0' + item.value;
    }
    // Header and footer share one layout: "APETAGEX", version 2000, a tag size counting the items
    // and the 32-byte footer but not the header, the item count, the flags and 8 reserved bytes.
    // Bit 31 says a header exists, and bit 29 is set only on the header itself.
    const auto frame = [&](bool header) {
        QByteArray f("APETAGEX");
        putU32(f, 2000);
        putU32(f, quint32(body.size() + 32));
        putU32(f, quint32(items.size()));
        putU32(f, 0x80000000u | (header ? 0x20000000u : 0));
        return f + QByteArray(8, '\0');
    };
    return frame(true) + body + frame(false);
}

// Builds a 128-byte ID3v1.1 record: "TAG", then title, artist and album of 30 bytes each, a 4-byte
// year, a 28-byte comment, a zero byte, and the track and genre bytes; the title is cut to 30
// bytes.
QByteArray id3v1(const QByteArray &title, uchar track, uchar genre)
{
    QByteArray t("TAG");
    t += title.leftJustified(30, '\0', true) + QByteArray("Old Artist").leftJustified(30, '\0')
         + QByteArray("Old Album").leftJustified(30, '\0') + "1999" + QByteArray(28, '\0');
    t.append('\0').append(char(track)).append(char(genre));
    return t;
}

// Returns a fixed-width field of the record up to its first zero byte, or the whole width when the
// field has none.
QByteArray field(const QByteArray &record, int offset, int width)
{
    const QByteArray f = record.mid(offset, width);
    const qsizetype zero = f.indexOf('\0');
    return zero < 0 ? f : f.left(zero);
}

QString writeFixture(const QString &name, const QByteArray &bytes)
{
    const QString path = test::freshDir("ape") + u'/' + name;
    test::writeAll(path, bytes);
    return path;
}

} // namespace

TEST(ApeFile, StreamFiguresOfEachHeaderFamily)
{
    // Expected lengths are ((frames − 1) × blocks per frame + final blocks) / rate, truncated to
    // milliseconds. Old headers carry no blocks-per-frame word; the expectations imply 294912
    // blocks for v3950, 73728 for v3930 and for v3800 at compression 4000, and 9216 for v3800 at
    // compression 2000. They also imply 24 bits for old flag 8 and 8 bits for flag 1.
    struct Case {
        const char *name;
        QByteArray bytes;
        int rate, bits, channels;
        qint64 ms;
    } cases[] = {
        // 2 × 73728 + 1000 blocks at 44100 Hz = 3366.3 ms
        {"v3990", newFormat(3990, 44100, 2, 16, 73728, 1000, 3), 44100, 16, 2, 3366},
        {"v3980 24-bit mono", newFormat(3980, 48000, 1, 24, 73728 * 4, 294912, 1), 48000, 24, 1, 6144},
        {"v3990 after an ID3v2 tag and padding",
         id3v2Prefix(300) + newFormat(3990, 22050, 2, 8, 73728, 22050, 2), 22050, 8, 2, 4343},
        // 294912 + 500 blocks at 44100 Hz
        {"v3950 with peak and seek words", oldFormat(3950, 2000, 4 | 16, 2, 44100, 500, 2), 44100, 16, 2, 6698},
        {"v3930 24-bit", oldFormat(3930, 3000, 8, 2, 96000, 50000, 3), 96000, 24, 2, 2056},
        {"v3800 extra high", oldFormat(3800, 4000, 0, 2, 44100, 100, 2), 44100, 16, 2, 1674},
        {"v3800 normal 8-bit", oldFormat(3800, 2000, 1, 1, 8000, 800, 3), 8000, 8, 1, 2404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFixture("f.ape", c.bytes);
        const ApeRead r = readApe(path);
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.info.sampleRate, c.rate);
        EXPECT_EQ(r.info.bitsPerSample, c.bits);
        EXPECT_EQ(r.info.channels, c.channels);
        EXPECT_EQ(r.info.lengthMs, c.ms);
        // The bitrate counts every byte of the file, any ID3v2 prefix included, as bits per
        // millisecond, which equals kbit/s; the small fixtures give 0, e.g. 232 × 8 / 3366.
        EXPECT_EQ(r.info.averageBitrateKbps, int(qint64(c.bytes.size()) * 8 / c.ms));
        EXPECT_TRUE(r.id3v1Record.isEmpty());

        // FFmpeg's demuxer derives the same figures from the header.
        const QJsonObject stream = QJsonDocument::fromJson(
                                       test::toolOutput("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                       "stream=sample_rate,channels,duration", "-of", "json", path}))
                                       .object()["streams"]
                                       .toArray()
                                       .at(0)
                                       .toObject();
        EXPECT_EQ(stream["sample_rate"].toString().toInt(), c.rate);
        EXPECT_EQ(stream["channels"].toInt(), c.channels);
        EXPECT_NEAR(stream["duration"].toString().toDouble() * 1000, double(c.ms), 1.0);
    }

    // The rule pinned once by hand: a 10 s stream in a file of 1,000,000 bytes is 800 kbps.
    QByteArray big = newFormat(3990, 44100, 2, 16, 441000, 441000, 1);
    // The 0x55 padding after the frames brings the file to exactly 1,000,000 bytes.
    big.append(QByteArray(1000000 - big.size(), '\x55'));
    const ApeRead r = readApeBytes(big);
    EXPECT_EQ(r.info.lengthMs, 10000);
    EXPECT_EQ(r.info.averageBitrateKbps, 800);
}

TEST(ApeFile, MutagenApeV2TagInId3v1Layout)
{
    const QString path = writeFixture("tagged.ape", newFormat(3990, 44100, 2, 16, 73728, 1000, 3));
    // Exactly fills the 30-byte title field, so nothing may be cut from it.
    const QByteArray title30 = "A title of exactly thirty char";
    ASSERT_EQ(title30.size(), 30);
    // 29 ASCII bytes and a two-byte character that does not fit into the 30-byte field.
    const QByteArray artist = QByteArray(29, 'x') + "é";
    // mutagen adds the APEv2 tag with the fields below, a binary cover item among them; the title
    // and artist go in as script arguments.
    test::toolOutput(test::python(), {"-c",
                   "import sys\n"
                   "from mutagen.apev2 import APEv2\n"
                   "t = APEv2()\n"
                   "t['Title'] = sys.argv[2]\n"
                   "t['Artist'] = sys.argv[3]\n"
                   "t['Album'] = 'Ünïcødé Album'\n"
                   "t['Year'] = '2001-05-06'\n"
                   "t['Comment'] = 'a comment that is longer than twenty-eight bytes'\n"
                   "t['Track'] = '3/12'\n"
                   "t['Genre'] = 'hip-hop'\n"
                   "t['Cover Art (Front)'] = b'\\x00\\x01binary'\n"
                   "t.save(sys.argv[1])\n",
                   path, QString::fromUtf8(title30), QString::fromUtf8(artist)});
    // An ID3v1 tag after the APE tag, as other taggers leave it: the APE tag wins.
    test::writeAll(path, test::readAll(path) + id3v1("Old Title", 9, 17));

    const ApeRead r = readApe(path);
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(r.id3v1Record.size(), 128);
    EXPECT_TRUE(r.id3v1Record.startsWith("TAG"));
    EXPECT_EQ(field(r.id3v1Record, 3, 30), title30);
    // The two-byte é would end at byte 31, so the record keeps only the 29 x's rather than half a
    // character.
    EXPECT_EQ(field(r.id3v1Record, 33, 30), QByteArray(29, 'x'));
    EXPECT_EQ(field(r.id3v1Record, 63, 30), QByteArray("Ünïcødé Album"));
    EXPECT_EQ(field(r.id3v1Record, 93, 4), QByteArray("2001"));
    EXPECT_EQ(field(r.id3v1Record, 97, 28), QByteArray("a comment that is longer tha"));
    EXPECT_EQ(r.id3v1Record[125], '\0');
    EXPECT_EQ(uchar(r.id3v1Record[126]), 3);
    EXPECT_EQ(uchar(r.id3v1Record[127]), 7); // Hip-Hop
    EXPECT_EQ(r.info.lengthMs, 3366);
}

TEST(ApeFile, TrackAndGenreTexts)
{
    // Track text must be a plain number up to 255, with leading spaces allowed, or it gives 0:
    // "abc", "300" and "-4" all do. Genre names match whatever their letter case, but not with a
    // trailing space, and unknown or empty names give 255.
    struct Case {
        QByteArray track, genre;
        int trackByte, genreByte;
    } cases[] = {
        {"3/12", "Rock", 3, 17},      {" 7", "rOcK", 7, 17},       {"12", "synthpop", 12, 147},
        {"abc", "Not a genre", 0, 255}, {"300", "", 0, 255},      {"-4", "Rock ", 0, 255},
        {"255", "Blues", 255, 0},
    };
    const QByteArray stream = newFormat(3990, 44100, 2, 16, 73728, 1000, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.track.toStdString() + " / " + c.genre.toStdString());
        const ApeRead r = readApeBytes(stream + apeTag({{"Track", c.track}, {"genre", c.genre}}));
        ASSERT_EQ(r.id3v1Record.size(), 128);
        EXPECT_EQ(uchar(r.id3v1Record[126]), c.trackByte);
        EXPECT_EQ(uchar(r.id3v1Record[127]), c.genreByte);
        // With only track and genre given, title, artist, album, year and comment (bytes 3 to 124)
        // stay all zero.
        EXPECT_EQ(r.id3v1Record.mid(3, 122), QByteArray(122, '\0'));
    }
}

TEST(ApeFile, TagSourcesAndTheirOrder)
{
    const QByteArray stream = newFormat(3990, 44100, 2, 16, 73728, 1000, 1);
    const QByteArray old = id3v1("Old Title", 9, 17);

    // Only ID3v1: the record itself.
    EXPECT_EQ(readApeBytes(stream + old).id3v1Record, old);
    // An empty APE tag does not hide the ID3v1 tag.
    EXPECT_EQ(readApeBytes(stream + apeTag({}) + old).id3v1Record, old);
    // The first of two items with the same key counts; binary items are not text.
    const ApeRead r = readApeBytes(stream
                                   + apeTag({{"Title", "Cover", 2}, {"TITLE", "First"}, {"Title", "Second"}}));
    // "TITLE" counts as the same key as "Title", so the first text item among the three wins.
    EXPECT_EQ(field(r.id3v1Record, 3, 30), QByteArray("First"));
    // A list value gives its first entry.
    EXPECT_EQ(field(readApeBytes(stream + apeTag({{"Artist", QByteArray("One\0Two", 7)}})).id3v1Record, 33, 30),
              QByteArray("One"));
    // No tag at all.
    EXPECT_TRUE(readApeBytes(stream).id3v1Record.isEmpty());
}

TEST(ApeFile, DamagedHeadersKeepTheTag)
{
    const QByteArray tag = apeTag({{"Title", "Kept"}});
    QByteArray zeroRate = newFormat(3990, 0, 2, 16, 73728, 1000, 1);
    QByteArray hugeDescriptor = newFormat(3990, 44100, 2, 16, 73728, 1000, 1);
    // Bytes 8 and 11 are the low and high bytes of the descriptor-length word, which turns 52 into
    // 0x7F00007F.
    hugeDescriptor[8] = '\x7f';
    hugeDescriptor[11] = '\x7f';
    QByteArray oldSeekElements = oldFormat(3950, 2000, 16, 2, 44100, 1, 1);
    // Without the peak flag, the seek-element word sits right after the 32-byte header at bytes 32
    // to 35; byte 35 is its top byte, so 1 becomes 0x40000001.
    oldSeekElements[35] = '\x40'; // 2^30 seek entries
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"header cut short", newFormat(3990, 44100, 2, 16, 73728, 1000, 1).left(60)},
        {"sample rate 0", zeroRate},
        {"no channels", newFormat(3990, 44100, 0, 16, 73728, 1000, 1)},
        {"12 bits", newFormat(3990, 44100, 2, 12, 73728, 1000, 1)},
        {"final frame larger than a frame", newFormat(3990, 44100, 2, 16, 1000, 1001, 2)},
        {"no blocks per frame", newFormat(3990, 44100, 2, 16, 0, 0, 1)},
        {"descriptor past the end", hugeDescriptor},
        {"old seek table past the end", oldSeekElements},
    };
    // In every case the stream is rejected and all stream figures stay zero, yet the APEv2 tag
    // after it is still turned into a record.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ApeRead r = readApeBytes(c.bytes + tag);
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.info.sampleRate, 0);
        EXPECT_EQ(r.info.lengthMs, 0);
        EXPECT_EQ(r.info.averageBitrateKbps, 0);
        EXPECT_EQ(field(r.id3v1Record, 3, 30), QByteArray("Kept"));
    }

    // Other formats give nothing, tag or not.
    for (const QByteArray &other : {QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + tag, QByteArray("MA"), QByteArray(),
                                    id3v2Prefix(10) + "fLaC" + tag}) {
        const ApeRead r = readApeBytes(other);
        EXPECT_FALSE(r.opened);
        EXPECT_TRUE(r.id3v1Record.isEmpty());
    }
    EXPECT_FALSE(readApe(test::freshDir("ape") + "/missing.ape").opened);
}

TEST(ApeFile, HostileTagFieldsAreBounded)
{
    const QByteArray stream = newFormat(3990, 44100, 2, 16, 73728, 1000, 1);
    const QByteArray good = apeTag({{"Title", "Good"}, {"Artist", "Next"}});
    // Overwrites the little-endian word that starts offsetFromEnd bytes before the end of stream +
    // good; within the 32-byte footer the size word lies 20 bytes from the end and the item count
    // 16.
    const auto patched = [&](int offsetFromEnd, quint32 value) {
        QByteArray b = stream + good;
        QByteArray word;
        putU32(word, value);
        b.replace(b.size() - offsetFromEnd, 4, word);
        return b;
    };
    // good.size() − 32 from the end lands on byte 32 of good, which is the value-length word of
    // the first item right after the header.
    const qsizetype firstItem = good.size() - 32; // offset from the end of the first item's value size
    // A tag size beyond the file or under 32, a value length running off the tag, a key with no
    // zero byte, or a count on an empty tag each drop the whole record; an inflated item count
    // still yields the items that are there. At 32 + 8 + 5, the key case replaces the zero byte
    // that ends "Title".
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray title;
    } cases[] = {
        {"tag size larger than the file", patched(32 - 12, 0x7fffffff), ""},
        {"tag size below the footer", patched(32 - 12, 8), ""},
        {"item count far too large", patched(32 - 16, 0xffffffff), "Good"},
        {"first value runs past the tag", patched(int(firstItem), 0xfffffff0), ""},
        {"key without an end", stream + apeTag({{"Title", "x"}}).replace(32 + 8 + 5, 1, "y"), ""},
        {"footer without items", stream + apeTag({}).right(32).replace(16, 1, "\x05"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ApeRead r = readApeBytes(c.bytes);
        EXPECT_EQ(field(r.id3v1Record, 3, 30), c.title);
    }
}
