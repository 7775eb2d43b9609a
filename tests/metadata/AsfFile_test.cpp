/*
 * Checks readAsf and readAsfBytes against a WMA file encoded by ffmpeg and retagged by mutagen,
 * whose own reading must agree, and against headers built by hand. guid, le and utf16z produce the
 * stored encodings, object wraps a body in GUID and size, and asf wraps objects in a header object
 * followed by a data object. Further cases overwrite single size or count fields at known offsets
 * to see which fields survive each kind of damage.
 */
#include "metadata/AsfFile.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavlo;

namespace {

// ASF writes the first three GUID fields little-endian.
QByteArray guid(const char *text)
{
    // Dashes are dropped and the 32 hex digits become 16 bytes; the loop reverses the first four
    // and swaps the two 2-byte fields, so 75B22630-668E-11CF-… starts 30 26 B2 75 8E 66 CF 11.
    const QByteArray plain = QByteArray::fromHex(QByteArray(text).replace('-', ""));
    QByteArray g;
    for (int i : {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15})
        g.append(plain[i]);
    return g;
}

// Object GUIDs in text form; guid() turns each into its stored bytes.
const char *const kHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
const char *const kFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
const char *const kContentDescription = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
const char *const kExtendedContent = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
const char *const kHeaderExtension = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
const char *const kMetadataLibrary = "44231C94-9498-49D1-A141-1D134E457054";
const char *const kData = "75B22636-668E-11CF-A6D9-00AA0062CE6C";

QByteArray le(quint64 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
    return b;
}

// Emits one little-endian UTF-16 unit per QChar, so characters outside the BMP give a surrogate
// pair, and ends with a zero unit: "Pop" becomes 8 bytes.
QByteArray utf16z(const QString &s)
{
    QByteArray b;
    for (QChar c : s)
        b += le(c.unicode(), 2);
    return b + le(0, 2);
}

// Every object is its 16-byte GUID, an 8-byte size that counts these 24 bytes too, and then the
// body.
QByteArray object(const char *id, const QByteArray &body)
{
    return guid(id) + le(24 + body.size(), 8) + body;
}

QByteArray asf(const QList<QByteArray> &objects)
{
    QByteArray all;
    for (const QByteArray &o : objects)
        all += o;
    // The header's size counts its own 30 bytes (GUID, size, 4-byte object count and two reserved
    // bytes) plus the children, but not the data object appended after it.
    return guid(kHeader) + le(30 + all.size(), 8) + le(objects.size(), 4) + "\x01\x02" + all
           + object(kData, QByteArray(26, '\0'));
}

QByteArray fileProperties(quint64 play, quint64 prerollMs)
{
    // Fields in order: 16-byte file id, file size, creation date, packet count, play and send
    // duration in 100-ns units, preroll in ms, flags, minimum and maximum packet size, and maximum
    // bitrate; play duration begins 40 bytes into the body.
    return object(kFileProperties, QByteArray(16, '\x11') + le(5000, 8) + le(0, 8) + le(1, 8) + le(play, 8)
                                       + le(play, 8) + le(prerollMs, 8) + le(2, 4) + le(3200, 4) + le(3200, 4)
                                       + le(128000, 4));
}

QByteArray contentDescription(const QString &title, const QString &author)
{
    const QByteArray t = utf16z(title), a = utf16z(author);
    return object(kContentDescription, le(t.size(), 2) + le(a.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) + t + a);
}

// type is the ASF value type; the tests use 0 for UTF-16 text, 1 for bytes, and 3, 4 and 5 for 4-,
// 8- and 2-byte numbers.
struct Attr {
    QString name;
    int type;
    QByteArray value;
};

QByteArray extendedContent(const QList<Attr> &attrs)
{
    QByteArray body = le(attrs.size(), 2);
    for (const Attr &a : attrs) {
        const QByteArray name = utf16z(a.name);
        body += le(name.size(), 2) + name + le(a.type, 2) + le(a.value.size(), 2) + a.value;
    }
    return object(kExtendedContent, body);
}

QByteArray metadataLibrary(const QList<Attr> &attrs, int stream)
{
    QByteArray body = le(attrs.size(), 2);
    for (const Attr &a : attrs) {
        const QByteArray name = utf16z(a.name);
        // Each record holds language index 0, the stream number, the name length, the type and a
        // 4-byte value length, then the name and the value.
        body += le(0, 2) + le(stream, 2) + le(name.size(), 2) + le(a.type, 2) + le(a.value.size(), 4) + name + a.value;
    }
    return object(kMetadataLibrary, body);
}

QByteArray headerExtension(const QByteArray &objects)
{
    // A 16-byte GUID and the 2-byte value 6 precede the 4-byte length of the contained objects, so
    // that length sits 42 bytes into the object and the first contained object begins 46 bytes in.
    return object(kHeaderExtension,
                  guid("ABD3D211-A9BA-11CF-8EE6-00C00C205365") + le(6, 2) + le(objects.size(), 4) + objects);
}

// Applies `edit` (Python with `t` bound to mutagen's ASF tags) to the file and
// returns mutagen's own reading of the six attributes afterwards.
QJsonObject mutagenEdit(const QString &path, const QString &edit)
{
    // mutagen reopens the file after saving, so the JSON shows what it stored; names it lacks are
    // left out, and each value is str() of its first entry.
    const QString script = QStringLiteral("import sys, json\n"
                                          "from mutagen.asf import ASF, ASFDWordAttribute, ASFUnicodeAttribute\n"
                                          "f = ASF(sys.argv[1])\n"
                                          "t = f.tags\n")
                           + edit
                           + QStringLiteral("\nf.save()\n"
                                            "f = ASF(sys.argv[1])\n"
                                            "names = ['Title', 'Author', 'WM/AlbumTitle', 'WM/TrackNumber', "
                                            "'WM/Year', 'WM/Genre']\n"
                                            "print(json.dumps({n: str(f.tags[n][0]) for n in names if n in f.tags}))\n");
    return QJsonDocument::fromJson(test::toolOutput(test::python(), {"-c", script, path})).object();
}

} // namespace

TEST(AsfFile, WmaFromFfmpegTaggedByMutagen)
{
    const QString dir = test::freshDir("asf");
    const QString base = dir + "/base.wma";
    test::toolOutput("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "wmav2", "-metadata",
                   "title=Base Title", "-metadata", "artist=Base Artist", "-metadata", "album=Base Album", "-metadata",
                   "track=3", "-metadata", "date=2001", "-metadata", "genre=Rock", base});
    ASSERT_TRUE(QFile::exists(base));
    const double probed =
        QJsonDocument::fromJson(test::toolOutput("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "json", base}))
            .object()["format"]
            .toObject()["duration"]
            .toString()
            .toDouble();
    // A 3 s tone must probe above 2.5 s, or every duration check below would compare against a
    // broken encode.
    ASSERT_GT(probed, 2.5);

    // WM/Track counts from zero, so 4 reads as track 5 once WM/TrackNumber is gone; the
    // expectations also show the base file giving no year unless a case writes one.
    struct Case {
        const char *name;
        QString edit;
        QString title, author, album, track, year, genre;
    } cases[] = {
        {"as written", "t['WM/Year'] = '2001'", "Base Title", "Base Artist", "Base Album", "3", "2001", "Rock"},
        {"unicode and a numeric track",
         "t['Title'] = 'Ünïcode ☃ 𝄞'\n"
         "t['WM/TrackNumber'] = [ASFDWordAttribute(7)]\n"
         "t['WM/Year'] = '1987'\n"
         "t['WM/Genre'] = 'Jazz'",
         QStringLiteral("Ünïcode ☃ 𝄞"), "Base Artist", "Base Album", "7", "1987", "Jazz"},
        {"no year", "if 'WM/Year' in t: del t['WM/Year']", "Base Title", "Base Artist", "Base Album", "3", "", "Rock"},
        {"zero-based track only",
         "del t['WM/TrackNumber']\n"
         "t['WM/Track'] = [ASFDWordAttribute(4)]",
         "Base Title", "Base Artist", "Base Album", "5", "", "Rock"},
        {"attributes in the header extension",
         "del t['WM/Genre']\n"
         "del t['WM/AlbumTitle']\n"
         "t['WM/Genre'] = [ASFUnicodeAttribute('Library Genre', language=0)]\n"
         "t['WM/AlbumTitle'] = [ASFUnicodeAttribute('Stream Album', stream=0)]\n"
         "t['WM/Year'] = [ASFUnicodeAttribute('2010', language=0)]",
         "Base Title", "Base Artist", "Stream Album", "3", "2010", "Library Genre"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/case.wma";
        // QFile::copy does not overwrite, so the previous case's file is removed first and each
        // case starts from the untouched base.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(base, path));
        const QJsonObject peer = mutagenEdit(path, c.edit);

        const AsfTags tags = readAsf(path);
        ASSERT_TRUE(tags.opened);
        EXPECT_EQ(tags.title, c.title);
        EXPECT_EQ(tags.author, c.author);
        EXPECT_EQ(tags.albumTitle, c.album);
        EXPECT_EQ(tags.trackNumber, c.track);
        EXPECT_EQ(tags.year, c.year);
        EXPECT_EQ(tags.genre, c.genre);
        EXPECT_EQ(tags.durationSeconds, qint64(std::floor(probed)));

        // mutagen reads the attributes it stored the same way.
        EXPECT_EQ(peer["Title"].toString(), tags.title);
        EXPECT_EQ(peer["Author"].toString(), tags.author);
        EXPECT_EQ(peer["WM/AlbumTitle"].toString(), tags.albumTitle);
        EXPECT_EQ(peer["WM/Year"].toString(), tags.year);
        EXPECT_EQ(peer["WM/Genre"].toString(), tags.genre);
        // The zero-based case deletes WM/TrackNumber, so mutagen has no value there to compare.
        if (peer.contains("WM/TrackNumber")) {
            EXPECT_EQ(peer["WM/TrackNumber"].toString(), tags.trackNumber);
        }
    }
}

TEST(AsfFile, DurationIsPlayTimeLessPreroll)
{
    // Duration is (play duration − preroll × 10000) / 10^7, truncated: (1539000000 − 3000 × 10000)
    // / 10^7 = 150.9 gives 150. A preroll longer than the play time gives 0, and the all-ones play
    // time still divides without overflow.
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 seconds;
    } cases[] = {
        {"2:30.9 without preroll", asf({fileProperties(1509000000, 0)}), 150},
        {"2:30.9 after 3 s of preroll", asf({fileProperties(1539000000, 3000)}), 150},
        {"just under a second", asf({fileProperties(9999999, 0)}), 0},
        {"preroll longer than the play time", asf({fileProperties(10000000, 5000)}), 0},
        {"largest numbers", asf({fileProperties(~0ull, 0)}), qint64(~0ull / 10000000)},
        {"no file properties", asf({contentDescription("T", "A")}), 0},
        {"file properties cut short", asf({object(kFileProperties, QByteArray(40, '\x7f'))}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AsfTags tags = readAsfBytes(c.bytes);
        // The header opens even without usable file properties; only the duration stays 0.
        EXPECT_TRUE(tags.opened);
        EXPECT_EQ(tags.durationSeconds, c.seconds);
    }
}

TEST(AsfFile, HostileObjectTables)
{
    const QByteArray fpo = fileProperties(600000000, 0); // 60 s
    const QByteArray cdo = contentDescription("Title", "Author");
    const QByteArray ecd = extendedContent({{"WM/AlbumTitle", 0, utf16z("Album")}, {"WM/Genre", 0, utf16z("Pop")}});
    const QByteArray ext = headerExtension(metadataLibrary({{"WM/Year", 0, utf16z("1999")}}, 0));
    const QByteArray good = asf({fpo, cdo, ecd, ext});
    // fpo starts right after the header's 30 bytes and the other objects follow in order, so each
    // xxxAt is an object's start; +16 is its size field and +24 its body.
    const int cdoAt = 30 + int(fpo.size());
    const int ecdAt = cdoAt + int(cdo.size());
    const int extAt = ecdAt + int(ecd.size());
    const auto patched = [&](int at, quint64 value, int bytes) {
        return QByteArray(good).replace(at, bytes, le(value, bytes));
    };

    struct Expect {
        bool opened;
        const char *title, *album, *year;
        qint64 seconds;
    };
    // In the library case, 46 bytes in is the library object, +24 its body, +2 past the record
    // count and +8 past language, stream, name length and type, which leaves the record's data
    // length.
    struct Case {
        const char *name;
        QByteArray bytes;
        Expect expect;
    } cases[] = {
        {"intact", good, {true, "Title", "Album", "1999", 60}},
        {"header size past the end of the file", patched(16, 1ull << 40, 8), {true, "Title", "Album", "1999", 60}},
        {"header size below its own fields", patched(16, 29, 8), {false, "", "", "", 0}},
        {"header cut inside its objects", good.left(ecdAt + 40), {true, "Title", "", "", 60}},
        {"truncated header GUID", good.left(12), {false, "", "", "", 0}},
        {"zero-sized object stops the walk", patched(cdoAt + 16, 0, 8), {true, "", "", "", 60}},
        {"object larger than the header", patched(ecdAt + 16, ~0ull, 8), {true, "Title", "", "", 60}},
        {"title length past its object", patched(cdoAt + 24, 0xffff, 2), {true, "", "Album", "1999", 60}},
        {"descriptor count past its object", patched(ecdAt + 24, 0xffff, 2), {true, "Title", "Album", "1999", 60}},
        {"descriptor name length past its object", patched(ecdAt + 26, 0xfff0, 2), {true, "Title", "", "1999", 60}},
        {"extension data size past its object", patched(extAt + 24 + 18, 0xffffffff, 4),
         {true, "Title", "Album", "1999", 60}},
        {"library record data length past its object", patched(extAt + 46 + 24 + 2 + 8, 0xfffffff0, 4),
         {true, "Title", "Album", "", 60}},
        {"not ASF", QByteArray("RIFF....WAVEfmt ").repeated(4), {false, "", "", "", 0}},
        {"empty", QByteArray(), {false, "", "", "", 0}},
    };
    // A bad header size or input too short stops everything. A bad object size ends the walk there
    // but keeps the objects before it. A bad length inside an object loses only that string or
    // attribute, while inflated counts and an extension size past its object still yield every
    // attribute.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AsfTags tags = readAsfBytes(c.bytes);
        EXPECT_EQ(tags.opened, c.expect.opened);
        EXPECT_EQ(tags.title, QString::fromUtf8(c.expect.title));
        EXPECT_EQ(tags.albumTitle, QString::fromUtf8(c.expect.album));
        EXPECT_EQ(tags.year, QString::fromUtf8(c.expect.year));
        EXPECT_EQ(tags.durationSeconds, c.expect.seconds);
    }

    // Only attributes of the whole file (stream 0) count.
    const AsfTags streamOne = readAsfBytes(asf({headerExtension(metadataLibrary({{"WM/Year", 0, utf16z("1999")}}, 1))}));
    EXPECT_TRUE(streamOne.year.isEmpty());
    EXPECT_FALSE(readAsf(test::freshDir("asf") + "/missing.wma").opened);
}

TEST(AsfFile, ValueTypesAsText)
{
    // Numbers become decimal text; text is cut at its first zero unit and a trailing odd byte is
    // dropped; a number of the wrong width and a byte array give no text.
    struct Case {
        const char *name;
        int type;
        QByteArray value;
        const char *text;
    } cases[] = {
        {"string", 0, utf16z("12/20"), "12/20"},
        {"string with odd length", 0, QByteArray("1\0" "2\0" "\x33", 5), "12"},
        {"string stops at zero", 0, utf16z("4") + utf16z("5"), "4"},
        {"DWORD", 3, le(300, 4), "300"},
        {"QWORD", 4, le(5000000000ull, 8), "5000000000"},
        {"WORD", 5, le(65535, 2), "65535"},
        {"DWORD of the wrong size", 3, le(9, 3), ""},
        {"byte array", 1, QByteArray("\x01\x02", 2), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AsfTags tags = readAsfBytes(asf({extendedContent({{"WM/TrackNumber", c.type, c.value}})}));
        EXPECT_EQ(tags.trackNumber, QString::fromUtf8(c.text));
    }
    // Attribute names are matched whatever their case; the first non-empty value wins,
    // and the content description comes before the extended one.
    const AsfTags order = readAsfBytes(asf({extendedContent({{"wm/genre", 0, utf16z("")},
                                                             {"WM/GENRE", 0, utf16z("Second")},
                                                             {"WM/Genre", 0, utf16z("Third")},
                                                             {"Title", 0, utf16z("Extended")}}),
                                            contentDescription("Described", "")}));
    EXPECT_EQ(order.genre, "Second");
    EXPECT_EQ(order.title, "Described");
}
