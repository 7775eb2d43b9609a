/*
 * Tests the free drag-and-drop helpers from PlaylistDrops on a PlaylistSet with no window. It
 * covers moving rows within a playlist, copying or moving them to another playlist, and encoding
 * and decoding the mime payloads for rows, tabs and files. The last test has DroppedFiles feed a
 * FileAdder whose folder scan runs on another thread. Each test builds its own set with
 * numbered(), so no state passes between tests.
 */
#include "app/PlaylistDrops.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "settings/Options.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// A playlist of `n` entries titled "1".."n" (their paths "/m/1.mp3"...).
int numbered(PlaylistSet &set, int n, const QString &name = QString())
{
    // Same twelve-string layout per entry as the widget tests use, giving titles "1".."n".
    const int index = set.createPlaylist(name);
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QString::number(i) << QString::number(i) << "Artist" << "Album" << "1" << "2024" << "03:00"
              << "Rock" << "320 kbps" << "f.mp3" << QStringLiteral("/m/%1.mp3").arg(i) << "mp3";
    set.appendLines(index, lines);
    return index;
}

QStringList titles(const PlaylistSet &set, int playlist)
{
    QStringList out;
    for (int i = 0; i < set.entryCount(playlist); ++i)
        out << set.field(playlist, i, Field::Title);
    return out;
}
} // namespace

TEST(PlaylistDrops, SelectedRowsMoveBeforeTheTargetInTheirOrder)
{
    // One row of the table-driven check; an empty titles list means the list must stay 1..5 and
    // nothing is reported moved.
    struct Case {
        const char *what;
        QList<int> moving;
        int target;
        QStringList titles; // afterwards; empty when nothing may move
        QList<int> movedTo;
    };
    // Moving rows always keep list order: {4, 0, 2}, which are "5", "1" and "3", go before "2" as
    // 1 3 5 2 4 and end at rows 0 to 2.
    const Case cases[] = {
        {"2 and 3 onto 5", {1, 2}, 4, {"1", "4", "2", "3", "5"}, {2, 3}},
        {"4 onto 1", {3}, 0, {"4", "1", "2", "3", "5"}, {0}},
        {"1, 3 and 5 onto 2", {4, 0, 2}, 1, {"1", "3", "5", "2", "4"}, {0, 1, 2}},
        {"1 onto 2: where it stood", {0}, 1, {"1", "2", "3", "4", "5"}, {0}},
        {"onto a moving row", {1, 2}, 2, {}, {}},
        {"onto no row", {1}, 5, {}, {}},
        {"nothing moving", {}, 0, {}, {}},
    };
    for (const Case &c : cases) {
        // A fresh set per case, so each case starts from 1 2 3 4 5.
        PlaylistSet set;
        const int p = numbered(set, 5);
        EXPECT_EQ(moveEntriesBefore(set, p, c.moving, c.target), c.movedTo) << c.what;
        const QStringList unchanged{"1", "2", "3", "4", "5"};
        EXPECT_EQ(titles(set, p), c.titles.isEmpty() ? unchanged : c.titles) << c.what;
    }
}

TEST(PlaylistDrops, ThePlayingMarkStaysOnItsEntryWhenEntriesMove)
{
    PlaylistSet set;
    const int p = numbered(set, 5);
    set.setPlaying(p, 3); // "4"
    // "4" moves to the top: 4 1 2 3 5, and its mark goes from 3 to 0.
    moveEntriesBefore(set, p, {3}, 0);
    EXPECT_EQ(set.at(p).playingIndex, 0);
    moveEntriesBefore(set, p, {1, 2}, 4); // "1", "2" before "5": 4 1 3 | 1 2 ...
    // The second move gives 4 3 1 2 5; "4" stays at row 0 and keeps the mark.
    EXPECT_EQ(set.field(p, set.at(p).playingIndex, Field::Title), "4");
}

TEST(PlaylistDrops, EntriesDroppedOnAnotherTabAreCopiedOrWithShiftMovedAsCutWould)
{
    PlaylistSet set;
    const int from = numbered(set, 5, "From");
    const int to = numbered(set, 1, "To");

    // Copy: the source keeps everything, the target gains them at its end.
    EXPECT_EQ(copyEntriesTo(set, from, {3, 1}, to, false), EditResult::Done);
    EXPECT_EQ(titles(set, to), (QStringList{"1", "2", "4"}));
    EXPECT_EQ(titles(set, from), (QStringList{"1", "2", "3", "4", "5"}));

    // Move: the playing entry below the moved ones keeps its mark.
    set.setPlaying(from, 4); // "5"
    // Removing "1" and "3" from 1 2 3 4 5 leaves 2 4 5, so the playing "5" goes from row 4 to row
    // 2.
    EXPECT_EQ(copyEntriesTo(set, from, {0, 2}, to, true), EditResult::Done);
    EXPECT_EQ(titles(set, from), (QStringList{"2", "4", "5"}));
    EXPECT_EQ(set.field(from, set.at(from).playingIndex, Field::Title), "5");
    EXPECT_EQ(titles(set, to), (QStringList{"1", "2", "4", "1", "3"}));

    // Moving the playing entry away takes the mark off the source.
    EXPECT_EQ(copyEntriesTo(set, from, {2}, to, true), EditResult::Done);
    EXPECT_EQ(set.at(from).playingIndex, -1);
    EXPECT_EQ(titles(set, to).last(), "5");

    // A blocked source gives copies but keeps its own.
    set.toggleBlocked(from);
    // Blocked only refuses the removal: the copy of "2" is still added and the source keeps both
    // entries.
    EXPECT_EQ(copyEntriesTo(set, from, {0}, to, true), EditResult::Blocked);
    EXPECT_EQ(set.entryCount(from), 2);
    EXPECT_EQ(titles(set, to).last(), "2");

    // Onto its own tab, or no tab: nothing.
    const int before = set.entryCount(to);
    // The same playlist as source and target does nothing yet reports Done, while index 7 is past
    // the two playlists and gives NoPlaylist.
    EXPECT_EQ(copyEntriesTo(set, to, {0}, to, false), EditResult::Done);
    EXPECT_EQ(copyEntriesTo(set, to, {0}, 7, false), EditResult::NoPlaylist);
    EXPECT_EQ(set.entryCount(to), before);
}

TEST(PlaylistDrops, ADragCarriesItsRowsForUsAndTheExistingFilesForAFileManager)
{
    const QString dir = test::freshDir("drag-mime");
    test::writeAll(dir + "/a.mp3", "x");
    test::writeAll(dir + "/c.mp3", "x");
    PlaylistSet set;
    const int p = set.createPlaylist();
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        set.appendLines(p, {"t", "1", "", "", "", "", "", "", "", name, dir + '/' + name, "mp3"});

    // Rows are given out of order; the decoded rows come back sorted.
    const std::unique_ptr<QMimeData> data = entriesMimeData(set, p, {2, 0, 1});
    const std::optional<DraggedEntries> back = draggedEntries(data.get());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->playlist, p);
    EXPECT_EQ(back->rows, (QList<int>{0, 1, 2}));
    // b.mp3 is not on the disk: a file manager gets the two that are.
    EXPECT_EQ(droppedLocalPaths(data.get()), (QStringList{dir + "/a.mp3", dir + "/c.mp3"}));
    EXPECT_FALSE(draggedTab(data.get()).has_value());

    const std::unique_ptr<QMimeData> tab = tabMimeData(3);
    EXPECT_EQ(draggedTab(tab.get()), 3);
    EXPECT_FALSE(draggedEntries(tab.get()).has_value());

    // Another process's rows are no rows of ours; a garbled payload neither.
    QMimeData foreign;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The payload begins with a process id, so rows written under another pid are rejected.
    out << qint64(QCoreApplication::applicationPid() + 1) << qint32(0) << QList<int>{0};
    foreign.setData(drag_mime::Entries, bytes);
    EXPECT_FALSE(draggedEntries(&foreign).has_value());
    // Two bytes cannot hold the expected stream, so decoding fails and gives no rows.
    foreign.setData(drag_mime::Entries, "xx");
    EXPECT_FALSE(draggedEntries(&foreign).has_value());

    // Addresses are not files.
    QMimeData urls;
    urls.setUrls({QUrl("http://example.org/a.mp3"), QUrl::fromLocalFile(dir + "/a.mp3")});
    // Only the local file URL becomes a path; the web address is dropped.
    EXPECT_EQ(droppedLocalPaths(&urls), QStringList{dir + "/a.mp3"});
}

TEST(PlaylistDrops, DroppedFilesAndFoldersComeInTheOrderDropped)
{
    const QString dir = test::freshDir("dropped-files");
    ASSERT_TRUE(QDir(dir).mkpath("folder/sub"));
    for (const char *name : {"one.wav", "two.wav", "three.wav", "folder/f1.wav", "folder/sub/f2.wav"})
        ASSERT_TRUE(test::makeTone(dir + '/' + name, 0.2, 440));
    // The list file names two.wav and then one.wav.
    test::writeAll(dir + "/list.m3u", (dir + "/two.wav\n" + dir + "/one.wav\n").toUtf8());

    auto options = test::freshOptions("dropped-files");
    PlaylistSet set;
    FileAdder adder(set, *options);
    // DroppedFiles works through the FileAdder, which owns the scanner used for folders.
    DroppedFiles dropped(adder);
    set.createPlaylist();
    // A folder between files: its scan runs on a thread, yet the file after it comes after its entries.
    dropped.add({dir + "/three.wav", dir + "/folder", dir + "/one.wav", dir + "/list.m3u"});
    // Both the drop queue and the scanner thread must be idle before the playlist is read.
    ASSERT_TRUE(test::waitFor([&] { return !dropped.isAdding() && !adder.scanner().isRunning(); }, 30000));
    QStringList names;
    for (int i = 0; i < set.entryCount(0); ++i)
        names << set.field(0, i, Field::FileName);
    EXPECT_EQ(names, (QStringList{"three.wav", "f1.wav", "f2.wav", "one.wav", "two.wav", "one.wav"}));
}
