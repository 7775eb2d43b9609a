/*
 * Tests Id3v2Tag's reading and writing of ID3v2 tags against tags built byte by byte here and
 * against files written and read by GStreamer and by mutagen, which runs through a Python
 * interpreter. The helpers in the first anonymous namespace assemble headers, frames in the 2.2,
 * 2.3 and 2.4 layouts, text bodies and unsynchronised data, and loadFromBytes parses the result
 * without touching the disk. File tests start from untagged MPEG audio made by GStreamer, edit or
 * save through Id3v2Tag, then check three things: where the tag ends, that the audio behind it is
 * byte-identical, and what mutagen reads back. The second anonymous namespace adds a mutagen
 * reader that returns every value of multi-valued frames and every APIC frame.
 */
#include "metadata/Id3v2Tag.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <algorithm>



using namespace tavlo;
using Load = Id3v2Tag::LoadResult;
using Save = Id3v2Tag::SaveResult;

namespace {

// Each value is masked to its low byte, so callers can pass shifted values such as v >> 8 without
// masking them first.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += char(v & 0xFF);
    return b;
}

// Spreads v over four bytes of seven bits each, every top bit clear, the form of ID3v2 tag sizes
// and 2.4 frame sizes. Example: 300 gives 00 00 02 2C, since 300 >> 7 is 2 and 300 & 0x7F is 0x2C.
// Bits above the 28th are lost.
QByteArray syncSafe(quint32 v)
{
    return bytesOf({int(v >> 21) & 0x7F, int(v >> 14) & 0x7F, int(v >> 7) & 0x7F, int(v) & 0x7F});
}

// Plain big-endian 32-bit value, used for 2.3 frame sizes and the 2.3 extended header fields.
QByteArray be32(quint32 v)
{
    return bytesOf({int(v >> 24), int(v >> 16), int(v >> 8), int(v)});
}

// Big-endian 16-bit value, used for frame flags and 2.3 extended header flags.
QByteArray be16(quint16 v)
{
    return bytesOf({v >> 8, v});
}

// A 2.3 frame: four-byte ID, plain 32-bit body size, two flag bytes, then the body. The size does
// not count the ten header bytes.
QByteArray frame3(const QByteArray &id, const QByteArray &body, quint16 flags = 0)
{
    return id + be32(quint32(body.size())) + be16(flags) + body;
}

// A 2.4 frame: the same layout as frame3 but with a sync-safe size. For bodies under 128 bytes the
// two layouts give identical bytes.
QByteArray frame4(const QByteArray &id, const QByteArray &body, quint16 flags = 0)
{
    return id + syncSafe(quint32(body.size())) + be16(flags) + body;
}

// A 2.2 frame: three-letter ID, 24-bit size, no flags.
QByteArray frame2(const QByteArray &id, const QByteArray &body)
{
    // Only the low 24 bits of the size are kept, and the frame header is six bytes long.
    const quint32 n = quint32(body.size());
    return id + bytesOf({int(n >> 16), int(n >> 8), int(n)}) + body;
}

// A ten-byte header ("ID3", major version, revision 0, flags, then a sync-safe size covering
// content plus padding) followed by the content and padding zero bytes. The size leaves out the
// header itself, so tagEnd of the result is exactly its length.
QByteArray tagBytes(quint8 major, quint8 flags, const QByteArray &content, quint32 padding = 0)
{
    return QByteArray("ID3") + char(major) + '\0' + char(flags) + syncSafe(quint32(content.size() + padding)) + content
        + QByteArray(qsizetype(padding), '\0');
}

// Encodes to little-endian UTF-16. Callers that want a byte-order mark prepend one themselves, as
// the FF FE prefixes below show.
QByteArray utf16le(const QString &s)
{
    QStringEncoder enc(QStringConverter::Utf16LE);
    return enc.encode(s);
}

// Big-endian UTF-16, used with an explicit FE FF mark or with encoding byte 2, which needs no
// mark.
QByteArray utf16be(const QString &s)
{
    QStringEncoder enc(QStringConverter::Utf16BE);
    return enc.encode(s);
}

// A Latin-1 text body: encoding byte 0, the text, then one zero terminator. It is two bytes longer
// than s, so 298 letters give a 300-byte body.
QByteArray latinText(const QByteArray &s)
{
    return QByteArray(1, '\0') + s + QByteArray(1, '\0');
}

// The stuffing a writer does: a 00 after every FF.
QByteArray unsynchronise(const QByteArray &d)
{
    QByteArray out;
    for (char c : d) {
        out += c;
        // Every FF gets a zero, so a reader that drops the zero after each FF gets d back exactly;
        // a zero already following an FF becomes FF 00 00 and loses only the added one.
        if (quint8(c) == 0xFF)
            out += '\0';
    }
    return out;
}

QByteArray runPython(const QString &script, const QStringList &args)
{
    // The script goes in with -c, so args become sys.argv[1] onwards; callers parse the returned
    // bytes as the script's printed output.
    return test::toolOutput(test::python(), QStringList{"-c", script} + args);
}

// What mutagen sees in a file: version and the fields this tag deals with.
QJsonObject mutagenRead(const QString &path)
{
    // translate=False keeps 2.3 frames such as TYER under their own IDs instead of turning them
    // into 2.4 ones. Only the first text of each frame and the first COMM and APIC are reported,
    // and a missing frame leaves its key out.
    static const QString script = QStringLiteral(R"(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
out = {'version': t.version[1]}
for k in ('TIT2', 'TPE1', 'TALB', 'TYER', 'TDRC', 'TCON', 'TRCK'):
    f = t.get(k)
    if f is not None:
        out[k] = str(f.text[0])
c = t.getall('COMM')
if c:
    out['COMM'] = [c[0].lang, c[0].desc, c[0].text[0]]
a = t.getall('APIC')
if a:
    out['APIC'] = [a[0].mime, a[0].type, a[0].desc, a[0].data.hex()]
print(json.dumps(out))
)");
    // Unparsable output gives an empty object, so every looked-up field then reads as an empty
    // string or 0 and the comparisons fail visibly.
    return QJsonDocument::fromJson(runPython(script, {path})).object();
}

// Arguments for mutagenWrite. encoding is the ID3 text encoding number mutagen writes (0 Latin-1,
// 1 UTF-16, 2 UTF-16BE, 3 UTF-8). expectedGenre is never sent to mutagen; it is what genre()
// should show once the stored TCON is resolved.
struct MutagenFields {
    int version;
    int encoding;
    QString title, artist, album, year, genre, track, commentDescription, comment, pictureDescription;
    QString expectedGenre;
};

// Writes a fresh tag replacing any tag in the file. The year goes to TYER for 2.3 and TDRC
// otherwise, the comment language is always deu, the picture is always a front cover with MIME
// type image/png, and the padding is fixed through mutagen's padding callback.
void mutagenWrite(const QString &path, const MutagenFields &f, int padding, const QByteArray &picture)
{
    static const QString script = QStringLiteral(R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TYER, TDRC, TCON, TRCK, COMM, APIC
path, ver, enc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
title, artist, album, year, genre, track, cdesc, ctext, pdesc, pad = sys.argv[4:14]
t = ID3()
t.add(TIT2(encoding=enc, text=title))
t.add(TPE1(encoding=enc, text=artist))
t.add(TALB(encoding=enc, text=album))
t.add((TYER if ver == 3 else TDRC)(encoding=enc, text=year))
t.add(TCON(encoding=enc, text=genre))
t.add(TRCK(encoding=enc, text=track))
t.add(COMM(encoding=enc, lang='deu', desc=cdesc, text=ctext))
t.add(APIC(encoding=enc, mime='image/png', type=3, desc=pdesc, data=bytes.fromhex(sys.argv[14])))
t.save(path, v2_version=ver, padding=lambda info: int(pad))
)");
    // The argument order must match the script's unpacking: ten strings from sys.argv[4] to
    // sys.argv[13], padding last among them, then the picture as hex in sys.argv[14].
    runPython(script, {path, QString::number(f.version), QString::number(f.encoding), f.title, f.artist, f.album, f.year,
                       f.genre, f.track, f.commentDescription, f.comment, f.pictureDescription,
                       QString::number(padding), QString::fromLatin1(picture.toHex())});
}

// MPEG audio without any tag.
QByteArray makeAudio(const QString &path)
{
    // Twenty buffers of a test tone encoded to MP3 and written with no tag, so any tag found later
    // was put there by the test.
    EXPECT_TRUE(test::gstLaunch(
        QStringLiteral("audiotestsrc num-buffers=20 ! lamemp3enc ! filesink location=\"%1\"").arg(path)));
    const QByteArray audio = test::readAll(path);
    // Guards against an empty or tiny output, which would make the later audio comparisons
    // trivially true. EXPECT rather than ASSERT lets the caller go on.
    EXPECT_GT(audio.size(), 1000);
    return audio;
}

// Offset just past the tag: the ten header bytes plus the sync-safe size in bytes 6 to 9, or 0
// when the data does not start with "ID3". Example: size bytes 00 00 1F 76 give (31 << 7) | 118 =
// 4086, so the tag ends at 4096.
qint64 tagEnd(const QByteArray &file)
{
    if (!file.startsWith("ID3"))
        return 0;
    // Each byte goes through quint8 before widening, so a byte of 0x80 or more is not
    // sign-extended into the shifted sum.
    const auto b = [&](int i) { return quint32(quint8(file[i])); };
    return 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
}

QByteArray samplePicture(int size)
{
    // A PNG signature followed by a repeating byte pattern until exactly size bytes. Only the
    // bytes are compared, never decoded as an image.
    QByteArray p("\x89PNG\r\n\x1a\n");
    for (int i = 0; p.size() < size; ++i)
        p += char((i * 37) & 0xFF);
    return p;
}

// The frames of a 2.2 tag as old rippers wrote them, with their 2.3 names.
QByteArray version22Frames(const QByteArray &picture)
{
    // Nine frames: a UTF-16 title with an FF FE mark, a Latin-1 artist holding byte E9, a genre
    // reference "(17)", a comment in language eng, an unknown XYZ frame, and a 2.2 picture whose
    // header carries the three-letter format PNG instead of a MIME type. The COM and PIC bodies
    // have explicit lengths because the QByteArray constructor without one stops at the first zero
    // byte.
    return frame2("TT2", "\x01\xFF\xFE" + utf16le(QStringLiteral("Ωmega")) + QByteArray(2, '\0'))
        + frame2("TP1", latinText("Caf\xe9")) + frame2("TAL", latinText("Alb")) + frame2("TRK", latinText("3/12"))
        + frame2("TYE", latinText("1998")) + frame2("TCO", latinText("(17)"))
        + frame2("COM", QByteArray("\x00" "eng" "desc\x00" "text", 13)) + frame2("XYZ", latinText("other"))
        + frame2("PIC", QByteArray("\x00" "PNG" "\x03" "cover\x00", 11) + picture);
}


} // namespace

TEST(Id3v2Tag, ReadsTagWrittenByGStreamer)
{
    // The quoting on the taginject argument is needed because gst-launch parses tags as a
    // structure.
    const QString path = test::freshDir("id3gst") + "/x.mp3";
    // taginject parses its tags as a structure; the quotes keep spaces and dashes inside one value.
    ASSERT_TRUE(test::runTool("gst-launch-1.0",
                              {"-q", "audiotestsrc", "num-buffers=20", "!", "lamemp3enc", "!", "taginject",
                               QStringLiteral("tags=\"title=\\\"Ωmega – ß\\\",artist=\\\"Ann Öst\\\",album=\\\"Ζ "
                                              "Album\\\",genre=Jazz,track-number=(uint)3,track-count=(uint)12\""),
                               "!", "id3v2mux", "!", "filesink", "location=" + path}));
    Id3v2Tag tag;
    ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
    EXPECT_EQ(tag.fileName(), path);
    // The expected version comes from mutagen's reading of the same file, so the check holds for
    // whichever version id3v2mux wrote.
    EXPECT_EQ(tag.majorVersion(), mutagenRead(path)["version"].toInt());
    EXPECT_EQ(tag.title(), QStringLiteral("Ωmega – ß"));
    EXPECT_EQ(tag.artist(), QStringLiteral("Ann Öst"));
    EXPECT_EQ(tag.album(), QStringLiteral("Ζ Album"));
    EXPECT_EQ(tag.genre(), QStringLiteral("Jazz"));
    // track-number 3 and track-count 12 arrive as the single text "3/12".
    EXPECT_EQ(tag.track(), QStringLiteral("3/12"));
}

TEST(Id3v2Tag, ReadsTagsWrittenByMutagen)
{
    const QString dir = test::freshDir("id3mut");
    const QString path = dir + "/m.mp3";
    const QByteArray audio = makeAudio(path);
    const QByteArray picture = samplePicture(700);
    const QString uni = QStringLiteral("Ωmega – ß 😀");
    // Fields run version, encoding, title, artist, album, year, genre, track, comment description,
    // comment, picture description, expected genre. The genre column covers a bare reference
    // "(17)", a reference followed by text, a bare number and a plain name. Encodings 2 and 3
    // appear only with 2.4, and the Latin-1 cases use only Latin-1 characters.
    const QList<MutagenFields> cases = {
        {3, 0, "Caf\u00e9 Noir", "\u00c5sa", "Alb", "1999", "(17)", "3/12", "d\u00e9sc", "Gr\u00fc\u00dfe", "Front", "Rock"},
        {3, 1, uni, "\u00c5sa \u0416", "\u0391lbum", "2001", "(17)Rock & Roll", "1", "\u0394", uni, "\u03a6", "Rock & Roll"},
        {4, 0, "Caf\u00e9", "Artist", "Album", "2019-04-01", "17", "7/9", "", "plain", "", "Rock"},
        {4, 1, uni, "\u0416", "\u00c5", "2020", "Jazz", "2", "\u0394", uni, "\u03a6\u03a6", "Jazz"},
        {4, 2, uni, "\u0416", "\u00c5", "2021", "8", "2", "\u0394", uni, "\u03a6", "Jazz"},
        {4, 3, uni, "\u0416", "\u00c5", "2022-12", "Ska", "10/10", "\u0394", uni, "\u03a6", "Ska"},
    };
    for (const MutagenFields &c : cases) {
        SCOPED_TRACE(QStringLiteral("v2.%1 encoding %2").arg(c.version).arg(c.encoding).toStdString());
        // Each case starts again from the untagged audio so no frame of the previous case
        // survives.
        test::writeAll(path, audio);
        mutagenWrite(path, c, 300, picture);
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
        EXPECT_EQ(tag.majorVersion(), c.version);
        EXPECT_EQ(tag.title(), c.title);
        EXPECT_EQ(tag.artist(), c.artist);
        EXPECT_EQ(tag.album(), c.album);
        // Only the first four characters count, so a TDRC of 2019-04-01 shows as 2019.
        EXPECT_EQ(tag.year(), c.year.left(4));
        EXPECT_EQ(tag.genre(), c.expectedGenre);
        EXPECT_EQ(tag.track(), c.track);
        const auto comment = tag.getUnicodeComment();
        ASSERT_TRUE(comment.has_value());
        EXPECT_EQ(comment->language, "deu");
        EXPECT_EQ(comment->description, c.commentDescription);
        EXPECT_EQ(comment->content, c.comment);
        // frameExists returns the frame's index, which is what getUnicodeCoverPicture takes; a
        // missing APIC would give -1 and no picture.
        const auto cover = tag.getUnicodeCoverPicture(tag.frameExists("APIC"));
        ASSERT_TRUE(cover.has_value());
        EXPECT_EQ(cover->mimeType, "image/png");
        EXPECT_EQ(cover->pictureType, 3);
        EXPECT_EQ(cover->description, c.pictureDescription);
        EXPECT_EQ(cover->data, picture);
    }
}

TEST(Id3v2Tag, ReadsVersion22Tags)
{
    const QByteArray picture = samplePicture(300);
    const QByteArray frames = version22Frames(picture);
    const QString dir = test::freshDir("id3v22read");
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"plain", tagBytes(2, 0, frames, 40)},
        {"unsynchronised", tagBytes(2, 0x80, unsynchronise(frames), 40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromBytes(c.bytes), Load::Loaded);
        EXPECT_EQ(tag.majorVersion(), 2);
        // The unknown XYZ frame is kept and counted along with the eight known frames.
        EXPECT_EQ(tag.frameCount(), 9);
        EXPECT_EQ(tag.title(), QStringLiteral("Ωmega"));
        EXPECT_EQ(tag.artist(), QStringLiteral("Café"));
        EXPECT_EQ(tag.album(), "Alb");
        EXPECT_EQ(tag.track(), "3/12");
        EXPECT_EQ(tag.year(), "1998");
        // The stored reference "(17)" is shown as Rock.
        EXPECT_EQ(tag.genre(), "Rock");
        const auto comment = tag.getUnicodeComment();
        ASSERT_TRUE(comment.has_value());
        EXPECT_EQ(comment->language, "eng");
        EXPECT_EQ(comment->description, "desc");
        EXPECT_EQ(comment->content, "text");
        const auto cover = tag.getUnicodeCoverPicture(tag.frameExists("APIC"));
        ASSERT_TRUE(cover.has_value());
        EXPECT_EQ(cover->mimeType, "image/png");
        EXPECT_EQ(cover->pictureType, 3);
        EXPECT_EQ(cover->description, "cover");
        EXPECT_EQ(cover->data, picture);

        // A peer reads the same from the file.
        const QString path = dir + "/old.mp3";
        // 300 bytes of 0x55 follow the tag so mutagen sees a tag with data behind it.
        test::writeAll(path, c.bytes + QByteArray(300, '\x55'));
        const QJsonObject peer = mutagenRead(path);
        EXPECT_EQ(peer["version"].toInt(), 2);
        EXPECT_EQ(peer["TIT2"].toString(), tag.title());
        EXPECT_EQ(peer["TPE1"].toString(), tag.artist());
        EXPECT_EQ(peer["TALB"].toString(), tag.album());
        EXPECT_EQ(peer["TRCK"].toString(), tag.track());
        EXPECT_EQ(peer["TYER"].toString(), tag.year());
        // With translate=False mutagen reports TCON as stored, "(17)", so it goes through the same
        // resolution before comparing.
        EXPECT_EQ(Id3v2Tag::resolveGenre(peer["TCON"].toString()), tag.genre());
        EXPECT_EQ(peer["COMM"].toArray(), (QJsonArray{"eng", "desc", "text"}));
        const QJsonArray peerCover = peer["APIC"].toArray();
        ASSERT_EQ(peerCover.size(), 4);
        EXPECT_EQ(peerCover[1].toInt(), 3);
        EXPECT_EQ(peerCover[2].toString(), "cover");
        EXPECT_EQ(peerCover[3].toString(), QString::fromLatin1(picture.toHex()));
    }

    // 2.2 defined a compression flag but no way to compress: such a tag holds nothing readable.
    Id3v2Tag compressed;
    // Tag flag 0x40 is the 2.2 compression flag. The load succeeds but the frames are not parsed,
    // so the count is 0.
    ASSERT_EQ(compressed.loadFromBytes(tagBytes(2, 0x40, frames)), Load::Loaded);
    EXPECT_EQ(compressed.frameCount(), 0);
}

// A 2.2 tag is never written: a save puts a 2.3 tag holding its frames in
// front and leaves the old file, 2.2 tag and audio, untouched behind it.
TEST(Id3v2Tag, Version22IsUpgradedInFrontOfTheOldTag)
{
    const QString path = test::freshDir("id3v22write") + "/old.mp3";
    const QByteArray audio = makeAudio(path);
    const QByteArray picture = samplePicture(300);
    // The old file is a 2.2 tag with 100 bytes of padding followed by the audio. All of it is
    // expected, unchanged, behind the new tag.
    const QByteArray old = tagBytes(2, 0, version22Frames(picture), 100) + audio;
    test::writeAll(path, old);

    Id3v2Tag tag;
    ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
    ASSERT_TRUE(tag.setUnicodeText("TIT2", "new"));
    ASSERT_EQ(tag.saveToFile(path), Save::Written);
    // After the save the tag reports 2.3, the version actually written.
    EXPECT_EQ(tag.majorVersion(), 3);

    const QByteArray after = test::readAll(path);
    // A 2.3 header, revision 0 and no tag flags set.
    EXPECT_EQ(after.left(6), QByteArray("ID3\x03\x00\x00", 6));
    // Everything after the new tag is the whole old file, 2.2 tag included.
    EXPECT_EQ(after.mid(tagEnd(after)), old);
    const QJsonObject peer = mutagenRead(path);
    EXPECT_EQ(peer["version"].toInt(), 3);
    EXPECT_EQ(peer["TIT2"].toString(), "new");
    EXPECT_EQ(peer["TPE1"].toString(), QStringLiteral("Café"));
    EXPECT_EQ(peer["TALB"].toString(), "Alb");
    EXPECT_EQ(peer["TYER"].toString(), "1998");
    // The genre reference is carried over as stored, not resolved to its name.
    EXPECT_EQ(peer["TCON"].toString(), "(17)");
    EXPECT_EQ(peer["TRCK"].toString(), "3/12");
    EXPECT_EQ(peer["COMM"].toArray(), (QJsonArray{"eng", "desc", "text"}));
    EXPECT_EQ(peer["APIC"].toArray(), (QJsonArray{"image/png", 3, "cover", QString::fromLatin1(picture.toHex())}));

    // Saved again, the new tag is rewritten in place and the old one still follows.
    Id3v2Tag again;
    ASSERT_EQ(again.loadFromFile(path), Load::Loaded);
    EXPECT_EQ(again.majorVersion(), 3);
    EXPECT_EQ(again.title(), "new");
    // Reading the new 2.3 tag resolves the carried reference to Rock.
    EXPECT_EQ(again.genre(), "Rock");
    ASSERT_TRUE(again.setUnicodeText("TIT2", "newer"));
    ASSERT_EQ(again.saveToFile(path), Save::Written);
    const QByteArray last = test::readAll(path);
    // An equal file size shows that the second save rewrote the 2.3 tag within its own space
    // instead of adding another tag in front.
    EXPECT_EQ(last.size(), after.size());
    EXPECT_EQ(last.mid(tagEnd(last)), old);
    EXPECT_EQ(mutagenRead(path)["TIT2"].toString(), "newer");
}

TEST(Id3v2Tag, DecodesEachTextEncoding)
{
    const QString omega = QStringLiteral("Ωmega");
    const struct {
        const char *name;
        QByteArray body;
        QString text;
    } cases[] = {
        {"latin-1", QByteArray("\x00" "Caf\xe9\x00", 6), QStringLiteral("Café")},
        {"8-bit field holding UTF-8", QByteArray(1, '\0') + QStringLiteral("Café").toUtf8(), QStringLiteral("Café")},
        {"no terminator", QByteArray("\x00" "abc", 4), "abc"},
        {"utf-16 FF FE", "\x01\xFF\xFE" + utf16le(omega) + QByteArray(2, '\0'), omega},
        {"utf-16 FE FF", "\x01\xFE\xFF" + utf16be(omega) + QByteArray(2, '\0'), omega},
        {"utf-16 without mark", "\x01" + utf16le(omega), omega},
        {"terminator on a character boundary", "\x01\xFF\xFE" + utf16le(QStringLiteral("A\u0100")) + QByteArray(2, '\0'),
         QStringLiteral("A\u0100")},
        {"odd trailing byte", "\x01\xFF\xFE" + utf16le("AB") + "C", "AB"},
        {"utf-16be", "\x02" + utf16be(omega) + QByteArray(2, '\0'), omega},
        {"unknown encoding", "\x07" "abc", ""},
        {"encoding byte only", QByteArray(1, '\x01'), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every body here is under 128 bytes, so frame3 and frame4 give identical bytes and only
        // the version in the tag header differs.
        for (quint8 version : {3, 4}) {
            const QByteArray frame = version == 3 ? frame3("TIT2", c.body) : frame4("TIT2", c.body);
            Id3v2Tag tag;
            ASSERT_EQ(tag.loadFromBytes(tagBytes(version, 0, frame, 20)), Load::Loaded);
            EXPECT_EQ(tag.title(), c.text);
        }
    }
}

// A 2.4 text frame may hold several values, each ended by the encoding's
// terminator; all are shown. In 2.3 a zero ends the text and the rest is junk.
TEST(Id3v2Tag, ShowsEveryValueOfA24TextFrame)
{
    const QString omega = QStringLiteral("Ωmega");
    const QByteArray bomOmega = "\xFF\xFE" + utf16le(omega);
    const QByteArray z1(1, '\0'), z2(2, '\0');
    const struct {
        const char *name;
        QByteArray body;
        QString v4, v3;
    } cases[] = {
        {"latin-1", z1 + "one" + z1 + "two" + z1 + "three", "one; two; three", "one"},
        {"utf-8, terminated", "\x03" + omega.toUtf8() + z1 + "second" + z1, omega + "; second", omega},
        {"empty values are left out", "\x03" "a" + z1 + z1 + "b" + z1 + z1, "a; b", "a"},
        {"utf-16, a mark on each value", "\x01" + bomOmega + z2 + "\xFE\xFF" + utf16be("zwei") + z2,
         omega + "; zwei", omega},
        {"utf-16be", "\x02" + utf16be(omega) + z2 + utf16be("b"), omega + "; b", omega},
        {"utf-16, more bytes after the end", "\x01" + bomOmega + z2 + "junk", omega + QStringLiteral("; \u756a\u6b6e"),
         omega},
        {"one value", "\x03" "only", "only", "only"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Id3v2Tag v4;
        ASSERT_EQ(v4.loadFromBytes(tagBytes(4, 0, frame4("TPE1", c.body))), Load::Loaded);
        EXPECT_EQ(v4.artist(), c.v4);
        Id3v2Tag v3;
        ASSERT_EQ(v3.loadFromBytes(tagBytes(3, 0, frame3("TPE1", c.body))), Load::Loaded);
        EXPECT_EQ(v3.artist(), c.v3);
    }

    // Written by mutagen, read by it and by us the same; each genre is resolved
    // on its own and a name given twice shows once.
    const QString path = test::freshDir("id3multi") + "/multi.mp3";
    const QByteArray audio = makeAudio(path);
    // All four encodings go through 2.4, the only version that defines the last two.
    for (int encoding : {0, 1, 2, 3}) {
        SCOPED_TRACE(encoding);
        test::writeAll(path, audio);
        // Writes multi-valued title, artist and genre frames, then prints mutagen's own view
        // joined with "; ". The genres list resolves 17 to Rock, and dict.fromkeys drops the
        // repeated Rock while keeping first-seen order, giving "Rock; Pop".
        const QByteArray peer = runPython(QStringLiteral(R"(
import sys
from mutagen.id3 import ID3, TPE1, TCON, TIT2
enc = int(sys.argv[2])
t = ID3()
t.add(TIT2(encoding=enc, text=['Café', 'Zwei']))
t.add(TPE1(encoding=enc, text=['Ann', 'Bo Öst', 'Cy']))
t.add(TCON(encoding=enc, text=['17', 'Pop', 'Rock']))
t.save(sys.argv[1], v2_version=4)
t = ID3(sys.argv[1])
sys.stdout.buffer.write('\n'.join(['; '.join(t['TIT2'].text), '; '.join(t['TPE1'].text),
                                   '; '.join(dict.fromkeys(t['TCON'].genres))]).encode('utf-8'))
)"),
                                          {path, QString::number(encoding)});
        const QStringList expected = QString::fromUtf8(peer).split(u'\n');
        // The peer's view is checked first, so a change in mutagen fails here and not as a
        // mismatch in Id3v2Tag.
        ASSERT_EQ(expected, (QStringList{QStringLiteral("Café; Zwei"), QStringLiteral("Ann; Bo Öst; Cy"), "Rock; Pop"}));
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
        EXPECT_EQ(tag.title(), expected[0]);
        EXPECT_EQ(tag.artist(), expected[1]);
        EXPECT_EQ(tag.genre(), expected[2]);
    }
}

// Some taggers (iTunes among them) wrote 2.4 frames with the plain 32-bit
// sizes of 2.3. Where the sync-safe reading does not step from frame to frame
// and the plain one does, the tag is read with plain sizes; a peer agrees.
TEST(Id3v2Tag, Reads24TagsWrittenWithPlainFrameSizes)
{
    // 300 bytes: 00 00 01 2C, which read sync-safe is 172 and lands inside the text.
    const QByteArray longText = latinText(QByteArray(298, 'L'));
    ASSERT_EQ(longText.size(), 300);
    const QString longTitle(298, u'L');
    const struct {
        const char *name;
        QByteArray frames;
        quint32 padding;
        QString title, artist;
    } cases[] = {
        {"followed by frames", frame3("TIT2", longText) + frame3("TPE1", latinText("after")), 0, longTitle, "after"},
        {"followed by padding", frame3("TPE1", latinText("first")) + frame3("TIT2", longText), 200, longTitle,
         "first"},
        {"ending the tag", frame3("TPE1", latinText("first")) + frame3("TIT2", longText), 0, longTitle, "first"},
        // 256 bytes sync-safe is 02 00, plain 01 00: both can be read, the sync-safe one steps right.
        {"sync-safe stays sync-safe", frame4("TIT2", latinText(QByteArray(254, 'S'))) + frame4("TPE1", latinText("b")),
         100, QString(254, u'S'), "b"},
    };
    const QString dir = test::freshDir("id3plain");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = tagBytes(4, 0, c.frames, c.padding);
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromBytes(bytes), Load::Loaded);
        // Exactly two frames, showing that neither size reading left a stray partial frame behind.
        EXPECT_EQ(tag.frameCount(), 2);
        EXPECT_EQ(tag.title(), c.title);
        EXPECT_EQ(tag.artist(), c.artist);

        const QString path = dir + "/plain.mp3";
        // mutagen gets the same bytes to confirm it chooses the same size reading.
        test::writeAll(path, bytes + QByteArray(300, '\x55'));
        const QJsonObject peer = mutagenRead(path);
        EXPECT_EQ(peer["TIT2"].toString(), c.title);
        EXPECT_EQ(peer["TPE1"].toString(), c.artist);
    }
}

TEST(Id3v2Tag, ResolvesGenreReferences)
{
    const struct {
        QString stored, shown;
    } cases[] = {
        {"(17)", "Rock"},
        {"17", "Rock"},
        {"0", "Blues"},
        {"(17)Rock & Roll", "Rock & Roll"},
        {"(4)(17)", "Disco"},
        {"(RX)", "Remix"},
        {"(CR)", "Cover"},
        {"((Live)", "(Live)"},
        {"(17)((Live)", "(Live)"},
        {"(Live) Bootleg", "(Live) Bootleg"},
        {"(200)", "(200)"},
        {"Jazz", "Jazz"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Id3v2Tag::resolveGenre(c.stored), c.shown) << c.stored.toStdString();

    Id3v2Tag tag;
    // A 2.4 TCON in UTF-8 with two values separated by a zero. The explicit length of 7 keeps the
    // bytes after the zero, and each value is resolved on its own.
    ASSERT_EQ(tag.loadFromBytes(tagBytes(4, 0, frame4("TCON", QByteArray("\x03" "52\0Pop", 7)) + frame4("TDRC", latinText("1987-06")))),
              Load::Loaded);
    EXPECT_EQ(tag.genre(), "Electronic; Pop");
    // The year is the first four characters of TDRC, so 1987-06 shows as 1987.
    EXPECT_EQ(tag.year(), "1987");
}

TEST(Id3v2Tag, UndoesUnsynchronisation)
{
    // ÿ is U+00FF, which little-endian UTF-16 stores as FF 00, so the title body holds FF bytes
    // for the stuffing to act on.
    const QString title = QStringLiteral("ÿÿ\u00ff end");
    // TALB's 255-byte body makes its size field end in FF, which the whole-tag
    // stuffing of 2.3 touches too.
    const QByteArray album(255, '\xFF');
    const QByteArray plain3 = frame3("TIT2", "\x01\xFF\xFE" + utf16le(title) + QByteArray(2, '\0'))
        + frame3("TALB", QByteArray(1, '\0') + album.left(254)) + frame3("TPE1", latinText("after"));
    // In 2.3 the flag sits in the tag header and the stuffing covers frame headers and bodies
    // alike.
    const QByteArray v3 = tagBytes(3, 0x80, unsynchronise(plain3), 30);

    const QByteArray body4 = "\x01\xFF\xFE" + utf16le(title) + QByteArray(2, '\0');
    const QByteArray stuffed4 = unsynchronise(body4);
    // 2.4 unsynchronises per frame. Flag 0x0002 marks the stuffing and 0x0001 the four-byte
    // sync-safe length of the unstuffed body placed before it; the frame size counts that length
    // plus the stuffed bytes, and the tag flags stay 0.
    const QByteArray v4 = tagBytes(4, 0,
                                   frame4("TIT2", syncSafe(quint32(body4.size())) + stuffed4, 0x0003)
                                       + frame4("TPE1", latinText("after")),
                                   30);

    const QString dir = test::freshDir("id3unsync");
    for (const QByteArray &bytes : {v3, v4}) {
        // Byte 3 is the major version, which tells the two cases apart.
        SCOPED_TRACE(bytes[3] == 3 ? "2.3 whole tag" : "2.4 frame");
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromBytes(bytes), Load::Loaded);
        EXPECT_EQ(tag.title(), title);
        EXPECT_EQ(tag.artist(), "after");
        if (bytes[3] == 3) {
            // Only the 2.3 case holds an album frame.
            EXPECT_EQ(tag.album(), QString::fromLatin1(album.left(254)));
        }

        // Saved, the frames come out plain and a peer reads the same.
        const QString path = dir + QStringLiteral("/u%1.mp3").arg(int(bytes[3]));
        const QByteArray audio = makeAudio(path);
        test::writeAll(path, bytes + audio);
        // Loaded again from the file so the save has a file to write to.
        ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
        ASSERT_EQ(tag.saveToFile(path), Save::Written);
        const QByteArray saved = test::readAll(path);
        // The file keeps its size, because the unstuffed frames are shorter than the stuffed ones
        // and fit in the old tag's space.
        EXPECT_EQ(saved.size(), bytes.size() + audio.size());
        // Byte 5 is the tag flags, and the unsynchronisation bit must be clear after the save.
        EXPECT_EQ(quint8(saved[5]) & 0x80, 0);
        EXPECT_EQ(saved.mid(tagEnd(saved)), audio);
        const QJsonObject peer = mutagenRead(path);
        EXPECT_EQ(peer["TIT2"].toString(), title);
        EXPECT_EQ(peer["TPE1"].toString(), "after");
    }
}

TEST(Id3v2Tag, ParsesExtendedHeaders)
{
    const QByteArray frames = frame3("TIT2", latinText("t"));
    {
        // A 2.3 extended header: a size of 10 that does not count its own four bytes, flags 0x8000
        // for a CRC, a padding size of 0, then the four CRC bytes.
        const QByteArray ext = be32(10) + be16(0x8000) + be32(0) + QByteArray("\xDE\xAD\xBE\xEF", 4);
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromBytes(tagBytes(3, 0x40, ext + frames)), Load::Loaded);
        EXPECT_TRUE(tag.extendedHeader());
        EXPECT_EQ(tag.extendedHeader3().size, 10u);
        EXPECT_TRUE(tag.extendedHeader3().crcPresent);
        EXPECT_EQ(tag.extendedHeader3().data.size(), 8);
        EXPECT_EQ(tag.title(), "t");
    }
    {
        // Update (no data), CRC (5 bytes) and restrictions 01 1 10 1 11.
        const QByteArray flagData = QByteArray("\x00" "\x05" "\x01\x02\x03\x04\x05" "\x01" "\x77", 9);
        // In 2.4 the size, 15, counts the whole extended header: four size bytes, the flag-byte
        // count 01, flags 0x70 (update, CRC and restrictions), then nine bytes of flag data.
        const QByteArray ext = syncSafe(6 + 9) + QByteArray("\x01\x70", 2) + flagData;
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromBytes(tagBytes(4, 0x40, ext + frame4("TIT2", latinText("t")))), Load::Loaded);
        const Id3v2ExtendedHeader4 &x = tag.extendedHeader4();
        EXPECT_EQ(x.size, 15u);
        EXPECT_TRUE(x.tagIsAnUpdate);
        EXPECT_TRUE(x.crcPresent);
        EXPECT_TRUE(x.tagRestrictions);
        EXPECT_EQ(x.extendedFlagsData, flagData);
        EXPECT_EQ(x.tagRestrictionsData, 0x77);
        using X = Id3v2ExtendedHeader4;
        EXPECT_EQ(x.tagSize, X::TagSizeRestriction::NoMoreThan64FramesAnd128KBTotalTagSize);
        EXPECT_EQ(x.textEncoding, X::TextEncodingRestriction::OnlyEncodedWithISO88591OrUTF8);
        EXPECT_EQ(x.textFieldsSize, X::TextFieldsSizeRestriction::NoStringIsLongerThan128Characters);
        EXPECT_EQ(x.imageEncoding, X::ImageEncodingRestriction::ImagesAreEncodedOnlyWithPNGOrJPEG);
        EXPECT_EQ(x.imageSize, X::ImageSizeRestriction::AllImagesAreExactly64x64PixelsUnlessRequiredOtherwise);
        EXPECT_EQ(tag.title(), "t");
    }
    {
        // The flag is set but a frame follows straight away.
        Id3v2Tag tag;
        // The flag alone does not make an extended header; the bytes are read as the TIT2 frame
        // that they are.
        ASSERT_EQ(tag.loadFromBytes(tagBytes(3, 0x40, frames)), Load::Loaded);
        EXPECT_FALSE(tag.extendedHeader());
        EXPECT_EQ(tag.title(), "t");
    }
}

TEST(Id3v2Tag, InflatesCompressedFrames)
{
    const QByteArray body = latinText("squeezed title");
    // qCompress gives a 4-byte big-endian length and the zlib stream: the 2.3 layout exactly.
    const QByteArray packed = qCompress(body);
    // Flag 0x0080 is the 2.3 compression flag. The body is qCompress output unchanged.
    const QByteArray v3 = tagBytes(3, 0, frame3("TIT2", packed, 0x0080) + frame3("TPE1", latinText("a")));
    // In 2.4, flag 0x0008 is compression and 0x0001 the data length indicator. The body is the
    // sync-safe unpacked size followed by the zlib stream without qCompress's four-byte length.
    const QByteArray v4 =
        tagBytes(4, 0, frame4("TIT2", syncSafe(quint32(body.size())) + packed.mid(4), 0x0009) + frame4("TPE1", latinText("a")));
    const QString dir = test::freshDir("id3zlib");
    for (const QByteArray &bytes : {v3, v4}) {
        SCOPED_TRACE(int(bytes[3]));
        const QString path = dir + QStringLiteral("/z%1.mp3").arg(int(bytes[3]));
        test::writeAll(path, bytes + QByteArray(400, '\x55'));
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
        EXPECT_EQ(tag.title(), "squeezed title");
        // Once inflated the frame no longer counts as compressed, so the save writes it plain.
        EXPECT_FALSE(tag.frames()[0].compressed);
        EXPECT_EQ(tag.artist(), "a");
        // Written back plain.
        ASSERT_EQ(tag.saveToFile(path), Save::Written);
        const QByteArray saved = test::readAll(path);
        // The first frame starts right after the ten-byte tag header, and bytes 18 and 19 are its
        // flags.
        EXPECT_EQ(saved.mid(10, 4), "TIT2");
        EXPECT_EQ(saved.mid(18, 2), QByteArray(2, '\0'));
        EXPECT_EQ(mutagenRead(path)["TIT2"].toString(), "squeezed title");
    }

    // Damaged or oversized streams are kept as stored, still flagged compressed.
    const QByteArray bomb = qCompress(QByteArray(40 * 1024 * 1024, '\0'));
    ASSERT_GT(bomb.size(), 16 * 1024);
    for (const QByteArray &stored : {QByteArray("\x00\x00\x00\x10" "garbage!", 12), bomb}) {
        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromBytes(tagBytes(3, 0, frame3("TIT2", stored, 0x0080))), Load::Loaded);
        ASSERT_EQ(tag.frameCount(), 1);
        EXPECT_TRUE(tag.frames()[0].compressed);
        // What is kept is the stream without the four-byte length that precedes it in a 2.3
        // compressed frame.
        EXPECT_EQ(tag.frames()[0].body, stored.mid(4));
    }
}

TEST(Id3v2Tag, HostileHeadersGiveAResult)
{
    const QByteArray ok3 = frame3("TIT2", latinText("one"));
    const QByteArray ok4 = frame4("TIT2", latinText("one"));
    const struct {
        const char *name;
        QByteArray bytes;
        Load result;
        int frames;
    } cases[] = {
        {"empty", {}, Load::NoTag, 0},
        {"magic only", "ID3", Load::NoTag, 0},
        {"no magic", "TAG" + QByteArray(200, 'x'), Load::NoTag, 0},
        {"version 2.1", tagBytes(1, 0, frame2("TT2", latinText("a"))), Load::UnsupportedVersion, 0},
        {"2.2 frame cut short", QByteArray("ID3\x02\x00\x00\x00\x00\x00\x20", 10) + QByteArray("TT2\x00\x00\x05" "abcd", 10), Load::Loaded, 0},
        {"2.2 frame size past the tag end", tagBytes(2, 0, frame2("TT2", latinText("a")) + "TP1\xFF\xFF\xFF" "abc"), Load::Loaded, 1},
        {"2.2 lower-case frame ID", tagBytes(2, 0, frame2("Tt2", latinText("a"))), Load::Loaded, 0},
        {"2.2 picture shorter than its header", tagBytes(2, 0, frame2("PIC", QByteArray("\x00PN", 3))), Load::Loaded, 1},
        {"version 2.5", tagBytes(5, 0, ok4), Load::UnsupportedVersion, 0},
        {"tag size not sync-safe", QByteArray("ID3\x03\x00\x00\x00\x00\x00\x80", 10) + ok3, Load::NoTag, 0},
        {"header cut short", QByteArray("ID3\x04\x00\x00\x00\x00", 8), Load::NoTag, 0},
        {"tag size past the end", QByteArray("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + ok3, Load::Loaded, 1},
        {"frame size past the tag end", tagBytes(3, 0, ok3 + "TPE1" + be32(1000) + be16(0) + "abc"), Load::Loaded, 1},
        {"frame running into the audio", tagBytes(3, 0, ok3 + "TPE1" + be32(40) + be16(0)) + QByteArray(100, 'a'),
         Load::Loaded, 1},
        {"frame size 0xFFFFFFFF", tagBytes(3, 0, "TIT2" + be32(0xFFFFFFFF) + be16(0) + "abc"), Load::Loaded, 0},
        {"2.4 size with top bits set", tagBytes(4, 0, "TIT2" + QByteArray("\xFF\xFF\xFF\xFF\x00\x00", 6) + "abc"),
         Load::Loaded, 0},
        {"zero-size frame", tagBytes(3, 0, frame3("TIT2", {}) + frame3("TPE1", latinText("b"))), Load::Loaded, 2},
        {"one stray word is skipped", tagBytes(3, 0, ok3 + "xxxx" + frame3("TPE1", latinText("b"))), Load::Loaded, 2},
        {"two stray words end the list", tagBytes(3, 0, ok3 + "xx!xyyyy" + frame3("TPE1", latinText("b"))),
         Load::Loaded, 1},
        {"lower-case frame ID", tagBytes(3, 0, frame3("Tit2", latinText("a")) + ok3), Load::Loaded, 0},
        {"padding ends the list", tagBytes(4, 0, ok4, 100), Load::Loaded, 1},
        {"extended header larger than the tag", tagBytes(3, 0x40, be32(0x7F7F) + be16(0) + ok3), Load::Loaded, 0},
        {"2.4 extended header larger than the tag", tagBytes(4, 0x40, QByteArray("\x7F\x7F\x7F\x7F\x01\x00", 6) + ok4),
         Load::Loaded, 0},
        {"2.4 extended header flag data cut", tagBytes(4, 0x40, syncSafe(6) + QByteArray("\x01\x70", 2) + ok4),
         Load::Loaded, 1},
        {"extended header cut short", tagBytes(3, 0x40, "\x00\x00"), Load::Loaded, 0},
        {"2.3 compressed frame too short", tagBytes(3, 0, frame3("TIT2", "ab", 0x0080)), Load::Loaded, 0},
        {"2.4 length indicator too short", tagBytes(4, 0, frame4("TIT2", "abc", 0x0001)), Load::Loaded, 0},
        {"2.4 unsynchronised, ends in FF", tagBytes(4, 0, frame4("TIT2", "\x00\xFF", 0x0002)), Load::Loaded, 1},
        {"2.3 unsynchronised, ends in FF", tagBytes(3, 0x80, ok3 + "\xFF"), Load::Loaded, 1},
        {"footer flag without footer", tagBytes(4, 0x10, ok4), Load::Loaded, 1},
        {"APIC without picture type", tagBytes(3, 0, frame3("APIC", QByteArray("\x00image/png", 10))), Load::Loaded, 1},
        {"COMM shorter than its language", tagBytes(3, 0, frame3("COMM", "\x01" "en")), Load::Loaded, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Id3v2Tag tag;
        EXPECT_EQ(tag.loadFromBytes(c.bytes), c.result);
        EXPECT_EQ(tag.frameCount(), c.frames);
        // isLoaded is true exactly when the result is Loaded.
        EXPECT_EQ(tag.isLoaded(), c.result == Load::Loaded);
        if (c.result != Load::Loaded) {
            // A failed load leaves the version at 3, the same version an untagged file reports.
            EXPECT_EQ(tag.majorVersion(), 3);
        }
        // Every reader on whatever was kept.
        (void)tag.title();
        (void)tag.genre();
        (void)tag.year();
        (void)tag.getUnicodeComment();
        // Every index is tried as a picture, including frames that are not APIC, and none must
        // fail.
        for (int i = 0; i < tag.frameCount(); ++i)
            (void)tag.getUnicodeCoverPicture(i);
    }
    Id3v2Tag tag;
    EXPECT_EQ(tag.loadFromBytes(tagBytes(3, 0, frame3("APIC", QByteArray("\x00image/png", 10)))), Load::Loaded);
    // An APIC body that ends before its picture type gives no picture, and index 1 lies past the
    // single frame.
    EXPECT_FALSE(tag.getUnicodeCoverPicture(0).has_value());
    EXPECT_FALSE(tag.getUnicodeCoverPicture(1).has_value());
    EXPECT_FALSE(tag.getUnicodeComment().has_value());
}

TEST(Id3v2Tag, ClaimedTagSizeIsNotReadAtOnce)
{
    // A header claiming 256 MB in a file that large: only the frames there are count.
    const QString path = test::freshDir("id3claim") + "/claims.mp3";
    // Size bytes 7F7F7F7F claim the largest sync-safe size, about 256 MB, while only one frame
    // follows.
    test::writeAll(path, QByteArray("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10) + frame3("TIT2", latinText("one")));
    {
        QFile f(path);
        // Resized to 300 MB so the claimed tag lies wholly inside the file and its size cannot be
        // rejected as past the end.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(300ll << 20)); // sparse: nothing is written
    }
    const qint64 before = test::bytesReadByProcess();
    ASSERT_GE(before, 0);
    Id3v2Tag tag;
    EXPECT_EQ(tag.loadFromFile(path), Load::Loaded);
    EXPECT_EQ(tag.title(), "one");
    EXPECT_EQ(tag.frameCount(), 1);
    // Under one megabyte read shows that the load stops where the frames end instead of reading
    // the claimed size in one go.
    EXPECT_LT(test::bytesReadByProcess() - before, 1 << 20);
}

TEST(Id3v2Tag, MissingFileLoadsNothing)
{
    const QString dir = test::freshDir("id3missing");
    // Both a missing file and a directory give CannotOpen, and neither leaves a file name or text
    // behind.
    for (const QString &path : {dir + "/nothing.mp3", dir}) {
        Id3v2Tag tag;
        EXPECT_EQ(tag.loadFromFile(path), Load::CannotOpen);
        EXPECT_FALSE(tag.isLoaded());
        EXPECT_TRUE(tag.fileName().isEmpty());
        EXPECT_TRUE(tag.title().isEmpty());
    }
}

// Edits written by us, in place and by rewriting the file, in both versions;
// a peer must read back the same texts and the audio must not change.
TEST(Id3v2Tag, WritesWhatPeersReadBack)
{
    const QString dir = test::freshDir("id3write");
    const QString title = QStringLiteral("Ωmega – ß");
    const QString artist = QStringLiteral("Ünïcødé 😀");
    const QByteArray cover = samplePicture(6000);
    for (int version : {3, 4}) {
        // Without growth mutagen writes 4000 bytes of padding so the edits fit in place; with
        // growth it writes none and a 6000-byte cover is added, forcing a rewrite.
        for (bool grows : {false, true}) {
            SCOPED_TRACE(QStringLiteral("v2.%1 %2").arg(version).arg(grows ? "rewrite" : "in place").toStdString());
            const QString path = dir + QStringLiteral("/w%1%2.mp3").arg(version).arg(grows);
            const QByteArray audio = makeAudio(path);
            mutagenWrite(path, {version, 0, "old", "old", "old", "1990", "Pop", "1", "", "old", "", ""}, grows ? 0 : 4000,
                         "x");
            // Owner read-write and group read only, so the rewrite can be checked to carry the
            // permissions over to the new file.
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
            const QByteArray before = test::readAll(path);
            const qint64 oldEnd = tagEnd(before);
            ASSERT_EQ(before.mid(oldEnd), audio);

            Id3v2Tag tag;
            ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
            EXPECT_EQ(tag.title(), "old");
            ASSERT_TRUE(tag.setUnicodeText("TIT2", title));
            ASSERT_TRUE(tag.setUnicodeText("TPE1", artist));
            ASSERT_TRUE(tag.setUnicodeText("TALB", QStringLiteral("Ζ")));
            ASSERT_TRUE(tag.setUnicodeText("TYER", "2024"));
            ASSERT_TRUE(tag.setUnicodeText("TCON", "Rock"));
            ASSERT_TRUE(tag.setUnicodeText("TRCK", "3/12"));
            ASSERT_TRUE(tag.setUnicodeComment("COMM", QStringLiteral("Grüße – Ω"), QStringLiteral("Beschreibung ü"), "deu"));
            if (grows) {
                ASSERT_TRUE(tag.setUnicodeCoverPicture({cover, 4, QStringLiteral("Rückseite"), "image/png"}));
            }
            ASSERT_EQ(tag.saveToFile(path), Save::Written);

            const QByteArray after = test::readAll(path);
            const qint64 newEnd = tagEnd(after);
            EXPECT_EQ(after.mid(0, 5), QByteArray("ID3") + char(version) + '\0');
            // Byte 5 of zero means the tag is written with no unsynchronisation, extended header
            // or other flags.
            EXPECT_EQ(after[5], '\0');
            EXPECT_EQ(after.mid(newEnd), audio);
            if (grows) {
                EXPECT_GT(newEnd, oldEnd);
                // A rewritten tag gets 4096 bytes of padding.
                EXPECT_EQ(tag.paddingSize(), 4096);
                // 0x7077 keeps the owner, group and other bits of QFile's permissions and drops
                // the bits that describe the current user.
                EXPECT_EQ(QFileInfo(path).permissions() & 0x7077,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
            } else {
                EXPECT_EQ(after.size(), before.size());
                EXPECT_EQ(newEnd, oldEnd);
                // An in-place save leaves the rest of mutagen's 4000 padding bytes as padding.
                EXPECT_GT(tag.paddingSize(), 3000);
            }
            // The padding is zeros right up to the tag end.
            EXPECT_EQ(after.mid(newEnd - tag.paddingSize(), tag.paddingSize()), QByteArray(tag.paddingSize(), '\0'));
            // Hidden files are listed as well, so any leftover copy whose name contains ".w" would
            // be counted.
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(".w").size(), 0);

            const QJsonObject peer = mutagenRead(path);
            EXPECT_EQ(peer["version"].toInt(), version);
            EXPECT_EQ(peer["TIT2"].toString(), title);
            EXPECT_EQ(peer["TPE1"].toString(), artist);
            EXPECT_EQ(peer["TALB"].toString(), QStringLiteral("Ζ"));
            EXPECT_EQ(peer["TYER"].toString(), "2024");
            EXPECT_EQ(peer["TCON"].toString(), "Rock");
            EXPECT_EQ(peer["TRCK"].toString(), "3/12");
            EXPECT_EQ(peer["COMM"].toArray(),
                      (QJsonArray{"deu", QStringLiteral("Beschreibung ü"), QStringLiteral("Grüße – Ω")}));
            if (grows) {
                EXPECT_EQ(peer["APIC"].toArray(),
                          (QJsonArray{"image/png", 4, QStringLiteral("Rückseite"), QString::fromLatin1(cover.toHex())}));
            }

            Id3v2Tag again;
            ASSERT_EQ(again.loadFromFile(path), Load::Loaded);
            EXPECT_EQ(again.title(), title);
            EXPECT_EQ(again.year(), "2024");
        }
    }
}

TEST(Id3v2Tag, OldTagSpaceIsReusedAsPadding)
{
    const QString path = test::freshDir("id3reuse") + "/r.mp3";
    const QByteArray audio(5000, '\x33');
    // A 4096-byte tag (header included) in front of the audio.
    const QByteArray old = tagBytes(3, 0, frame3("TIT2", latinText("old")), 4096 - 25);
    ASSERT_EQ(old.size(), 4096);
    test::writeAll(path, old + audio);
    Id3v2Tag tag;
    ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
    ASSERT_TRUE(tag.setUnicodeText("TIT2", QString(480, u'n'))); // 3 + 960 + 2 bytes of body
    ASSERT_EQ(tag.saveToFile(path), Save::Written);
    const QByteArray after = test::readAll(path);
    ASSERT_EQ(after.size(), old.size() + audio.size());
    // New tag without padding: ten header bytes, ten frame-header bytes and a 965-byte body, 985
    // in all, so 3111 bytes of the old space become padding.
    const int newTag = 10 + 10 + 965;
    EXPECT_EQ(tag.paddingSize(), 4096 - newTag);
    EXPECT_EQ(after.mid(newTag, 4096 - newTag), QByteArray(4096 - newTag, '\0'));
    EXPECT_EQ(after.mid(4096), audio);
    // The tag still ends at 4096, so the audio did not move.
    EXPECT_EQ(tagEnd(after), 4096);
}

TEST(Id3v2Tag, FileWithoutTagGetsOne)
{
    const QString dir = test::freshDir("id3new");
    const QString path = dir + "/plain.mp3";
    const QByteArray audio = makeAudio(path);
    // Saved through a link: the link stays, the file it points to gets the tag.
    const QString link = dir + "/link.mp3";
    // The save goes through the link, and afterwards the link must still be a link.
    ASSERT_TRUE(QFile::link(path, link));

    Id3v2Tag tag;
    // A file with no tag reports NoTag and version 3, and can still be edited and saved.
    EXPECT_EQ(tag.loadFromFile(link), Load::NoTag);
    EXPECT_EQ(tag.majorVersion(), 3);
    ASSERT_TRUE(tag.setUnicodeText("TIT2", QStringLiteral("Ωmega – ß")));
    // A lower-case frame ID is rejected.
    EXPECT_FALSE(tag.setUnicodeText("tit2", "x"));
    ASSERT_EQ(tag.saveToFile(link), Save::Written);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const QByteArray after = test::readAll(path);
    ASSERT_TRUE(after.startsWith(QByteArray("ID3\x03\x00\x00", 6)));
    const qint64 end = tagEnd(after);
    EXPECT_EQ(after.mid(end - 4096, 4096), QByteArray(4096, '\0'));
    // The nine UTF-16 units of the title take 18 bytes, with one encoding byte, two for the FF FE
    // mark and two for the terminator; the frame header and tag header add ten each, and 4096
    // bytes of padding follow.
    EXPECT_EQ(end, 10 + (10 + 3 + 2 * 9 + 2) + 4096); // one TIT2 frame, then the padding
    EXPECT_EQ(after.mid(end), audio);
    EXPECT_EQ(mutagenRead(path)["TIT2"].toString(), QStringLiteral("Ωmega – ß"));

    // A path with no file yet gets a file holding just the tag.
    const QString fresh = dir + "/new.mp3";
    ASSERT_EQ(tag.saveToFile(fresh), Save::Written);
    // Saved to a path with no file, the file holds exactly the tag bytes and nothing after them.
    EXPECT_EQ(test::readAll(fresh), after.left(end));
}

TEST(Id3v2Tag, UnsupportedVersionStaysBehindANewTag)
{
    const QString path = test::freshDir("id3v25") + "/old.mp3";
    // A 2.5 header followed by 500 bytes. None of it is parsed, and all of it must stay behind the
    // new tag.
    const QByteArray old = QByteArray("ID3\x05\x00\x00\x00\x00\x00\x0E", 10) + "TIT2" + QByteArray("\x00\x00\x00\x04\x00\x00" "abcd", 10)
        + QByteArray(500, '\x44');
    test::writeAll(path, old);
    Id3v2Tag tag;
    ASSERT_EQ(tag.loadFromFile(path), Load::UnsupportedVersion);
    EXPECT_EQ(tag.frameCount(), 0);
    ASSERT_TRUE(tag.setUnicodeText("TIT2", "new"));
    ASSERT_EQ(tag.saveToFile(path), Save::Written);
    const QByteArray after = test::readAll(path);
    // Byte 3 is the major version, so the new tag is 2.3.
    EXPECT_EQ(after[3], '\x03');
    EXPECT_EQ(after.mid(tagEnd(after)), old);
}

TEST(Id3v2Tag, NothingToWriteLeavesTheFile)
{
    const QString path = test::freshDir("id3empty") + "/e.mp3";
    const QByteArray bytes = tagBytes(3, 0, frame3("TIT2", {}) + frame3("TPE1", {})) + QByteArray(300, 'a');
    test::writeAll(path, bytes);
    Id3v2Tag fresh;
    // A tag that was never loaded or edited has no frames and writes nothing.
    EXPECT_EQ(fresh.saveToFile(path), Save::NoFrames);
    Id3v2Tag empties;
    ASSERT_EQ(empties.loadFromFile(path), Load::Loaded);
    ASSERT_EQ(empties.frameCount(), 2);
    // Two frames with empty bodies count as no data, and the file stays as it was.
    EXPECT_EQ(empties.saveToFile(path), Save::NoFrameData);
    EXPECT_EQ(test::readAll(path), bytes);
}

TEST(Id3v2Tag, FailedRewriteKeepsTheOriginal)
{
    const QString dir = test::freshDir("id3fail");
    const QString path = dir + "/song.mp3";
    const QByteArray original = tagBytes(3, 0, frame3("TIT2", latinText("keep"))) + QByteArray(3000, '\x21');
    test::writeAll(path, original);
    ASSERT_EQ(test::readAll(path), original);

    Id3v2Tag tag;
    ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
    // The old tag has no padding, so the longer title forces a rewrite of the whole file.
    ASSERT_TRUE(tag.setUnicodeText("TIT2", QString(100, u'x'))); // no longer fits
    // A disk that fills up part way through the new copy, as far as this process can tell.
    Save saved = Save::OtherFailure;
    {
        // Caps the size of files this process may write while small is in scope, so the new copy
        // stops partway.
        test::FileSizeLimit small(2048);
        ASSERT_TRUE(small.active());
        saved = tag.saveToFile(path);
    }
    EXPECT_EQ(saved, Save::WriteError);
    // The original bytes are still in place after the failed write.
    EXPECT_EQ(test::readAll(path), original);
    // One file remains in the directory, so no partial copy is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

namespace {

// Every value mutagen sees in the frames several values and pictures live in.
QJsonObject mutagenValues(const QString &path)
{
    // Unlike mutagenRead, every text of TPE1, TCON and TIT2 is reported, along with every APIC
    // frame as mime, type, description and hex data.
    static const QString script = QStringLiteral(R"(
import sys, json
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
out = {'version': t.version[1]}
for k in ('TPE1', 'TCON', 'TIT2'):
    f = t.get(k)
    if f is not None:
        out[k] = [str(v) for v in f.text]
out['APIC'] = [[a.mime, int(a.type), a.desc, a.data.hex()] for a in t.getall('APIC')]
print(json.dumps(out))
)");
    return QJsonDocument::fromJson(runPython(script, {path})).object();
}

// Turns a string list into a JSON array for comparison with mutagenValues output.
QJsonArray jsonStrings(const QStringList &values)
{
    QJsonArray a;
    for (const QString &v : values)
        a.append(v);
    return a;
}

} // namespace

TEST(Id3v2Tag, SeveralValuesAreKeptApartIn24AndJoinedIn23)
{
    const QString dir = test::freshDir("id3values");
    const QStringList artists{QStringLiteral("Ann"), QStringLiteral("Bö Öst – Ω"), QStringLiteral("Cy 😀")};
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const QString path = dir + QStringLiteral("/v%1.mp3").arg(version);
        const QByteArray audio = makeAudio(path);
        // Written in UTF-16 so the edited frames start from encoding 1.
        mutagenWrite(path, {version, 1, "old", "old", "old", "1990", "Pop", "1", "", "old", "", ""}, 0, "x");

        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
        EXPECT_EQ(tag.textValues("TCON"), QStringList{"Pop"});
        // An empty value is dropped rather than written as a stray separator.
        ASSERT_TRUE(tag.setUnicodeTextValues("TPE1", QStringList{artists[0], QString(), artists[1], artists[2]}));
        // An empty list removes the frame, as the -1 from frameExists below shows.
        ASSERT_TRUE(tag.setUnicodeTextValues("TCON", {}));
        ASSERT_TRUE(tag.setUnicodeTextValues("TIT2", {QStringLiteral("Ünï")}));
        // An ID that is not four upper-case characters is rejected.
        EXPECT_FALSE(tag.setUnicodeTextValues("bad", {"x"}));
        EXPECT_EQ(tag.frameExists("TCON"), -1);
        ASSERT_EQ(tag.saveToFile(path), Save::Written);
        EXPECT_EQ(test::readAll(path).mid(tagEnd(test::readAll(path))), audio);

        // 2.4 keeps the three artists as separate values, while 2.3 stores them as one text joined
        // with "; ".
        const QStringList expected = version == 4 ? artists : QStringList{artists.join(QStringLiteral("; "))};
        const QJsonObject peer = mutagenValues(path);
        EXPECT_EQ(peer["version"].toInt(), version);
        EXPECT_EQ(peer["TPE1"].toArray(), jsonStrings(expected));
        EXPECT_EQ(peer["TIT2"].toArray(), QJsonArray{QStringLiteral("Ünï")});
        EXPECT_FALSE(peer.contains("TCON"));

        Id3v2Tag again;
        ASSERT_EQ(again.loadFromFile(path), Load::Loaded);
        EXPECT_EQ(again.textValues("TPE1"), expected);
        // artist() joins the values with "; " in either version.
        EXPECT_EQ(again.artist(), artists.join(QStringLiteral("; ")));
    }
}

TEST(Id3v2Tag, RemovingAndReplacingFramesTakesEveryDuplicate)
{
    const QByteArray frames = frame4("TPE1", latinText("first")) + frame4("TIT2", latinText("t"))
        + frame4("TPE1", latinText("second")) + frame4("TALB", latinText("a"));
    Id3v2Tag tag;
    ASSERT_EQ(tag.loadFromBytes(tagBytes(4, 0, frames)), Load::Loaded);
    // Both TPE1 frames are replaced by one frame holding both values, placed where the first TPE1
    // stood.
    ASSERT_TRUE(tag.setUnicodeTextValues("TPE1", {"new", "newer"}));
    QList<QByteArray> ids;
    for (const Id3v2Frame &f : tag.frames())
        ids.append(f.id);
    EXPECT_EQ(ids, (QList<QByteArray>{"TPE1", "TIT2", "TALB"}));
    EXPECT_EQ(tag.textValues("TPE1"), (QStringList{"new", "newer"}));

    // Loading again resets the frames, so the removal starts from both duplicates.
    ASSERT_EQ(tag.loadFromBytes(tagBytes(4, 0, frames)), Load::Loaded);
    EXPECT_TRUE(tag.removeFrames("TPE1"));
    // A second removal returns false, since no TPE1 is left.
    EXPECT_FALSE(tag.removeFrames("TPE1"));
    EXPECT_EQ(tag.frameCount(), 2);
    EXPECT_EQ(tag.frameExists("TPE1"), -1);
}

TEST(Id3v2Tag, PicturesAreAddedReplacedAndRemoved)
{
    const QString dir = test::freshDir("id3pictures");
    const TagPicture front{samplePicture(5000), QStringLiteral("image/png"), 3, QStringLiteral("Vorderseite ü")};
    const TagPicture back{QByteArray("\xFF\xD8\xFF\xE0 back", 9), QStringLiteral("image/jpeg"), 4, "back"};
    const TagPicture artist{QByteArray("GIF89a artist"), QStringLiteral("image/gif"), 8, QString()};
    // Builds the APIC list in the shape mutagenValues reports: mime, type, description, hex data.
    const auto peerList = [](const QList<TagPicture> &pictures) {
        QJsonArray a;
        for (const TagPicture &p : pictures)
            a.append(QJsonArray{p.mimeType, int(p.type), p.description, QString::fromLatin1(p.data.toHex())});
        return a;
    };
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const QString path = dir + QStringLiteral("/p%1.mp3").arg(version);
        const QByteArray audio = makeAudio(path);
        // Two pictures and a link to one on the web, written by a peer.
        runPython(QStringLiteral(R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2
t = ID3()
t.add(TIT2(encoding=3, text='t'))
t.add(APIC(encoding=3, mime='image/png', type=3, desc='one', data=b'\x89PNG\r\n\x1a\n1'))
t.add(APIC(encoding=3, mime='-->', type=4, desc='link', data=b'http://example.org/x.jpg'))
t.add(APIC(encoding=1, mime='image/jpeg', type=4, desc='zwei', data=b'\xff\xd8\xff 2'))
t.save(sys.argv[1], v2_version=int(sys.argv[2]))
)"),
                  {path, QString::number(version)});

        Id3v2Tag tag;
        ASSERT_EQ(tag.loadFromFile(path), Load::Loaded);
        // The peer chooses the frame order.
        QList<TagPicture> stored = tag.pictures();
        std::sort(stored.begin(), stored.end(), [](const auto &a, const auto &b) { return a.type < b.type; });
        EXPECT_EQ(stored, (QList<TagPicture>{{QByteArray("\x89PNG\r\n\x1a\n1"), "image/png", 3, "one"},
                                             {QByteArray("\xFF\xD8\xFF 2"), "image/jpeg", 4, "zwei"}}));

        tag.setPictures({front, back, artist});
        // pictures() returns the list in the order it was set.
        EXPECT_EQ(tag.pictures(), (QList<TagPicture>{front, back, artist}));
        ASSERT_EQ(tag.saveToFile(path), Save::Written);
        EXPECT_EQ(test::readAll(path).mid(tagEnd(test::readAll(path))), audio);
        EXPECT_EQ(mutagenValues(path)["APIC"].toArray(), peerList({front, back, artist}));

        tag.setPictures({back});
        ASSERT_EQ(tag.saveToFile(path), Save::Written);
        EXPECT_EQ(mutagenValues(path)["APIC"].toArray(), peerList({back}));

        // An empty list removes every APIC and leaves the other frames alone.
        tag.setPictures({});
        ASSERT_EQ(tag.saveToFile(path), Save::Written);
        const QJsonObject peer = mutagenValues(path);
        EXPECT_EQ(peer["APIC"].toArray(), QJsonArray{});
        EXPECT_EQ(peer["TIT2"].toArray(), QJsonArray{"t"});
    }

    // New pictures take the place of the first old one; without one they go last.
    Id3v2Tag tag;
    // The APIC body: encoding 0, "image/png" and its terminator, type 3, an empty description
    // ending in zero, and one data byte, fourteen bytes in all.
    ASSERT_EQ(tag.loadFromBytes(tagBytes(4, 0,
                                         frame4("TIT2", latinText("t"))
                                             + frame4("APIC", QByteArray("\0image/png\0\3\0x", 14))
                                             + frame4("TALB", latinText("a")))),
              Load::Loaded);
    tag.setPictures({front, back});
    QList<QByteArray> ids;
    for (const Id3v2Frame &f : tag.frames())
        ids.append(f.id);
    // The two new pictures take the place of the single old APIC, between TIT2 and TALB.
    EXPECT_EQ(ids, (QList<QByteArray>{"TIT2", "APIC", "APIC", "TALB"}));
    tag.removeFrames("APIC");
    tag.setPictures({artist});
    // With no APIC left to replace, the new picture goes after every other frame.
    EXPECT_EQ(tag.frames().last().id, "APIC");
    EXPECT_EQ(tag.pictures(), QList<TagPicture>{artist});
}
