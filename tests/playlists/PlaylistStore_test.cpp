/*
 * Drives PlaylistStore against real folders made by test::freshDir. save writes each non-empty
 * playlist of a PlaylistSet to a "<name>.tvl" file, plus an "_indextvl" file listing those files
 * in tab order followed by the selected index. load reads them back into a StoredSet holding the
 * playlists and the selection. The tests check the byte format, which tabs are kept, how damaged
 * indexes and unusual captions are handled, and that file names stay within the name limit. The
 * last tests check that a failed or interrupted save leaves a folder that loads as the whole old
 * set or the whole new one.
 */
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "support/TestUtil.h"

#include <QDir>

#include <gtest/gtest.h>


using namespace tavlo;

namespace {
// Adds to the current tab, the one last created or selected.
void addTracks(PlaylistSet &set, const QStringList &names)
{
    for (const QString &n : names)
        set.addEntry(TrackInfo::forFile(QStringLiteral("/music/") + n));
}

// Sorted by name and including hidden files, so stray dot-named .tvl files would show up in the
// comparisons.
QStringList tvlFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.tvl"}, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList lines(const QString &path)
{
    // A file that cannot be read gives an empty list.
    return readTextFile(path).value_or(TextDocument{}).lines;
}
} // namespace

TEST(PlaylistStore, RoundTripKeepsOrderNamesEntriesAndSelection)
{
    const QString dir = test::freshDir("store");
    PlaylistSet set;
    set.createPlaylist("Rock");
    addTracks(set, {"a.mp3", "Ünïcødé ♫.flac"});
    set.createPlaylist(); // "Playlist 2", empty: not saved
    set.createPlaylist("#Jazz@");
    addTracks(set, {"c.ogg"});
    // true turns autosave on; in a later test, false removes what was saved.
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));

    EXPECT_EQ(tvlFiles(dir), (QStringList{"#Jazz@.tvl", "Rock.tvl"}));
    // The index holds the files in tab order, then the selection as a position among saved tabs:
    // "#Jazz@" was tab 2 but becomes 1 once the empty tab is left out.
    EXPECT_EQ(lines(dir + "/_indextvl"), (QStringList{"Rock.tvl", "#Jazz@.tvl", "1"}));
    const QByteArray bytes = test::readAll(dir + "/Rock.tvl");
    // The first lines are the file name as title, position 1, and "-" for the empty artist.
    EXPECT_TRUE(bytes.startsWith("a.mp3\r\n1\r\n-\r\n")); // no BOM, CR LF
    EXPECT_TRUE(bytes.endsWith("flac\r\n"));
    // Two entries of twelve lines each, every line ended by CR LF: 24.
    EXPECT_EQ(bytes.count("\r\n"), 24);

    const StoredSet loaded = PlaylistStore(dir).load();
    ASSERT_EQ(loaded.playlists.size(), 2u);
    EXPECT_EQ(loaded.selected, 1);
    EXPECT_EQ(loaded.playlists[0].name, "Rock");
    EXPECT_EQ(loaded.playlists[0].toLines(), set.at(0).toLines());
    EXPECT_EQ(loaded.playlists[1].name, "#Jazz@");
    // Both flags come back from the saved name alone.
    EXPECT_TRUE(loaded.playlists[1].isBlocked());
    EXPECT_TRUE(loaded.playlists[1].isExcludedFromShuffle());
    EXPECT_EQ(loaded.playlists[1].toLines(), set.at(2).toLines());
}

TEST(PlaylistStore, SelectedEmptyTabSelectsTheNearestSavedOne)
{
    const QString dir = test::freshDir("store");
    PlaylistSet set;
    set.createPlaylist("First");
    addTracks(set, {"a.mp3"});
    set.createPlaylist(); // empty and selected
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    // The selected tab is empty and not saved, so the index names the nearest saved tab, 0.
    EXPECT_EQ(lines(dir + "/_indextvl"), (QStringList{"First.tvl", "0"}));
    EXPECT_EQ(PlaylistStore(dir).load().selected, 0);
}

TEST(PlaylistStore, NothingToKeepLeavesNoFilesBehind)
{
    const QString dir = test::freshDir("store");
    PlaylistSet set;
    set.createPlaylist("Old");
    addTracks(set, {"a.mp3"});
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    ASSERT_EQ(tvlFiles(dir).size(), 1);

    // Autosave off: nothing is kept.
    ASSERT_TRUE(PlaylistStore(dir).save(set, false));
    // Both the .tvl file and the index are removed.
    EXPECT_TRUE(tvlFiles(dir).isEmpty());
    EXPECT_FALSE(QFile::exists(dir + "/_indextvl"));

    // Every playlist empty: the same.
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    // Clearing the only tab leaves it empty, so the next save writes nothing and removes the
    // earlier files.
    set.clearAll(0);
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    EXPECT_TRUE(tvlFiles(dir).isEmpty());
    EXPECT_FALSE(QFile::exists(dir + "/_indextvl"));
    EXPECT_TRUE(PlaylistStore(dir).load().playlists.empty());
}

TEST(PlaylistStore, RenamedPlaylistLeavesNoStaleFile)
{
    const QString dir = test::freshDir("store");
    PlaylistSet set;
    set.createPlaylist("Before");
    addTracks(set, {"a.mp3"});
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    // The rename keeps the entries, so the save must drop Before.tvl and write After.tvl.
    set.rename(0, "After");
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    EXPECT_EQ(tvlFiles(dir), QStringList{"After.tvl"});
    EXPECT_TRUE(QDir(dir).entryList({".*.tvl.*"}, QDir::Files | QDir::Hidden).isEmpty()); // no temporaries
}

TEST(PlaylistStore, DamagedIndexesLoadWhatTheyCan)
{
    // Each case writes A.tvl, B.tvl and one index. The number counts among the tabs actually
    // loaded, and a number past them, negative or missing gives 0. In "missing file skipped", the
    // 2 exceeds the two loaded tabs, A and B, so the result is 0. "../A.tvl" is skipped while the
    // plain "A.tvl" after it loads.
    const struct {
        const char *name;
        QByteArray index;
        QStringList expectedNames;
        int selected;
    } cases[] = {
        {"past the restored tabs", "A.tvl\r\nB.tvl\r\n7\r\n", {"A", "B"}, 0},
        {"missing file skipped", "A.tvl\r\nGone.tvl\r\nB.tvl\r\n2\r\n", {"A", "B"}, 0},
        {"selection kept", "A.tvl\r\nB.tvl\r\n1\r\n", {"A", "B"}, 1},
        {"no number line", "A.tvl\nB.tvl", {"A", "B"}, 0},
        {"negative number", "A.tvl\r\n-3\r\n", {"A"}, 0},
        {"path outside the folder ignored", "../A.tvl\r\nA.tvl\r\n0\r\n", {"A"}, 0},
        {"only a number", "0\r\n", {}, 0},
        {"empty index", "", {}, 0},
    };
    for (const auto &c : cases) {
        const QString dir = test::freshDir("store");
        // Twelve lines each: one entry per file.
        test::writeAll(dir + "/A.tvl", QByteArray("x\r\n").repeated(12));
        test::writeAll(dir + "/B.tvl", QByteArray("y\r\n").repeated(12));
        // The index goes in as raw bytes, with CR LF endings, bare LF endings, or nothing at all.
        test::writeAll(dir + "/_indextvl", c.index);
        const StoredSet loaded = PlaylistStore(dir).load();
        QStringList names;
        for (const Playlist &p : loaded.playlists)
            names << p.name;
        EXPECT_EQ(names, c.expectedNames) << c.name;
        EXPECT_EQ(loaded.selected, c.selected) << c.name;
    }
}

TEST(PlaylistStore, MissingIndexOrFolderStartsEmpty)
{
    // A folder that does not exist yet.
    const QString dir = test::freshDir("store") + "/Playlistsdata";
    EXPECT_TRUE(PlaylistStore(dir).load().playlists.empty());
    // load creates the folder even though it finds nothing.
    EXPECT_TRUE(QFileInfo(dir).isDir()); // created for the next save
}

TEST(PlaylistStore, PartialEntriesAndByteOrderMarksSurviveARoundTrip)
{
    const QString dir = test::freshDir("store");
    // Thirteen lines: one entry and one stray line.
    QStringList partial;
    for (int i = 0; i < 13; ++i)
        partial << QStringLiteral("line %1").arg(i);
    // Twelve copies of a non-ASCII title in UTF-16 LE; the assert checks that the byte order mark
    // comes first.
    QByteArray utf16 = encodeLines(QStringList(12, QStringLiteral("Ĳssel ♪")), TextEncoding::Utf16LE);
    ASSERT_TRUE(utf16.startsWith("\xFF\xFE"));
    // Thirteen lines in the system encoding: one entry plus a stray line.
    test::writeAll(dir + "/Partial.tvl", encodeLines(partial, TextEncoding::System));
    test::writeAll(dir + "/Wide.tvl", utf16);
    // Three lines, too few for one entry.
    test::writeAll(dir + "/Short.tvl", "only\r\nthree\r\nlines\r\n");
    test::writeAll(dir + "/_indextvl", "Partial.tvl\r\nWide.tvl\r\nShort.tvl\r\n0\r\n");

    StoredSet loaded = PlaylistStore(dir).load();
    ASSERT_EQ(loaded.playlists.size(), 3u);
    // Partial counts one entry; its stray line is still kept, as the round trip below shows.
    EXPECT_EQ(loaded.playlists[0].entryCount(), 1);
    EXPECT_EQ(loaded.playlists[1].field(0, Field::Title), QStringLiteral("Ĳssel ♪"));
    // Short holds no entry, yet its lines survive the save.
    EXPECT_EQ(loaded.playlists[2].entryCount(), 0);

    PlaylistSet set;
    set.reset(std::move(loaded.playlists), 0);
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    EXPECT_EQ(lines(dir + "/Partial.tvl"), partial);
    // Each file is written back in the encoding it was read in: the UTF-16 file returns byte for
    // byte, BOM included.
    EXPECT_EQ(test::readAll(dir + "/Wide.tvl"), utf16);
    EXPECT_EQ(lines(dir + "/Short.tvl"), (QStringList{"only", "three", "lines"}));
}

TEST(PlaylistStore, CaptionsMapToFileNamesWithoutLoss)
{
    const QString dir = test::freshDir("store");
    // Captions that could clash or be unsafe as file names: a repeated name, a slash, percent
    // signs, the "%~2" form given to a second copy, an empty name, a leading dot, and "#" and "@"
    // flags. Each must read back exactly.
    const QStringList captions{"Same", "Same", "a/b", "100%", "50%25", "%~2", "", ".hidden", "Same%~2", "#X@"};
    PlaylistSet set;
    for (const QString &c : captions) {
        set.createPlaylist(c);
        if (c.isEmpty()) // an empty name reads back as the default
            set.rename(set.current(), c);
        // The caption also names the track, with "/" replaced so it stays one file name under
        // /music/; the empty caption gets "empty" instead.
        addTracks(set, {c.isEmpty() ? QStringLiteral("empty") : QString(c).replace(u'/', u'_')});
    }
    ASSERT_TRUE(PlaylistStore(dir).save(set, true));
    const StoredSet loaded = PlaylistStore(dir).load();
    // One saved file per tab, since every tab has an entry.
    ASSERT_EQ(int(loaded.playlists.size()), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(loaded.playlists[size_t(i)].name, captions[i]) << i;
        EXPECT_EQ(loaded.playlists[size_t(i)].toLines(), set.at(i).toLines()) << i;
    }
}

TEST(PlaylistStore, LongCaptionsAreSavedTwiceOverWithinTheNameLimit)
{
    const QString dir = test::freshDir("store-long");
    // Each twice: the second copy's name carries the "%~2" suffix.
    const QStringList captions{QString(240, u'L'), QString(240, u'L'), QString(120, QChar(0xE9)),
                               QString(120, QChar(0xE9)), QString(400, u'W'), QString(400, u'W')};
    PlaylistSet set;
    for (int i = 0; i < captions.size(); ++i) {
        set.createPlaylist(captions[i]);
        addTracks(set, {QStringLiteral("t%1.mp3").arg(i)});
    }
    QString error;
    // The error text is printed if the save fails.
    ASSERT_TRUE(PlaylistStore(dir).save(set, true, &error)) << error.toStdString();
    // The limit is counted in UTF-8 bytes. 240 "L"s take 240 bytes, 120 "é"s also take 240 (two
    // bytes each), and 400 "W"s take 400. Every name must fit, including the second copy's suffix
    // and ".tvl".
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
    const StoredSet loaded = PlaylistStore(dir).load();
    ASSERT_EQ(int(loaded.playlists.size()), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(loaded.playlists[size_t(i)].toLines(), set.at(i).toLines()) << i;
        // A caption too long for a file name keeps what fits.
        if (captions[i].toUtf8().size() <= 240) {
            // Captions of at most 240 bytes come back whole, even for the second copy that carries
            // the suffix.
            EXPECT_EQ(loaded.playlists[size_t(i)].name, captions[i]) << i;
        } else {
            // The 400-byte caption comes back cut to a prefix of itself, while the two copies
            // still load as separate tabs with their own entries.
            EXPECT_TRUE(captions[i].startsWith(loaded.playlists[size_t(i)].name)) << i;
        }
    }
}

TEST(PlaylistStore, AFailedWriteLeavesThePreviousSetLoadable)
{
    const QString dir = test::freshDir("store");
    PlaylistSet before;
    before.createPlaylist("Keep");
    addTracks(before, {"one.mp3", "two.mp3"});
    before.createPlaylist("Also");
    addTracks(before, {"three.mp3"});
    ASSERT_TRUE(PlaylistStore(dir).save(before, true));
    // The bytes of the first save, to compare against after the failed one.
    const QByteArray keepBytes = test::readAll(dir + "/Keep.tvl");
    const QByteArray indexBytes = test::readAll(dir + "/_indextvl");

    // The next save changes the first playlist a little and makes a new one
    // too large for the disk: the write of that one fails part way.
    PlaylistSet after;
    after.createPlaylist("Keep");
    addTracks(after, {"changed.mp3"});
    // 200 entries of twelve lines need far more than the 4096 bytes allowed below.
    after.createPlaylist("Huge");
    for (int i = 0; i < 200; ++i)
        addTracks(after, {QStringLiteral("track %1.mp3").arg(i)});

    QString error;
    bool saved = false;
    {
        // The limit object lives only inside the braces, so the checks after them run without it.
        test::FileSizeLimit small(4096);
        // If the limit could not be set, the save would succeed and the checks would prove
        // nothing.
        ASSERT_TRUE(small.active());
        saved = PlaylistStore(dir).save(after, true, &error);
    }

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    // Keep.tvl still holds the first save's bytes, though the new set changed its entries.
    EXPECT_EQ(test::readAll(dir + "/Keep.tvl"), keepBytes);
    EXPECT_EQ(test::readAll(dir + "/_indextvl"), indexBytes);
    // No Huge.tvl is left behind.
    EXPECT_EQ(tvlFiles(dir), (QStringList{"Also.tvl", "Keep.tvl"}));
    const StoredSet loaded = PlaylistStore(dir).load();
    ASSERT_EQ(loaded.playlists.size(), 2u);
    EXPECT_EQ(loaded.playlists[0].toLines(), before.at(0).toLines());
    EXPECT_EQ(loaded.playlists[1].toLines(), before.at(1).toLines());
}

TEST(PlaylistStore, ACommitStoppedPartWayLeavesThePreviousSetWhole)
{
    const QString dir = test::freshDir("store");
    PlaylistSet before;
    before.createPlaylist("Keep");
    addTracks(before, {"one.mp3"});
    ASSERT_TRUE(PlaylistStore(dir).save(before, true));
    const QByteArray keepBytes = test::readAll(dir + "/Keep.tvl");
    const QByteArray indexBytes = test::readAll(dir + "/_indextvl");

    // Every new file can be written, but the name of the second one is taken
    // by a folder, so it cannot be put in place after the first one was.
    ASSERT_TRUE(QDir().mkpath(dir + "/Blocked.tvl/inside"));
    PlaylistSet after;
    after.createPlaylist("Keep");
    addTracks(after, {"changed.mp3"});
    after.createPlaylist("Blocked");
    addTracks(after, {"two.mp3"});
    QString error;
    // The save fails and says why.
    EXPECT_FALSE(PlaylistStore(dir).save(after, true, &error));
    EXPECT_FALSE(error.isEmpty());

    // The playlist and the index both hold their old bytes, so load returns the old set.
    EXPECT_EQ(test::readAll(dir + "/Keep.tvl"), keepBytes);
    EXPECT_EQ(test::readAll(dir + "/_indextvl"), indexBytes);
    const StoredSet loaded = PlaylistStore(dir).load();
    ASSERT_EQ(loaded.playlists.size(), 1u);
    EXPECT_EQ(loaded.playlists[0].toLines(), before.at(0).toLines());
}

// What an interrupted save can leave behind, step by step: each state loads
// as the whole old set or the whole new one.
TEST(PlaylistStore, EveryStateOfAnInterruptedSaveLoadsAWholeSet)
{
    // The old set is saved first. The new set changes Keep, drops Gone and adds New, with tab 0
    // selected.
    PlaylistSet oldSet;
    oldSet.createPlaylist("Keep");
    addTracks(oldSet, {"one.mp3"});
    oldSet.createPlaylist("Gone");
    addTracks(oldSet, {"two.mp3"});
    PlaylistSet newSet;
    newSet.createPlaylist("Keep");
    addTracks(newSet, {"one.mp3", "changed.mp3"});
    newSet.createPlaylist("New");
    addTracks(newSet, {"three.mp3"});
    newSet.selectPlaylist(0);
    // The exact bytes a save of the new set would write, so each state can lay them down by hand.
    const QByteArray keep = encodeLines(newSet.at(0).toLines(), TextEncoding::System);
    const QByteArray fresh = encodeLines(newSet.at(1).toLines(), TextEncoding::System);
    // The new set's index: its two files, then selection 0.
    const QByteArray index = "Keep.tvl\r\nNew.tvl\r\n0\r\n";

    const struct {
        const char *name;
        // Each path is relative to the folder, and its subfolders are made as needed.
        std::vector<std::pair<const char *, QByteArray>> files; // written over the old set
        // Whether load should give the new set. It is false while the files sit only in a
        // ".staging-*" folder or a temporary copy, and true once they are in ".saving" or moved
        // into place.
        bool becameNew;
    } states[] = {
        {"writing the new files", {{".staging-a1b2c3/Keep.tvl", keep}, {".staging-a1b2c3/New.tvl", fresh.left(9)}}, false},
        {"written, not yet committed",
         {{".staging-a1b2c3/Keep.tvl", keep}, {".staging-a1b2c3/New.tvl", fresh}, {".staging-a1b2c3/_indextvl", index}},
         false},
        {"a temporary copy of a file", {{".Keep.tvl.Xy12Ab", keep.left(5)}}, false},
        {"committed, nothing moved yet",
         {{".saving/Keep.tvl", keep}, {".saving/New.tvl", fresh}, {".saving/_indextvl", index}},
         true},
        {"one file moved", {{"Keep.tvl", keep}, {".saving/New.tvl", fresh}, {".saving/_indextvl", index}}, true},
        {"all but the index moved", {{"Keep.tvl", keep}, {"New.tvl", fresh}, {".saving/_indextvl", index}}, true},
        {"moved, old files not yet removed", {{"Keep.tvl", keep}, {"New.tvl", fresh}, {"_indextvl", index}}, true},
    };
    for (const auto &s : states) {
        const QString dir = test::freshDir("store-states");
        ASSERT_TRUE(PlaylistStore(dir).save(oldSet, true));
        for (const auto &[name, bytes] : s.files) {
            QDir().mkpath(QFileInfo(dir + '/' + name).path());
            test::writeAll(dir + '/' + name, bytes);
        }
        // Loading either finishes the interrupted save or drops it.
        const StoredSet loaded = PlaylistStore(dir).load();
        const PlaylistSet &expected = s.becameNew ? newSet : oldSet;
        ASSERT_EQ(int(loaded.playlists.size()), expected.count()) << s.name;
        for (int i = 0; i < expected.count(); ++i) {
            EXPECT_EQ(loaded.playlists[size_t(i)].name, expected.at(i).name) << s.name;
            EXPECT_EQ(loaded.playlists[size_t(i)].toLines(), expected.at(i).toLines()) << s.name;
        }
        // Nothing half-done is left for later.
        EXPECT_TRUE(QDir(dir).entryList({".staging-*", ".saving"}, QDir::Dirs | QDir::Hidden).isEmpty()) << s.name;

        // The next save starts from what was loaded and leaves only its own files.
        PlaylistSet again;
        again.reset(PlaylistStore(dir).load().playlists, 0);
        ASSERT_TRUE(PlaylistStore(dir).save(again, true)) << s.name;
        QStringList names;
        for (int i = 0; i < expected.count(); ++i)
            names << expected.at(i).name + ".tvl";
        names.sort();
        EXPECT_EQ(tvlFiles(dir), names) << s.name;
    }

    // An exit that removes every playlist and stops after the index went: nothing comes back.
    const QString dir = test::freshDir("store-states");
    ASSERT_TRUE(PlaylistStore(dir).save(oldSet, true));
    // With the index gone the .tvl files still lie in the folder, yet load returns nothing: the
    // index alone decides what loads.
    QFile::remove(dir + "/_indextvl");
    EXPECT_TRUE(PlaylistStore(dir).load().playlists.empty());
}
