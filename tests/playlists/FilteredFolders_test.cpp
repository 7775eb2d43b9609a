// The folder pane's filter list and its `ffolder` file, on real folders.
#include "playlists/FilteredFolders.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavlo;

TEST(FilteredFolders, TheFileComesBackAsWrittenWithCrLfAndNamesBeyondAscii)
{
    const QString dir = test::freshDir("ffolder-roundtrip");
    // The two folders differ only in letter case and both are kept, so folder paths are compared
    // case-sensitively.
    const QString music = dir + "/Musik für Ärger";
    const QString upper = dir + "/MUSIK FÜR ÄRGER";
    ASSERT_TRUE(QDir().mkpath(music));
    ASSERT_TRUE(QDir().mkpath(upper));
    FilteredFolders list(dir + "/ffolder");
    ASSERT_TRUE(list.add(music));
    // Another folder on Linux, however alike it reads.
    ASSERT_TRUE(list.add(upper));
    QString error;
    ASSERT_TRUE(list.save(&error)) << error.toStdString();
    // Each folder is written as UTF-8 followed by CRLF, including the last one.
    EXPECT_EQ(test::readAll(dir + "/ffolder"), (music + "\r\n" + upper + "\r\n").toUtf8());

    FilteredFolders again(dir + "/ffolder");
    // The spy is attached before load, and one changed signal is expected for the whole file, not
    // one per line.
    QSignalSpy changed(&again, &FilteredFolders::changed);
    again.load();
    EXPECT_EQ(again.folders(), QStringList({music, upper}));
    EXPECT_EQ(changed.count(), 1);
    const FolderFilter filter = again.filter();
    EXPECT_TRUE(filter.shows(dir + "/elsewhere")); // every folder shows until a mode says otherwise
    again.setMode(FolderDisplayMode::FilteredOnly);
    EXPECT_TRUE(again.filter().shows(music));
    // In FilteredOnly mode the match is case-sensitive: the same path in lower case is not shown.
    EXPECT_FALSE(again.filter().shows(dir + "/musik für ärger"));
}

TEST(FilteredFolders, ALineThatIsNoUtf8IsReadAsLatin1AndAMissingFileIsAnEmptyList)
{
    const QString dir = test::freshDir("ffolder-latin1");
    // "/daten/Käse" in Latin-1, then a UTF-8 line, LF alone and a blank line between.
    test::writeAll(dir + "/ffolder", QByteArray("/daten/K\xE4se\r\n\n") + QString("/daten/Käse").toUtf8() + "\n");
    // A lone LF ends a line as well as CRLF does, and the blank line between adds no entry; both
    // spellings decode to the same string.
    FilteredFolders list(dir + "/ffolder");
    list.load();
    EXPECT_EQ(list.folders(), QStringList({"/daten/Käse", "/daten/Käse"}));

    // A missing file loads as an empty list rather than as an error.
    FilteredFolders none(dir + "/no-such-ffolder");
    none.load();
    EXPECT_TRUE(none.folders().isEmpty());
}

TEST(FilteredFolders, AddTakesOnlyAbsoluteFoldersOnceAndNeverTheRoot)
{
    const QString dir = test::freshDir("ffolder-add");
    ASSERT_TRUE(QDir().mkpath(dir + "/Music"));
    test::writeAll(dir + "/song.wav", "not a folder");
    FilteredFolders list(dir + "/ffolder");
    // The trailing separator is stripped, so the stored path is dir + "/Music".
    ASSERT_TRUE(list.add(dir + "/Music/")); // kept without its trailing separator
    // Each refused input carries its reason, which is printed when an expectation fails.
    const struct {
        QString path;
        const char *why;
    } refused[] = {
        {"", "empty"},
        {"/", "the root"},
        {"//", "the root, spelt twice"},
        {"Music", "relative"},
        {dir + "/Music", "already listed"},
        {dir + "/Music/../Music", "already listed, spelt otherwise"},
        {dir + "/song.wav", "a file"},
        {dir + "/gone", "no such folder"},
    };
    // The spy starts after the accepted add, so a count of zero shows that refused adds emit
    // nothing.
    QSignalSpy changed(&list, &FilteredFolders::changed);
    for (const auto &c : refused)
        EXPECT_FALSE(list.add(c.path)) << c.why;
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(list.folders(), QStringList({dir + "/Music"}));
}

TEST(FilteredFolders, RemoveTakesTheSelectedRowsAndClearEmptiesTheList)
{
    const QString dir = test::freshDir("ffolder-remove");
    FilteredFolders list(dir + "/ffolder");
    for (const char *name : {"a", "b", "c", "d"}) {
        ASSERT_TRUE(QDir().mkpath(dir + "/" + name));
        ASSERT_TRUE(list.add(dir + "/" + name));
    }
    // The rows may come unordered, repeated or out of range: 3 and 0 go, the second 3 and the 9
    // are ignored, and b and c remain.
    list.remove({3, 0, 3, 9});
    EXPECT_EQ(list.folders(), QStringList({dir + "/b", dir + "/c"}));
    list.clear();
    EXPECT_TRUE(list.folders().isEmpty());
    ASSERT_TRUE(list.save());
    // Saving an empty list gives a file that reads back as no bytes.
    EXPECT_EQ(test::readAll(dir + "/ffolder"), QByteArray());
}
