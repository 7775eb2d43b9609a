/*
 * Checks ID3v1 parsing on 128-byte records in two ways: records built in memory are handed to
 * parseId3v1, and files are read through readId3v1. The helpers fixed and record assemble each
 * record field by field, so every table row states its raw bytes and the texts, track and genre
 * expected back. Further tests reject inputs that are not a tag, and read back a tag written to a
 * file by mutagen.
 */
#include "metadata/Id3v1Tag.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Cuts or zero-pads to exactly width bytes, so "Song" at width 30 becomes 4 bytes plus 26 zeros,
// while a 35-byte text keeps only its first 30.
QByteArray fixed(const QByteArray &text, int width)
{
    return text.left(width) + QByteArray(std::max<qsizetype>(0, width - text.size()), '\0');
}

QByteArray record(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
                  const QByteArray &comment30, int genre)
{
    // Lays out "TAG" (3), title, artist and album (30 each), year (4) and comment (30), then the
    // genre byte below: 3 + 90 + 4 + 30 + 1 = 128 bytes.
    QByteArray r = "TAG" + fixed(title, 30) + fixed(artist, 30) + fixed(album, 30) + fixed(year, 4) +
                   fixed(comment30, 30);
    // Genre 255 becomes the byte 0xFF; the rows use it where no genre name is expected.
    r += char(genre);
    return r;
}

} // namespace

TEST(Id3v1Tag, Records)
{
    struct Row {
        const char *name;
        QByteArray record;
        QString title, artist, album, year, comment;
        int track, genre;
        QString genreName;
    };
    const QByteArray full30(30, 'x');
    // In the v1.1 row the comment's byte 28 is zero and byte 29 holds 7, which is read as track 7.
    // The "note" row also has a zero at byte 28 but another zero at 29, so it expects track -1.
    const Row rows[] = {
        {"v1.0 with a 30-byte comment", record("Song", "Band", "Record", "1999", QByteArray(30, 'c'), 17), "Song",
         "Band", "Record", "1999", QString(30, 'c'), -1, 17, "Rock"},
        {"v1.1 track byte", record("Song", "", "", "", QByteArray("hi") + QByteArray(26, '\0') + '\0' + '\x07', 0),
         "Song", "", "", "", "hi", 7, 0, "Blues"},
        {"v1.1 layout with track 0 is no track", record("a", "b", "c", "2000", "note", 147), "a", "b", "c", "2000",
         "note", -1, 147, "Synthpop"},
        {"no genre", record("t", "", "", "", "", 255), "t", "", "", "", "", -1, 255, ""},
        {"genre past the list", record("t", "", "", "", "", 148), "t", "", "", "", "", -1, 148, ""},
        {"full-width fields without a zero", record(full30, full30, full30, "2024", full30, 12), QString(full30),
         QString(full30), QString(full30), "2024", QString(full30), -1, 12, "Other"},
        {"space padding trimmed, leading spaces kept",
         record("  Title" + QByteArray(23, ' '), "Artist    ", "Album", "99  ", "c   ", 1), "  Title", "Artist",
         "Album", "99", "c", -1, 1, "Classic Rock"},
        {"a field ends at its first zero", record(QByteArray("abc\0xyz", 7), "", "", "", "", 255), "abc", "", "", "",
         "", -1, 255, ""},
        {"8-bit bytes read as Windows-1252", record("Caf\xE9", "\x80uro", "", "", "", 255), QString::fromUtf8("Café"),
         QString::fromUtf8("€uro"), "", "", "", -1, 255, ""},
        {"UTF-8 bytes read as UTF-8", record("Caf\xC3\xA9", "", "", "", "", 255), QString::fromUtf8("Café"), "", "",
         "", "", -1, 255, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Catches a malformed row before parsing, so a failure here points at the test data, not
        // the parser.
        ASSERT_EQ(r.record.size(), 128);
        const auto tag = parseId3v1(r.record);
        ASSERT_TRUE(tag.has_value());
        EXPECT_EQ(tag->title, r.title);
        EXPECT_EQ(tag->artist, r.artist);
        EXPECT_EQ(tag->album, r.album);
        EXPECT_EQ(tag->year, r.year);
        EXPECT_EQ(tag->comment, r.comment);
        EXPECT_EQ(tag->track, r.track);
        EXPECT_EQ(tag->genre, r.genre);
        EXPECT_EQ(tag->genreName(), r.genreName);
    }
}

TEST(Id3v1Tag, NotATag)
{
    const QByteArray good = record("t", "", "", "", "", 255);
    // Anything other than exactly 128 bytes starting with "TAG" must be refused, whether one byte
    // short, one byte long, mistagged or empty.
    EXPECT_FALSE(parseId3v1(good.left(127)));
    EXPECT_FALSE(parseId3v1(good + 'x'));
    EXPECT_FALSE(parseId3v1(QByteArray(good).replace(0, 3, "TAX")));
    EXPECT_FALSE(parseId3v1({}));

    const QString dir = test::freshDir("id3v1-none");
    test::writeAll(dir + "/short.mp3", "TAG");
    test::writeAll(dir + "/untagged.mp3", QByteArray(500, 'a'));
    // A valid record followed by 10 more bytes is expected to be refused, since only the file's
    // final 128 bytes are looked at.
    test::writeAll(dir + "/tag-not-last.mp3", good + QByteArray(10, '\0'));
    // A missing file and an empty path must yield no tag as well.
    for (const char *name : {"/short.mp3", "/untagged.mp3", "/tag-not-last.mp3", "/missing.mp3", ""})
        EXPECT_FALSE(readId3v1(dir + name)) << name;
}

// A tag written by mutagen, the same texts read back; fields longer than 30
// bytes come back cut where mutagen cut them.
TEST(Id3v1Tag, ReadsMutagenTag)
{
    const QString file = test::freshDir("id3v1-mutagen") + "/song.mp3";
    // The zero-filled body gives mutagen a file to write into; v1=2 makes it add an ID3v1 record
    // as well.
    test::writeAll(file, QByteArray(4000, '\0'));
    ASSERT_TRUE(test::runTool(
        "/usr/bin/python3",
        {"-c",
         "import sys\n"
         "from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, COMM\n"
         "t = ID3()\n"
         "t.add(TIT2(encoding=3, text='Caf\\u00e9 au lait'))\n"
         "t.add(TPE1(encoding=3, text='An artist whose name is longer than thirty'))\n"
         "t.add(TALB(encoding=3, text='Album'))\n"
         "t.add(TDRC(encoding=3, text='1987'))\n"
         "t.add(TRCK(encoding=3, text='5/12'))\n"
         "t.add(TCON(encoding=3, text='Rock'))\n"
         "t['COMM'] = COMM(encoding=3, lang='eng', desc='', text='A comment')  # the key MakeID3v1 looks up\n"
         "t.save(sys.argv[1], v1=2)\n",
         file}));
    const auto tag = readId3v1(file);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->title, QString::fromUtf8("Café au lait"));
    // The first 30 bytes of the artist, "An artist whose name is longer", fill the field exactly.
    EXPECT_EQ(tag->artist, "An artist whose name is longer");
    EXPECT_EQ(tag->album, "Album");
    EXPECT_EQ(tag->year, "1987");
    EXPECT_EQ(tag->comment, "A comment");
    // The frame text "5/12" is expected to come back as track 5.
    EXPECT_EQ(tag->track, 5);
    EXPECT_EQ(tag->genreName(), "Rock");
}
