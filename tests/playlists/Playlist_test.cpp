/*
 * Checks that a playlist keeps its entries as groups of FieldCount text lines, reading and writing
 * them in any of four text encodings, and that edits, moves, cuts and pastes always act on whole
 * entries. Three helpers build the input: entry makes one entry's fields, playlistOf appends one
 * entry per name, and titles reads back the order. Any lines left over after the last whole entry
 * are kept apart as partial lines. Those lines always stay after every entry and are written back
 * unchanged. File reading is checked against the shared decodeText and splitLines helpers, so the
 * playlist reader must agree with them line for line.
 */
#include "playlists/Playlist.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Builds the twelve fields of one entry in file order. The file name is the part of the path after
// its last slash, and the last field is the part after the last dot, lowercased; for
// "/music/a.mp3" these are "a.mp3" and "mp3".
QStringList entry(const QString &title, const QString &path, const QString &artist = QStringLiteral("Band"))
{
    const QString file = path.section(u'/', -1);
    return {title, "1", artist, "Album", "3", "2001", "03:12", "Rock", "320 kbps", file, path,
            path.section(u'.', -1).toLower()};
}

// Reads the Title field of every entry in order, so a test can check the order of entries with one
// comparison.
QStringList titles(const Playlist &p)
{
    QStringList out;
    for (int i = 0; i < p.entryCount(); ++i)
        out << p.field(i, Field::Title);
    return out;
}

// Appends each name at the end with path "/music/<name>.mp3", so all entries share artist, album
// and folder and differ only in title and path.
Playlist playlistOf(const QStringList &names)
{
    Playlist p;
    for (const QString &n : names)
        p.insertEntry(p.entryCount(), entry(n, "/music/" + n + ".mp3"));
    return p;
}
} // namespace

// Texts as they come out of other players and of our own readers.
TEST(Playlist, AwkwardEntriesKeepEveryFieldThroughTheFile)
{
    // The folder name alone is 70000 characters long, which checks that one very long line
    // survives reading and writing.
    const QString longPath = "/deep/" + QString(70000, u'd') + "/f.flac";
    const QList<QStringList> entries = {
        entry("Ünïcødé ♫ 北京", "/music/Björk/Homogenic/01 Jóga.flac", "Björk"),
        {"", "", "", "", "", "", "", "", "", "", "", ""},
        {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"},
        entry("long", longPath),
        // A file name that is not the path's last part, a path with no folder,
        // and a path that ends in its folder's slash.
        {"t", "7", "a", "b", "c", "d", "e", "f", "g", "other name.mp3", "noslash.mp3", "mp3"},
        {"t", "8", "a", "b", "c", "d", "e", "f", "g", "", "/music/folder/", ""},
        {"tab\there", "9", "😀", "é", "x", "y", "z", "w", "v", "😀.ogg", "/😀/😀.ogg", "ogg"},
    };
    // Flattens the entries into the lines the file holds, one line per field, entry after entry.
    QStringList lines;
    for (const QStringList &e : entries)
        lines += e;
    // Each encoding is written, read back and detected again; the encoding read back must be the
    // one that was written.
    for (TextEncoding enc : {TextEncoding::System, TextEncoding::Utf8Bom, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        SCOPED_TRACE(int(enc));
        const QByteArray bytes = encodeLines(lines, enc);
        const Playlist p = Playlist::fromFileBytes(bytes);
        EXPECT_EQ(p.encoding, enc);
        ASSERT_EQ(p.entryCount(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(p.entryFields(i), entries[i]) << i;
            for (int f = 0; f < FieldCount; ++f)
                EXPECT_EQ(p.field(i, Field(f)), entries[i][f]) << i << "/" << f;
        }
        // Writing goes through the detected encoding, so a file this code wrote comes back byte
        // for byte.
        EXPECT_EQ(p.toFileBytes(), bytes); // written by us: the same bytes come back
    }
}

// The reader must split and decode exactly as the text file reader does.
TEST(Playlist, ReadsLinesAndEncodingsAsTheTextReader)
{
    // Twelve lines make exactly one whole entry, and several cases below add a tail to it.
    const QByteArray twelve = QByteArray("x\r\n").repeated(12);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"CR LF", twelve},
        {"LF only", QByteArray("x\n").repeated(12)},
        {"CR only", QByteArray("x\r").repeated(25)},
        {"mixed ends and blank lines", QByteArray("a\r\n\n\r\r\nb\rc\n").repeated(4)},
        {"no end on the last line", twelve + "tail"},
        {"partial entry", twelve + "one\r\ntwo\r\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF" + twelve},
        {"UTF-8 mark, broken bytes", "\xEF\xBB\xBF" + QByteArray("caf\xE9\r\n").repeated(12)},
        {"8-bit text", QByteArray("Caf\xE9 \x96 M\xFCller\r\n").repeated(13)},
        {"cut-off sequence", twelve + "\xE2\x99"},
        {"surrogate bytes", QByteArray("\xED\xA0\x80\r\n").repeated(12)},
        {"overlong slash", QByteArray("\xC0\xAF\r\n").repeated(12)},
        {"NUL inside", QByteArray("a\0b\r\n", 5).repeated(12)},
        {"UTF-16 LE", QByteArray("\xFF\xFE") + QByteArray("x\0\r\0\n\0", 6).repeated(13)},
        {"UTF-16 BE", QByteArray("\xFE\xFF") + QByteArray("\0y\0\n", 4).repeated(12)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // decodeText reports through this pointer the encoding it detected, and the playlist must
        // report the same one.
        TextEncoding expected = TextEncoding::System;
        const QStringList lines = splitLines(decodeText(c.bytes, &expected));
        const Playlist p = Playlist::fromFileBytes(c.bytes);
        EXPECT_EQ(p.encoding, expected);
        EXPECT_EQ(p.toLines(), lines);
        // Integer division leaves out any tail; for "partial entry", 14 lines give 14 / 12 = 1
        // entry, and the two lines "one" and "two" become partial lines.
        EXPECT_EQ(p.entryCount(), lines.size() / FieldCount);
        EXPECT_EQ(p.partialLines(), lines.mid(lines.size() / FieldCount * FieldCount));
        // Even for broken input the bytes written are the decoded lines encoded again, not the
        // original bytes.
        EXPECT_EQ(p.toFileBytes(), encodeLines(lines, expected));
    }
}

TEST(Playlist, EditsChangeOneEntryOnly)
{
    // Every entry shares its artist, album and folder with the others.
    Playlist p = playlistOf({"a", "b", "c"});
    p.setField(1, Field::Artist, "Solo");
    p.setField(1, Field::Path, "/elsewhere/b.mp3");
    p.setField(2, Field::Title, "C!");
    EXPECT_EQ(p.field(0, Field::Artist), "Band");
    EXPECT_EQ(p.field(1, Field::Artist), "Solo");
    EXPECT_EQ(p.field(2, Field::Artist), "Band");
    EXPECT_EQ(p.field(1, Field::Path), "/elsewhere/b.mp3");
    // Setting the path of entry 1 leaves every other entry's path as it was, even though they
    // shared a folder.
    EXPECT_EQ(p.field(1, Field::FileName), "b.mp3");
    EXPECT_EQ(p.field(0, Field::Path), "/music/a.mp3");
    EXPECT_EQ(titles(p), (QStringList{"a", "b", "C!"}));

    // A file name that no longer matches the path stays as set.
    p.setField(0, Field::FileName, "renamed.mp3");
    EXPECT_EQ(p.field(0, Field::FileName), "renamed.mp3");
    EXPECT_EQ(p.field(0, Field::Path), "/music/a.mp3");
    // Setting the path does not overwrite a file name that was set on its own; both fields keep
    // their new values.
    p.setField(0, Field::Path, "/music/renamed.mp3");
    EXPECT_EQ(p.field(0, Field::FileName), "renamed.mp3");
    EXPECT_EQ(p.field(0, Field::Path), "/music/renamed.mp3");
}

TEST(Playlist, EntriesMoveAsWholes)
{
    Playlist p = playlistOf({"a", "b", "c", "d", "e"});
    // A single line is shorter than an entry, so it becomes a partial line and not an entry.
    p.appendRawLines({"orphan"});
    // Moves two entries starting at index 0 to index 3: taking a and b out leaves c, d, e, and
    // putting them back at 3 places them after e.
    p.moveEntries(0, 2, 3);
    EXPECT_EQ(titles(p), (QStringList{"c", "d", "e", "a", "b"}));
    p.moveEntries(3, 2, 0);
    EXPECT_EQ(titles(p), (QStringList{"a", "b", "c", "d", "e"}));
    p.reorder({4, 3, 2, 1, 0});
    EXPECT_EQ(titles(p), (QStringList{"e", "d", "c", "b", "a"}));
    // Removes three entries from index 1, which are d, c and b, leaving e and a.
    p.removeEntries(1, 3);
    EXPECT_EQ(titles(p), (QStringList{"e", "a"}));
    // Only whole entries are taken, so the extra line "dropped" is discarded and never joins
    // "orphan".
    p.insertLines(1, entry("x", "/x.mp3") + entry("y", "/y.mp3") + QStringList{"dropped"});
    EXPECT_EQ(titles(p), (QStringList{"e", "x", "y", "a"}));
    EXPECT_EQ(p.partialLines(), QStringList{"orphan"}); // always after every entry
    EXPECT_EQ(p.toLines().last(), "orphan");
    // Clearing drops the partial lines too, so nothing at all is written afterwards.
    p.clear();
    EXPECT_TRUE(p.isEmpty());
    EXPECT_TRUE(p.toLines().isEmpty());
}

TEST(Playlist, CutAndPasteCarryEntriesBetweenPlaylists)
{
    Playlist from = playlistOf({"a", "b", "c", "d"});
    from.setField(2, Field::Genre, "Only Here");
    Playlist to = playlistOf({"x"});
    to.setField(0, Field::Artist, "Other Band"); // different texts in the other pool

    // Entries are copied in the order given, so {3, 2} yields d then c.
    const EntryStore copied = from.copyEntries({3, 2});
    // Takes a and b out of from and returns them for pasting.
    const EntryStore cut = from.takeEntries(0, 2);
    EXPECT_EQ(titles(from), (QStringList{"c", "d"}));
    // Starting from x, pasting the cut at 1 gives x, a, b, and pasting the copy at 0 then gives d,
    // c, x, a, b.
    to.insertEntries(1, cut);
    to.insertEntries(0, copied);
    EXPECT_EQ(titles(to), (QStringList{"d", "c", "x", "a", "b"}));
    // The changed genre travels with c into the other playlist.
    EXPECT_EQ(to.field(1, Field::Genre), "Only Here");
    EXPECT_EQ(to.field(0, Field::Genre), "Rock");
    EXPECT_EQ(to.field(2, Field::Artist), "Other Band");
    EXPECT_EQ(to.entryFields(3), entry("a", "/music/a.mp3"));

    // Within one playlist too.
    to.insertEntries(to.entryCount(), to.copyEntries({2}));
    EXPECT_EQ(titles(to).last(), "x");
    EXPECT_EQ(to.field(5, Field::Artist), "Other Band");

    // A copy stands alone: changing one leaves the other.
    Playlist copy = to;
    copy.setField(0, Field::Title, "changed");
    EXPECT_EQ(to.field(0, Field::Title), "d");
}

TEST(Playlist, PathsAreFoundExactly)
{
    Playlist p = playlistOf({"a", "b"});
    p.insertEntry(2, {"t", "3", "-", "-", "-", "-", "-", "-", "-", "bare.mp3", "bare.mp3", "mp3"});
    EXPECT_TRUE(p.containsPath("/music/a.mp3"));
    EXPECT_TRUE(p.containsPath("/music/b.mp3"));
    EXPECT_TRUE(p.containsPath("bare.mp3"));
    // Matching is case-sensitive and compares whole paths, so a folder or a bare file name never
    // matches a longer path.
    EXPECT_FALSE(p.containsPath("/music/A.mp3"));
    EXPECT_FALSE(p.containsPath("/music/"));
    EXPECT_FALSE(p.containsPath("/other/a.mp3"));
    EXPECT_FALSE(p.containsPath("a.mp3"));
    EXPECT_EQ(p.pathSet(), (QSet<QString>{"/music/a.mp3", "/music/b.mp3", "bare.mp3"}));
}
