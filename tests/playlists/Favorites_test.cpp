/*
 * Tests that the Favorites and Bookmarks stores write INI-style files that read back into the same
 * ordered lists. They also check that the editing calls refuse bad input and stop at the ends, and
 * that a damaged file yields only its usable entries while every other line survives a save. Each
 * test works on a path inside a directory from test::freshDir. Where the file matters, it calls
 * load before add and save, then checks the result through a second store or through the raw
 * bytes.
 */
#include "playlists/Favorites.h"
#include "platform/TextFile.h"
#include "support/TestUtil.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Returns the file's raw bytes, or an empty array when it cannot be opened, so a startsWith check
// on a missing file simply fails.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Favorites, AwkwardNamesAndPathsSurviveARoundTrip)
{
    const QString file = test::freshDir("favorites") + "/favorites.ini";
    // Each name is one an INI reader could misread: a leading bracket like a section header, a
    // leading semicolon like a comment, non-ASCII text, repeated names, and surrounding spaces.
    // The round trip expects every one back unchanged and in this order.
    const std::vector<Favorite> items{
        {"Plain", "/music/plain.mp3"},
        {"[Live] at the Hall", "/music/live.flac"},
        {";semicolon first", "/music/semi.ogg"},
        {"Ünïcødé 東京", "/music/東京.mp3"},
        {"Same", "/music/one.mp3"},
        {"same", "/music/two.mp3"}, // differs in case only: still two favorites
        {"Same", "/music/three.mp3"},
        {" spaced ", "/music/ spaced name .wav"},
    };
    {
        // The inner scope destroys this store before the second one reads, so the check depends
        // only on what save wrote.
        Favorites favorites(file);
        favorites.load();
        for (const Favorite &f : items)
            favorites.add(f);
        QString error;
        ASSERT_TRUE(favorites.save(&error)) << error.toStdString();
    }
    Favorites back(file);
    back.load();
    EXPECT_EQ(back.items(), items);
    // The section is spelt "[Favorites]", each favorite is written as name=path, and lines end in
    // CRLF.
    EXPECT_TRUE(bytesOf(file).startsWith("[Favorites]\r\nPlain=/music/plain.mp3\r\n"));
}

TEST(Favorites, RenameRefusesEqualsSignsAndMovesKeepNameWithPath)
{
    // Never loaded or saved: these edits only touch the list in memory.
    Favorites favorites(test::freshDir("favorites-edit") + "/favorites.ini");
    favorites.add({"a", "/a.mp3"});
    favorites.add({"b", "/b.mp3"});
    favorites.add({"c", "/c.mp3"});
    // Since each favorite is saved as name=path, a name holding '=' is refused, and the old name
    // stays.
    EXPECT_FALSE(favorites.rename(0, "a=b"));
    EXPECT_EQ(favorites.items()[0].name, "a");
    EXPECT_TRUE(favorites.rename(0, "first"));
    // With [first, b, c], moveUp(2) swaps the last two to give [first, c, b]; moving the first row
    // up or the last row down returns false and changes nothing.
    EXPECT_TRUE(favorites.moveUp(2));
    EXPECT_FALSE(favorites.moveUp(0));
    EXPECT_FALSE(favorites.moveDown(2));
    EXPECT_EQ(favorites.items(), (std::vector<Favorite>{{"first", "/a.mp3"}, {"c", "/c.mp3"}, {"b", "/b.mp3"}}));
    favorites.remove(1);
    EXPECT_EQ(favorites.items(), (std::vector<Favorite>{{"first", "/a.mp3"}, {"b", "/b.mp3"}}));
    favorites.clear();
    EXPECT_EQ(favorites.count(), 0);
}

// A damaged file gives the favorites it still holds, and writing them back
// keeps every other line as it was.
TEST(Favorites, ADamagedFileLoadsWhatItCanAndLosesNothingElse)
{
    const QString file = test::freshDir("favorites-damaged") + "/favorites.ini";
    // The section header here is lower case and is still found. A line with no '=' or with an
    // empty name gives no favorite, but is expected to stay in the file.
    const QByteArray before = "; written by hand\r\n"
                              "[Other]\r\nkey=value\r\n"
                              "[favorites]\r\n"
                              "Good=/music/good.mp3\r\n"
                              "no equals sign here\r\n"
                              "\xff\xfe\x01 garbage\r\n"
                              "=/music/no-name.mp3\r\n"
                              "Also good=/music/also.mp3\r\n"
                              "[After]\r\nx=1\r\n";
    test::writeAll(file, before);
    Favorites favorites(file);
    favorites.load();
    EXPECT_EQ(favorites.items(),
              (std::vector<Favorite>{{"Good", "/music/good.mp3"}, {"Also good", "/music/also.mp3"}}));
    favorites.add({"New", "/music/new.mp3"});
    ASSERT_TRUE(favorites.save());
    // readTextFile returns something dereferenced for its lines, which are compared without their
    // line endings.
    const QStringList lines = readTextFile(file)->lines;
    for (const char *kept : {"; written by hand", "[Other]", "key=value", "no equals sign here", "[After]", "x=1"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(kept))) << kept;
    EXPECT_TRUE(lines.contains("New=/music/new.mp3"));
    Favorites back(file);
    back.load();
    // Three: the two usable entries from the damaged file plus the one added.
    EXPECT_EQ(back.count(), 3);
}

TEST(Bookmarks, TwoAtTheSameSecondBothSurvive)
{
    const QString file = test::freshDir("bookmarks") + "/bookmarks.ini";
    // Several bookmarks share second 83 and one path appears at three different seconds, including
    // zero; the round trip must keep all five in order.
    const std::vector<Bookmark> items{{"/music/a.mp3", 83}, {"/video/b.mkv", 83}, {"/music/a.mp3", 5},
                                      {"/music/c;d [e].flac", 83}, {"/music/a.mp3", 0}};
    {
        Bookmarks bookmarks(file);
        // isLoaded turns true after load even though no file exists yet in the fresh directory.
        EXPECT_FALSE(bookmarks.isLoaded());
        bookmarks.load();
        EXPECT_TRUE(bookmarks.isLoaded());
        for (const Bookmark &b : items)
            bookmarks.add(b);
        ASSERT_TRUE(bookmarks.save());
    }
    // The first keeps the plain key older readers know.
    EXPECT_TRUE(bytesOf(file).startsWith("[bookmarks]\r\n83=/music/a.mp3\r\n83#2=/video/b.mkv\r\n"));
    Bookmarks back(file);
    back.load();
    EXPECT_EQ(back.items(), items);
    // Indices 0 and 3 go once each, even though 3 is given twice; from [a@83, b@83, a@5, c;d@83,
    // a@0] this leaves b@83, a@5 and a@0.
    back.remove({0, 3, 3});
    EXPECT_EQ(back.items(), (std::vector<Bookmark>{{"/video/b.mkv", 83}, {"/music/a.mp3", 5}, {"/music/a.mp3", 0}}));
}
