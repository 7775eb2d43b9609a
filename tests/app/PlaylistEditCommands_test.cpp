// The playlist editing commands performed with no window: the plain
// selection stands in for the list, and the prompts answer as told.
#include "app/CommandDispatcher.h"
#include "app/PlaylistEditCommands.h"
#include "app/PlaylistSelection.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "platform/AppPaths.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tavlo;

namespace {

using C = Command;

struct TellingPrompts final : UserPrompts {
    // Every text passed to refuse or error is kept in order, so tests can check which refusals
    // were shown.
    QStringList told;
    void refuse(const QString &text) override { told << text; }
    void error(const QString &text, const QString &) override { told << text; }
    // Answers no to every confirmation.
    bool confirm(const QString &) override { return false; }
};

// The services on fresh options, with one playlist "One" holding `artists`
// (entry i titled "e<i>", path /m/e<i>.mp3).
struct Headless {
    std::unique_ptr<Services> s;
    TellingPrompts prompts;

    explicit Headless(const QStringList &artists = {})
    {
        // The playlists folder and options file are removed so the services load nothing left by
        // an earlier run.
        QDir(paths::playlistsFolder()).removeRecursively();
        QFile::remove(paths::optionsFile());
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s->setPrompts(&prompts);
        set().createPlaylist(QStringLiteral("One"));
        add(0, artists);
    }
    PlaylistSet &set() { return s->playlists(); }
    CommandDispatcher &commands() { return s->commands(); }
    PlaylistEditCommands &edits() { return s->playlistEditCommands(); }
    PlaylistSelection &selection() { return s->selection(); }
    void perform(C c) { commands().perform(c); }

    void add(int playlist, const QStringList &artists, const QString &prefix = QStringLiteral("e"))
    {
        std::vector<TrackInfo> infos;
        for (const QString &artist : artists) {
            // Numbering counts the playlist's entries plus those built so far: adding two to a
            // playlist of two gives e2 and e3.
            const QString title = prefix + QString::number(set().entryCount(playlist) + int(infos.size()));
            TrackInfo t = TrackInfo::forFile(QStringLiteral("/m/") + title + QStringLiteral(".mp3"));
            t.title = title;
            t.artist = artist;
            // Album is set equal to artist, so an album sort sees the same texts as an artist
            // sort.
            t.album = artist;
            infos.push_back(t);
        }
        set().addEntries(playlist, infos);
    }
    QStringList titles(int playlist = 0)
    {
        QStringList out;
        for (int i = 0; i < set().entryCount(playlist); ++i)
            out << set().field(playlist, i, Field::Title);
        return out;
    }
    QString playingTitle(int playlist = 0)
    {
        const int at = set().at(playlist).playingIndex;
        // Empty when no entry is playing, that is, when the index is negative.
        return at < 0 ? QString() : set().field(playlist, at, Field::Title);
    }
};

} // namespace

TEST(PlaylistEditCommands, OneDirectionFlipsWithEverySortOnAnyColumn)
{
    {
        // Artists b, c, a for e0, e1, e2; ascending gives a, b, c, which is e2 e0 e1.
        Headless h({"b", "c", "a"});
        h.perform(C::SortArtist);
        EXPECT_EQ(h.titles(), (QStringList{"e2", "e0", "e1"})) << "the first sort ascends";
        // The second sort reverses the direction: c, b, a, which is e1 e0 e2.
        h.perform(C::SortArtist);
        EXPECT_EQ(h.titles(), (QStringList{"e1", "e0", "e2"})) << "the same column again descends";
        // The mark and "#" columns sort nothing and leave the direction alone.
        h.edits().sortByColumn(0);
        h.edits().sortByColumn(2);
        EXPECT_EQ(h.titles(), (QStringList{"e1", "e0", "e2"}));
        // The last real sort descended, so this one ascends by title: e0 e1 e2.
        h.edits().sortByColumn(1); // Title, ascending again
        EXPECT_EQ(h.titles(), (QStringList{"e0", "e1", "e2"}));
    }
    Headless h({"b", "c", "a"});
    h.edits().sortByColumn(1); // Title: ascending
    // The direction flips even across columns: Title went ascending, so Artist goes descending.
    h.edits().sortByColumn(3); // Artist right after: descending
    EXPECT_EQ(h.titles(), (QStringList{"e1", "e0", "e2"}));
    // Rows are now e1, e0, e2; they get "9 kbps", "10 kbps" and "8 kbps".
    h.set().setField(0, 0, Field::Bitrate, QStringLiteral("9 kbps"));
    h.set().setField(0, 1, Field::Bitrate, QStringLiteral("10 kbps"));
    h.set().setField(0, 2, Field::Bitrate, QStringLiteral("8 kbps"));
    // Compared as text, "10 kbps" < "8 kbps" < "9 kbps", which gives e0 e2 e1.
    h.edits().sortByColumn(9); // Bitrate, from the header only: ascending, as text
    EXPECT_EQ(h.titles(), (QStringList{"e0", "e2", "e1"}));
}

TEST(PlaylistEditCommands, IgnoringTheAppliesToArtistAlone)
{
    Headless h({"Queen", "The Beatles", "Abba"});
    // With the Playlist_Pref flag set the artist sort is expected to skip a leading "The", placing
    // "The Beatles" between Abba and Queen.
    h.s->options().setFlag(opt::Playlist_Pref, true);
    h.perform(C::SortArtist);
    EXPECT_EQ(h.titles(), (QStringList{"e2", "e1", "e0"})) << "Abba, The Beatles, Queen";
    // The album texts equal the artists, yet descending with "The" counted gives The Beatles,
    // Queen, Abba.
    h.perform(C::SortAlbum); // same texts, descending, the prefix counting
    EXPECT_EQ(h.titles(), (QStringList{"e1", "e0", "e2"})) << "The Beatles, Queen, Abba";
}

TEST(PlaylistEditCommands, ASortWaitsForAPlaylistStillLoading)
{
    Headless h;
    std::vector<Playlist> lists;
    // The only playlist is still loading under the number that finishLoading below passes again.
    lists.push_back(Playlist::loading(QStringLiteral("Later"), 42));
    h.set().reset(std::move(lists), 0);
    // Asked for while nothing has loaded; the sort is expected to be applied once the entries
    // arrive.
    h.perform(C::SortArtist);
    Playlist read;
    for (const char *artist : {"c", "a", "b"}) {
        TrackInfo t = TrackInfo::forFile(QStringLiteral("/m/") + QLatin1String(artist));
        t.title = t.artist = QLatin1String(artist);
        // Entries are read as c, a, b, so the a b c result can only come from the held-back sort.
        read.insertEntry(read.entryCount(), entryFields(t, read.entryCount() + 1));
    }
    h.set().finishLoading(42, std::move(read));
    EXPECT_EQ(h.titles(), (QStringList{"a", "b", "c"}));
}

TEST(PlaylistEditCommands, CutCopyAndPasteGoThroughTheEntryClipboard)
{
    Headless h({"a", "b", "c", "d", "e"});
    // Paste is disabled while the entry clipboard is empty.
    EXPECT_FALSE(h.commands().isEnabled(C::Paste)) << "nothing to paste yet";

    h.selection().selectRows({1, 3});
    h.perform(C::Copy);
    EXPECT_TRUE(h.commands().isEnabled(C::Paste));
    h.perform(C::Paste);
    // Each paste appends e1 and e3 again, for nine entries.
    h.perform(C::Paste); // the clipboard stays
    EXPECT_EQ(h.titles(), (QStringList{"e0", "e1", "e2", "e3", "e4", "e1", "e3", "e1", "e3"}));

    // Cut: two entries above the playing one; it keeps the mark.
    h.set().setPlaying(0, 4);
    h.selection().selectRows({0, 2});
    // Cutting e0 and e2, both above the playing e4, moves its mark from row 4 to row 2 and clears
    // the selection.
    h.perform(C::Cut);
    EXPECT_EQ(h.titles(), (QStringList{"e1", "e3", "e4", "e1", "e3", "e1", "e3"}));
    EXPECT_EQ(h.playingTitle(), "e4");
    EXPECT_EQ(h.set().at(0).playingIndex, 2);
    EXPECT_TRUE(h.selection().selectedRows().isEmpty());
    // The new playlist receives the paste, which shows the cut entries are held in list order.
    h.set().createPlaylist(QStringLiteral("Two"));
    h.perform(C::Paste);
    EXPECT_EQ(h.titles(1), (QStringList{"e0", "e2"})) << "the cut entries, in list order";

    // A blocked playlist refuses, and the clipboard is left as it was.
    h.set().selectPlaylist(0);
    h.perform(C::BlockPlaylist);
    h.selection().selectRows({0});
    h.perform(C::Cut);
    EXPECT_EQ(h.prompts.told, QStringList{"Playlist is blocked"});
    EXPECT_EQ(h.set().entryCount(0), 7);
    // The refused cut leaves the two entries from the earlier cut in the clipboard.
    EXPECT_EQ(h.edits().clipboard().size(), 2);
    h.perform(C::Paste); // Paste asks nothing of a blocked playlist
    EXPECT_EQ(h.set().entryCount(0), 9);
    h.perform(C::BlockPlaylist);

    // Cutting the playing entry takes the mark with it; nothing selected
    // leaves an empty clipboard.
    h.selection().selectRows({2});
    // Row 2 is the playing e4, so cutting it leaves no playing entry.
    h.perform(C::Cut);
    EXPECT_EQ(h.set().at(0).playingIndex, -1);
    // The selection was cleared by the last cut, so this cut stores nothing and disables Paste.
    h.perform(C::Cut);
    EXPECT_TRUE(h.edits().clipboard().isEmpty());
    EXPECT_FALSE(h.commands().isEnabled(C::Paste));
}

TEST(PlaylistEditCommands, BlockedPlaylistsRefuseTheRemovals)
{
    Headless h({"a", "a"});
    // Giving entry 1 the path of entry 0 makes them duplicates.
    h.set().setField(0, 1, Field::Path, h.set().field(0, 0, Field::Path));
    h.perform(C::BlockPlaylist);
    h.perform(C::RemoveDuplicates);
    h.perform(C::RemoveDeadItems);
    EXPECT_EQ(h.prompts.told, (QStringList{"Playlist is blocked", "Playlist is blocked"}));
    // The refusals start no background work.
    EXPECT_FALSE(h.edits().isWorking());
    EXPECT_EQ(h.set().entryCount(0), 2);
    h.perform(C::BlockPlaylist);
    h.perform(C::RemoveDuplicates);
    // Unblocked, one of the two same-path entries goes.
    EXPECT_EQ(h.set().entryCount(0), 1);
}

TEST(PlaylistEditCommands, RemoveDeadItemsTakesMissingFilesAndKeepsThePlayingNumber)
{
    const QString dir = test::freshDir(QStringLiteral("dead-items"));
    for (const char *name : {"here.mp3", "also here.mp3"})
        test::writeAll(dir + u'/' + QLatin1String(name), "x");
    QDir(dir).mkdir(QStringLiteral("sub"));
    test::writeAll(dir + QStringLiteral("/sub/deep.mp3"), "x");
    // Two files exist, plus a folder holding deep.mp3; gone.mp3 appears twice and nofolder does
    // not exist; the web address, the cdda address and the folder itself are kept.
    const QStringList paths{dir + "/here.mp3",    dir + "/gone.mp3",      "http://radio.example/stream",
                            dir + "/sub/deep.mp3", dir + "/nofolder/x.mp3", "cdda://1",
                            dir + "/also here.mp3", dir + "/gone.mp3",     dir + "/sub"};
    Headless h;
    for (const QString &path : paths)
        h.set().addEntry(TrackInfo::forFile(path));
    h.set().setPlaying(0, 5);

    h.perform(C::RemoveDeadItems);
    // The check of the files runs in the background, so the command returns while still working.
    ASSERT_TRUE(h.edits().isWorking());
    ASSERT_TRUE(test::waitFor([&] { return !h.edits().isWorking(); }));
    QStringList left;
    for (int i = 0; i < h.set().entryCount(0); ++i)
        left << h.set().field(0, i, Field::Path);
    EXPECT_EQ(left, (QStringList{dir + "/here.mp3", "http://radio.example/stream", dir + "/sub/deep.mp3", "cdda://1",
                                 dir + "/also here.mp3", dir + "/sub"}));
    EXPECT_EQ(h.set().at(0).playingIndex, 5) << "the number stays";
}

TEST(PlaylistEditCommands, RemoveDeadItemsFollowsItsPlaylistWhileTheFilesAreLookedAt)
{
    const QString dir = test::freshDir(QStringLiteral("dead-items-moved"));
    test::writeAll(dir + QStringLiteral("/kept.mp3"), "x");
    Headless h;
    h.set().addEntry(TrackInfo::forFile(dir + "/kept.mp3"));
    h.set().addEntry(TrackInfo::forFile(dir + "/gone.mp3"));
    h.set().createPlaylist(QStringLiteral("Two"));
    h.set().addEntry(TrackInfo::forFile(dir + "/gone.mp3"));
    h.set().selectPlaylist(0);

    // The answer arrives through the event loop, so all of this happens first.
    h.perform(C::RemoveDeadItems);
    // The results must be applied to "One" at its new index, found after the check ends.
    h.set().moveRight(0); // "One" is second now
    // This entry was added after the files were looked at, yet it is removed because its path is
    // one found missing.
    h.set().addEntry(TrackInfo::forFile(dir + "/gone.mp3")); // added to "One" after the look
    // A second request while one is running starts nothing more.
    h.perform(C::RemoveDeadItems); // one look at a time
    ASSERT_TRUE(test::waitFor([&] { return !h.edits().isWorking(); }));
    ASSERT_EQ(h.set().at(1).name, "One");
    EXPECT_EQ(h.set().entryCount(1), 1) << "every entry of the missing file went";
    EXPECT_EQ(h.set().field(1, 0, Field::Path), dir + "/kept.mp3");
    // "Two" also holds gone.mp3 but keeps it, since only the playlist the command began on is
    // cleaned.
    EXPECT_EQ(h.set().entryCount(0), 1) << "the other playlist was not looked at";

    // Its playlist deleted meanwhile: the answer is dropped.
    h.perform(C::RemoveDeadItems);
    ASSERT_TRUE(h.edits().isWorking());
    // Deleting the playlist under the running check ends the work at once, and its result is never
    // applied.
    h.perform(C::DeletePlaylist);
    EXPECT_FALSE(h.edits().isWorking());
    EXPECT_EQ(h.set().count(), 1);
    EXPECT_EQ(h.set().entryCount(0), 1);
}

TEST(PlaylistEditCommands, ALongRemoveDuplicatesRunsInTheBackgroundAndSeesLaterEdits)
{
    // Entry i has the path of entry i / 2: every path twice, side by side.
    const int n = PlaylistEditCommands::kBackgroundFrom * 2;
    Headless h;
    std::vector<TrackInfo> infos;
    for (int i = 0; i < n; ++i)
        infos.push_back(TrackInfo::forFile(QStringLiteral("/m/%1.mp3").arg(i / 2)));
    h.set().addEntries(0, infos);
    h.set().setPlaying(0, 10);

    h.perform(C::RemoveDuplicates);
    ASSERT_TRUE(h.edits().isWorking());
    ASSERT_TRUE(test::waitFor([&] { return !h.edits().isWorking(); }));
    ASSERT_EQ(h.set().entryCount(0), n / 2);
    for (int i = 0; i < n / 2; ++i)
        ASSERT_EQ(h.set().field(0, i, Field::Path), QStringLiteral("/m/%1.mp3").arg(i)) << i;
    // Entries before row 10 are all unique paths, yet the index is kept as a number, as with dead
    // items.
    EXPECT_EQ(h.set().at(0).playingIndex, 10) << "the number stays";

    // Edited while the search runs: its row numbers are stale, and the
    // entries as they are by then are searched again.
    h.set().addEntries(0, infos);
    h.perform(C::RemoveDuplicates);
    ASSERT_TRUE(h.edits().isWorking());
    // Rows 0 to 2 are /m/0 to /m/2 from the first block, so their later copies become the first
    // ones kept.
    h.set().takeRows(0, {0, 1, 2});
    h.set().addEntry(TrackInfo::forFile(QStringLiteral("/m/new.mp3")));
    ASSERT_TRUE(test::waitFor([&] { return !h.edits().isWorking(); }));
    ASSERT_EQ(h.set().entryCount(0), n / 2 + 1);
    EXPECT_EQ(h.set().field(0, 0, Field::Path), "/m/3.mp3");
    EXPECT_EQ(h.set().field(0, n / 2 - 4, Field::Path), QStringLiteral("/m/%1.mp3").arg(n / 2 - 1));
    // After /m/3 to /m/(n/2-1) come /m/0 to /m/2 from the added block, then /m/new.mp3 at row n/2,
    // for n/2 + 1 entries in all.
    EXPECT_EQ(h.set().field(0, n / 2 - 3, Field::Path), "/m/0.mp3") << "the first left of what was taken";
    EXPECT_EQ(h.set().field(0, n / 2, Field::Path), "/m/new.mp3");
}

TEST(PlaylistEditCommands, SendToCopiesToAPlaylistOrANewOneAndShowsIt)
{
    Headless h({"a", "b", "c"});
    h.set().createPlaylist(QStringLiteral("Two"));
    h.add(1, {"x"}, QStringLiteral("t"));
    h.set().selectPlaylist(0);
    h.selection().selectRows({0, 2});
    // Rows 0 and 2 are appended after t0, and the target becomes the shown playlist.
    h.edits().sendTo(1);
    EXPECT_EQ(h.set().current(), 1);
    EXPECT_EQ(h.titles(1), (QStringList{"t0", "e0", "e2"}));
    EXPECT_EQ(h.titles(0), (QStringList{"e0", "e1", "e2"})) << "copied, not moved";

    h.set().selectPlaylist(0);
    h.selection().selectRows({1});
    // A third playlist is made to hold e1 and becomes the one shown.
    h.perform(C::SendToNewPlaylist);
    ASSERT_EQ(h.set().count(), 3);
    EXPECT_EQ(h.set().current(), 2);
    EXPECT_EQ(h.titles(2), QStringList{"e1"});
}

TEST(PlaylistEditCommands, ClearListBeforeSelectedKeepsThePlayingEntryMarked)
{
    Headless h({"a", "b", "c", "d", "e"});
    h.set().setPlaying(0, 3);
    h.selection().selectRows({2, 4});
    // Everything above the first selected row (2) goes: e2 e3 e4; the playing e3 moves from 3 to 1
    // and the selection from {2, 4} to {0, 2}.
    h.perform(C::ClearListBeforeSelected);
    EXPECT_EQ(h.titles(), (QStringList{"e2", "e3", "e4"}));
    EXPECT_EQ(h.playingTitle(), "e3");
    EXPECT_EQ(h.selection().selectedRows(), (QList<int>{0, 2})) << "the same entries stay selected";

    h.selection().selectRows({2});
    // Row 2 is e4, so e2 and e3 go, and the playing e3 is among them.
    h.perform(C::ClearListBeforeSelected);
    EXPECT_EQ(h.titles(), QStringList{"e4"});
    EXPECT_EQ(h.set().at(0).playingIndex, -1) << "the playing entry was above";
}

TEST(PlaylistEditCommands, InvertSelectionAndSortTabs)
{
    Headless h({"a", "b", "c", "d"});
    h.selection().selectRows({0, 2});
    h.perform(C::InvertSelection);
    EXPECT_EQ(h.selection().selectedRows(), (QList<int>{1, 3}));
    h.selection().clearSelection();
    // With nothing selected, inverting selects every row.
    h.perform(C::InvertSelection);
    EXPECT_EQ(h.selection().selectedRows(), (QList<int>{0, 1, 2, 3}));

    for (const char *name : {"delta", "Alpha", "charlie"})
        h.set().createPlaylist(QLatin1String(name));
    h.set().setPlaying(0, 1); // "One"
    h.set().selectPlaylist(3); // "charlie"
    // The expected order ignores letter case: Alpha, charlie, delta, One.
    h.perform(C::SortTabs);
    QStringList names;
    for (int i = 0; i < h.set().count(); ++i)
        names << h.set().at(i).name;
    EXPECT_EQ(names, (QStringList{"Alpha", "charlie", "delta", "One"}));
    // The shown "charlie" moves from 3 to 1, and the playing "One" from 0 to 3, taking its four
    // entries with it.
    EXPECT_EQ(h.set().current(), 1);
    EXPECT_EQ(h.set().playingPlaylist(), 3);
    EXPECT_EQ(h.titles(3).size(), 4);
}
