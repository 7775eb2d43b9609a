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
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out[name] = FileStamp::of(dir + '/' + name);
    return out;
}

QStringList lines(const QString &path)
{
    return readTextFile(path).value_or(TextDocument{}).lines;
}

// A kept set of three playlists, and a player's view of it: the set restored
// from the folder and the autosave that follows it.
struct Kept {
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
    QSignalSpy saves{&autosave, &PlaylistAutosave::saved};
};
} // namespace

TEST(PlaylistAutosave, AChangeIsSavedSoonAndOnlyWhatChanged)
{
    Kept kept("autosave");
    ASSERT_EQ(kept.set.count(), 3);
    const auto before = folderStamps(kept.dir);

    addTracks(kept.set, 1, 2, "new");
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 1; }));
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Jazz.tvl")->toLines(), kept.set.at(1).toLines());
    const auto after = folderStamps(kept.dir);
    EXPECT_EQ(after, (std::map<QString, FileStamp>{{"Rock.tvl", before.at("Rock.tvl")},
                                                  {"Jazz.tvl", after.at("Jazz.tvl")},
                                                  {"Pop.tvl", before.at("Pop.tvl")},
                                                  {"_indextvl", before.at("_indextvl")}}));
    EXPECT_NE(after.at("Jazz.tvl"), before.at("Jazz.tvl"));

    // An edit of a single field counts as much as an added entry.
    kept.set.setField(2, 0, Field::Title, "Retitled");
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 2; }));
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
    EXPECT_EQ(lines(kept.dir + "/_indextvl"), (QStringList{"Jazz.tvl", "Rock.tvl", "Pop.tvl", "2"}));
    for (const char *name : {"Rock.tvl", "Jazz.tvl", "Pop.tvl"})
        EXPECT_EQ(FileStamp::of(kept.dir + '/' + name), before.at(name)) << name;

    // A renamed playlist takes its file along under the new name.
    const QStringList rock = kept.set.at(1).toLines();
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

    const StoredSet loaded = PlaylistStore(kept.dir).load();
    ASSERT_EQ(loaded.playlists.size(), 2u);
    EXPECT_EQ(loaded.playlists[0].toLines(), rock);
    EXPECT_EQ(loaded.playlists[1].name, "Pop");
}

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
    EXPECT_GE(PlaylistStore::readPlaylistFile(kept.dir + "/Rock.tvl")->entryCount(), 4);
}

TEST(PlaylistAutosave, ExitWithNothingChangedWritesNothing)
{
    Kept kept("autosave-exit");
    // Looking around changes nothing that is kept.
    kept.set.selectPlaylist(0);
    kept.set.setPlaying(1, 2);
    const auto before = folderStamps(kept.dir);
    QString error;
    EXPECT_TRUE(kept.autosave.finish(true, &error)) << texts(error);
    EXPECT_EQ(folderStamps(kept.dir), before);
    EXPECT_EQ(kept.savesSeen(), 0);

    // The changes made since the last save are written at exit.
    addTracks(kept.set, 2, 1, "late");
    EXPECT_TRUE(kept.autosave.finish(true, &error));
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Pop.tvl")->toLines(), kept.set.at(2).toLines());
    EXPECT_EQ(FileStamp::of(kept.dir + "/Rock.tvl"), before.at("Rock.tvl"));
}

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
    ASSERT_TRUE(test::waitFor([&] { return on.savesSeen() > 0 && !on.autosave.isSaving(); }));
    EXPECT_EQ(folderStamps(off.dir), before);
    EXPECT_EQ(off.savesSeen(), 0);

    off.autosave.setEnabled(true);
    ASSERT_TRUE(test::waitFor([&] { return off.savesSeen() > 0; }));
    EXPECT_EQ(lines(off.dir + "/_indextvl"), lines(on.dir + "/_indextvl"));
    EXPECT_EQ(test::readAll(off.dir + "/Rock.tvl"), test::readAll(on.dir + "/Rock.tvl"));

    // Off at exit: nothing is kept, as before.
    off.autosave.setEnabled(false);
    EXPECT_TRUE(off.autosave.finish(false));
    EXPECT_TRUE(QDir(off.dir).entryList({"*.tvl"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(off.dir + "/_indextvl"));
}

TEST(PlaylistAutosave, AFailedSaveLeavesTheOldSetAndIsTriedAgainAtExit)
{
    Kept kept("autosave-full");
    const auto before = folderStamps(kept.dir);
    QSignalSpy failures(&kept.autosave, &PlaylistAutosave::failed);
    addTracks(kept.set, 0, 400, "big");

    bool failed = false;
    {
        test::FileSizeLimit small(4096);
        ASSERT_TRUE(small.active());
        failed = test::waitFor([&] { return failures.count() > 0; });
    }

    ASSERT_TRUE(failed);
    EXPECT_EQ(folderStamps(kept.dir), before);
    const StoredSet loaded = PlaylistStore(kept.dir).load();
    ASSERT_EQ(loaded.playlists.size(), 3u);
    EXPECT_EQ(loaded.playlists[0].entryCount(), 3);

    QString error;
    EXPECT_TRUE(kept.autosave.finish(true, &error)) << texts(error);
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Rock.tvl")->entryCount(), 403);
}

TEST(PlaylistAutosave, AFileReplacedBehindItsBackIsWrittenAgain)
{
    Kept kept("autosave-outside");
    test::writeAll(kept.dir + "/Pop.tvl", "someone\r\nelse\r\n");
    addTracks(kept.set, 0, 1, "new");
    ASSERT_TRUE(test::waitFor([&] { return kept.savesSeen() == 1; }));
    EXPECT_EQ(PlaylistStore::readPlaylistFile(kept.dir + "/Pop.tvl")->toLines(), kept.set.at(2).toLines());
}
