/*
 * Tests PlaylistAutosave, which follows a PlaylistSet and writes its changes through a
 * PlaylistStore into a folder after a set delay. Kept saves three playlists from a separate set
 * and then restores them into the set that the autosave follows. KeptUnread saves them but leaves
 * restoring to the test. Most checks compare FileStamp snapshots of the folder. An unchanged stamp
 * means a file was not rewritten, and an equal inode under a new name means it was moved. Tests
 * wait on the saved, failed and restored signals with test::waitFor.
 */
#include "platform/AtomicFile.h"
#include "playlists/PlaylistAutosave.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

using namespace tavlo;

namespace {
// File names are <stem><i>.mp3, so different stems never collide. All tracks go in with a single
// addEntries call.
void addTracks(PlaylistSet &set, int playlist, int count, const QString &stem = QStringLiteral("t"))
{
    std::vector<TrackInfo> infos;
    for (int i = 0; i < count; ++i)
        infos.push_back(TrackInfo::forFile(QStringLiteral("/music/%1%2.mp3").arg(stem).arg(i)));
    set.addEntries(playlist, infos);
}

// Every file of the folder with what identifies its version on disk.
std::map<QString, FileStamp> folderStamps(const QString &dir)
{
    std::map<QString, FileStamp> out;
    // Hidden and System files are listed too, so no file in the folder escapes the comparison.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out[name] = FileStamp::of(dir + '/' + name);
    return out;
}

QStringList lines(const QString &path)
{
    // A file that cannot be read gives an empty list, through value_or on the read result.
    return readTextFile(path).value_or(TextDocument{}).lines;
}

// A kept set of three playlists, and a player's view of it: the set restored
// from the folder and the autosave that follows it.
struct Kept {
    // dir, store, set, autosave and the spy are all built, in declaration order, before this body
    // runs. The files are saved from a separate set and then restored into set. The tests expect
    // savesSeen() to still be 0 after the restore, so only later edits count.
    explicit Kept(const QString &name)
        : dir(test::freshDir(name)), store(dir)
    {
        PlaylistSet first;
        for (const char *caption : {"Rock", "Jazz", "Pop"}) {
            first.createPlaylist(caption);
            addTracks(first, first.current(), 3, caption);
        }
        first.selectPlaylist(0);
        EXPECT_TRUE(store.save(first, true));
        autosave.setDelay(50);
        autosave.restore();
    }
    int savesSeen() const { return int(saves.count()); }

    QString dir;
    PlaylistStore store;
    PlaylistSet set;
    PlaylistAutosave autosave{set, store};
    // Declared after autosave so that the object it watches already exists.
    QSignalSpy saves{&autosave, &PlaylistAutosave::saved};
};
} // namespace

// An entry added to Jazz must rewrite only Jazz.tvl and leave Rock.tvl, Pop.tvl and _indextvl with
// their old stamps.
TEST(PlaylistAutosave, AChangeIsSavedSoonAndOnlyWhatChanged)
{
    Kept kept("autosave");
    ASSERT_EQ(kept.set.count(), 3);
    const auto before = folderStamps(kept.dir);

    addTracks(kept.set, 1, 2, "new");
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 1; }));
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Jazz.tvl")->toLines(), kept.set.at(1).toLines());
    const auto after = folderStamps(kept.dir);
    // Jazz.tvl is compared with its own new stamp, so the check pins the other three files and
    // also rules out any extra file.
    EXPECT_EQ(after, (std::map<QString, FileStamp>{{"Rock.tvl", before.at("Rock.tvl")},
                                                  {"Jazz.tvl", after.at("Jazz.tvl")},
                                                  {"Pop.tvl", before.at("Pop.tvl")},
                                                  {"_indextvl", before.at("_indextvl")}}));
    EXPECT_NE(after.at("Jazz.tvl"), before.at("Jazz.tvl"));

    // An edit of a single field counts as much as an added entry.
    kept.set.setField(2, 0, Field::Title, "Retitled");
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 2; }));
    // The test expects the retitled entry's title as the first line of Pop.tvl, and Rock.tvl must
    // stay as it was.
    EXPECT_EQ(lines(kept.dir + "/Pop.tvl").at(0), "Retitled");
    EXPECT_EQ(FileStamp::of(kept.dir + "/Rock.tvl"), before.at("Rock.tvl"));
}

TEST(PlaylistAutosave, TabChangesRewriteTheIndexAndMoveFilesWithoutRewritingThem)
{
    Kept kept("autosave-tabs");
    const auto before = folderStamps(kept.dir);

    kept.set.moveRight(0); // Jazz, Rock, Pop
    kept.set.selectPlaylist(2);
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 1; }));
    // The index lists the files in tab order and then the selected tab (2). None of the playlist
    // files are rewritten.
    EXPECT_EQ(lines(kept.dir + "/_indextvl"), (QStringList{"Jazz.tvl", "Rock.tvl", "Pop.tvl", "2"}));
    for (const char *name : {"Rock.tvl", "Jazz.tvl", "Pop.tvl"})
        EXPECT_EQ(FileStamp::of(kept.dir + '/' + name), before.at(name)) << name;

    // A renamed playlist takes its file along under the new name.
    const QStringList rock = kept.set.at(1).toLines();
    // Renaming Rock to a second "Jazz" is expected to store it as Jazz%~2.tvl. The unchanged inode
    // shows the old Rock.tvl was moved, not written anew.
    ASSERT_EQ(kept.set.rename(1, "Jazz"), EditResult::Done); // a second "Jazz"
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 2; }));
    EXPECT_EQ(lines(kept.dir + "/_indextvl"), (QStringList{"Jazz.tvl", "Jazz%~2.tvl", "Pop.tvl", "2"}));
    EXPECT_EQ(QDir(kept.dir).entryList({"*.tvl"}, QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Jazz%~2.tvl", "Jazz.tvl", "Pop.tvl"}));
    EXPECT_EQ(lines(kept.dir + "/Jazz%~2.tvl"), rock);
    EXPECT_EQ(FileStamp::of(kept.dir + "/Jazz%~2.tvl").inode, before.at("Rock.tvl").inode);

    // Deleting the first "Jazz" makes the second one's file "Jazz.tvl".
    ASSERT_EQ(kept.set.deletePlaylist(0), EditResult::Done);
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 3; }));
    EXPECT_EQ(QDir(kept.dir).entryList({"*.tvl"}, QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Jazz.tvl", "Pop.tvl"}));
    EXPECT_EQ(lines(kept.dir + "/Jazz.tvl"), rock);

    // A fresh store reading the folder must see the two remaining playlists, with the former Rock
    // content first.
    const StoredSet loaded = PlaylistStore(kept.dir).load();
    ASSERT_EQ(loaded.playlists.size(), 2u);
    EXPECT_EQ(loaded.playlists[0].toLines(), rock);
    EXPECT_EQ(loaded.playlists[1].name, "Pop");
}

// Each poll of waitFor adds an entry. If the delay restarted on every change, no save would arrive
// within 20000 ms.
TEST(PlaylistAutosave, ASteadyStreamOfEditsIsStillSavedEveryDelay)
{
    Kept kept("autosave-stream");
    kept.autosave.setDelay(200);
    int added = 0;
    // Each look adds an entry; a delay restarted by every change would never end.
    ASSERT_TRUE(test::waitFor([&] {
        addTracks(kept.set, 0, 1, QStringLiteral("stream%1-").arg(added++));
        return kept.savesSeen() > 0;
    }, 20000));
    // The 3 original entries plus at least one streamed entry make at least 4.
    EXPECT_GE(PlaylistStore::readPlaylistFile(kept.dir + "/Rock.tvl")->entryCount(), 4);
}

TEST(PlaylistAutosave, ExitWithNothingChangedWritesNothing)
{
    Kept kept("autosave-exit");
    // Looking around changes nothing that is kept.
    kept.set.selectPlaylist(0);
    // Selecting a tab and setting the playing entry must not count as changes to keep.
    kept.set.setPlaying(1, 2);
    const auto before = folderStamps(kept.dir);
    QString error;
    // finish(true, &error) must succeed, and on failure the message is printed through
    // texts(error).
    EXPECT_TRUE(kept.autosave.finish(true, &error)) << texts(error);
    EXPECT_EQ(folderStamps(kept.dir), before);
    EXPECT_EQ(kept.savesSeen(), 0);

    // The changes made since the last save are written at exit.
    addTracks(kept.set, 2, 1, "late");
    EXPECT_TRUE(kept.autosave.finish(true, &error));
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Pop.tvl")->toLines(), kept.set.at(2).toLines());
    EXPECT_EQ(FileStamp::of(kept.dir + "/Rock.tvl"), before.at("Rock.tvl"));
}

// on gets the same edits with saving enabled. Once on has finished a save, off would also have
// saved if it were enabled.
TEST(PlaylistAutosave, TurnedOffItWritesNothingUntilTurnedOnAgain)
{
    Kept off("autosave-off");
    Kept on("autosave-on"); // the same edits with saving on: when it has saved, the other would have
    off.autosave.setEnabled(false);
    const auto before = folderStamps(off.dir);
    for (Kept *k : {&off, &on}) {
        addTracks(k->set, 0, 2, "more");
        k->set.createPlaylist("Fresh");
        addTracks(k->set, 3, 1);
    }
    // isSaving() must be false too, so on's save has fully ended before off's folder is checked.
    ASSERT_TRUE(test::waitFor([&] { return on.savesSeen() > 0 && !on.autosave.isSaving(); }));
    EXPECT_EQ(folderStamps(off.dir), before);
    EXPECT_EQ(off.savesSeen(), 0);

    // Turning saving on again must write the pending edits, giving the same index and Rock.tvl
    // that on wrote.
    off.autosave.setEnabled(true);
    ASSERT_TRUE(test::waitFor([&] { return off.savesSeen() > 0; }));
    EXPECT_EQ(lines(off.dir + "/_indextvl"), lines(on.dir + "/_indextvl"));
    EXPECT_EQ(test::readAll(off.dir + "/Rock.tvl"), test::readAll(on.dir + "/Rock.tvl"));

    // Off at exit: nothing is kept, as before.
    off.autosave.setEnabled(false);
    // With saving off, finish(false) is expected to leave no .tvl file and no _indextvl in the
    // folder.
    EXPECT_TRUE(off.autosave.finish(false));
    EXPECT_TRUE(QDir(off.dir).entryList({"*.tvl"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(off.dir + "/_indextvl"));
}

TEST(PlaylistAutosave, AFailedSaveLeavesTheOldSetAndIsTriedAgainAtExit)
{
    Kept kept("autosave-full");
    const auto before = folderStamps(kept.dir);
    QSignalSpy failures(&kept.autosave, &PlaylistAutosave::failed);
    // 400 more entries make Rock.tvl larger than the 4096-byte limit set below.
    addTracks(kept.set, 0, 400, "big");

    bool failed = false;
    {
        // The limit only holds inside this block. If active() is false, the failure cannot be
        // provoked and the test stops.
        test::FileSizeLimit small(4096);
        ASSERT_TRUE(small.active());
        failed = test::waitFor([&] { return failures.count() > 0; });
    }

    ASSERT_TRUE(failed);
    // The failed save must leave every stamp as it was, and the folder must still load with Rock's
    // 3 original entries.
    EXPECT_EQ(folderStamps(kept.dir), before);
    const StoredSet loaded = PlaylistStore(kept.dir).load();
    ASSERT_EQ(loaded.playlists.size(), 3u);
    EXPECT_EQ(loaded.playlists[0].entryCount(), 3);

    QString error;
    // With the limit gone, finish retries the pending change: 3 + 400 = 403 entries.
    EXPECT_TRUE(kept.autosave.finish(true, &error)) << texts(error);
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Rock.tvl")->entryCount(), 403);
}

TEST(PlaylistAutosave, AFileReplacedBehindItsBackIsWrittenAgain)
{
    Kept kept("autosave-outside");
    // Pop.tvl is overwritten from outside. The save triggered by the Rock edit must also write
    // Pop.tvl back from the set.
    test::writeAll(kept.dir + "/Pop.tvl", "someone\r\nelse\r\n");
    addTracks(kept.set, 0, 1, "new");
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 1; }));
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Pop.tvl")->toLines(), kept.set.at(2).toLines());
}

namespace {
// Three kept playlists of `entries` each, the last one selected, and a
// player's set that has not restored them yet.
struct KeptUnread {
    // Saves three playlists without restoring them. kept holds each playlist's lines for later
    // comparison.
    KeptUnread(const QString &name, int entries) : dir(test::freshDir(name)), store(dir)
    {
        PlaylistSet first;
        for (const char *caption : {"Rock", "Jazz", "Pop"}) {
            first.createPlaylist(caption);
            addTracks(first, first.current(), entries, caption);
        }
        EXPECT_TRUE(store.save(first, true));
        for (int i = 0; i < first.count(); ++i)
            kept.push_back(first.at(i).toLines());
        autosave.setDelay(50);
    }
    QString dir;
    PlaylistStore store;
    std::vector<QStringList> kept;
    PlaylistSet set;
    PlaylistAutosave autosave{set, store};
};
} // namespace

TEST(PlaylistAutosave, RestoreShowsEveryTabAtOnceAndReadsTheSelectedOneFirst)
{
    // 2000 entries per playlist make the read long enough that the loading state can be seen.
    KeptUnread k("restore-background", 2000);
    QSignalSpy loaded(&k.set, &PlaylistSet::playlistLoaded);
    QSignalSpy restored(&k.autosave, &PlaylistAutosave::restored);
    // Right after startRestore, all three tabs exist with their names, the selected one is 2, and
    // each is still loading.
    k.autosave.startRestore();
    ASSERT_EQ(k.set.count(), 3);
    EXPECT_EQ(k.set.current(), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(k.set.isLoading(i));
        EXPECT_EQ(k.set.at(i).name, (QStringList{"Rock", "Jazz", "Pop"}).at(i));
    }
    ASSERT_TRUE(test::waitFor([&] { return restored.count() == 1; }));
    ASSERT_EQ(loaded.count(), 3);
    // The first playlistLoaded signal must name playlist 2, the selected one.
    EXPECT_EQ(loaded.at(0).at(0).toInt(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(k.set.at(i).toLines(), k.kept[size_t(i)]) << i;
    EXPECT_FALSE(k.autosave.isRestoring());
}

TEST(PlaylistAutosave, ChangesDuringTheRestoreWaitAndAreSavedAfterIt)
{
    // 3000 entries keep the restore running while the edits below are made.
    KeptUnread k("restore-changes", 3000);
    const auto before = folderStamps(k.dir);
    k.autosave.startRestore();
    // While the files are read, the user renames a tab and a file is handed
    // over to the displayed one.
    ASSERT_EQ(k.set.rename(0, "Rock 2"), EditResult::Done);
    k.set.addEntries(2, {TrackInfo::forFile("/music/handed.mp3")});
    // After finishRestore, Pop holds its 3000 read entries with the handed-over file after them at
    // index 3000, and the rename has kept.
    k.autosave.finishRestore();
    ASSERT_EQ(k.set.entryCount(2), 3001);
    EXPECT_EQ(k.set.field(2, 3000, Field::Path), "/music/handed.mp3");
    EXPECT_EQ(k.set.at(0).name, "Rock 2");

    QSignalSpy saves(&k.autosave, &PlaylistAutosave::saved);
    ASSERT_TRUE(test::waitFor([&] { return saves.count() == 1; }));
    // The index shows the new name. Rock 2.tvl keeps Rock.tvl's inode, Jazz.tvl is untouched, and
    // Pop.tvl is rewritten with the extra entry.
    EXPECT_EQ(lines(k.dir + "/_indextvl"), (QStringList{"Rock 2.tvl", "Jazz.tvl", "Pop.tvl", "2"}));
    EXPECT_EQ(FileStamp::of(k.dir + "/Rock 2.tvl").inode, before.at("Rock.tvl").inode); // moved, not rewritten
    EXPECT_EQ(FileStamp::of(k.dir + "/Jazz.tvl"), before.at("Jazz.tvl"));
    EXPECT_EQ(lines(k.dir + "/Pop.tvl"), k.set.at(2).toLines());
}

TEST(PlaylistAutosave, ClosingDuringTheRestoreLosesNothing)
{
    // 20000 entries make finish run while the restore is still going.
    KeptUnread k("restore-close", 20000);
    const auto before = folderStamps(k.dir);
    k.autosave.startRestore();
    k.set.addEntries(1, {TrackInfo::forFile("/music/waiting.mp3")});
    ASSERT_TRUE(k.autosave.finish(true));

    // Closing mid-restore must keep the index and the untouched files as they were.
    EXPECT_EQ(lines(k.dir + "/_indextvl"), (QStringList{"Rock.tvl", "Jazz.tvl", "Pop.tvl", "2"}));
    EXPECT_EQ(FileStamp::of(k.dir + "/Rock.tvl"), before.at("Rock.tvl"));
    EXPECT_EQ(FileStamp::of(k.dir + "/Pop.tvl"), before.at("Pop.tvl"));
    // Jazz must be its 20000 kept lines followed by the lines of the one entry added during the
    // restore.
    QStringList jazz = k.kept[1];
    jazz += k.set.at(1).entryLines(20000, 1);
    EXPECT_EQ(lines(k.dir + "/Jazz.tvl"), jazz);
    EXPECT_EQ(k.set.field(1, 20000, Field::Path), "/music/waiting.mp3");
}
