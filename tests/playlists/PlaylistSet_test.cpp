/*
 * Exercises PlaylistSet directly: creating, naming and selecting tabs, and building an entry's
 * twelve text fields from a TrackInfo. It also checks how each edit moves or keeps the current tab
 * and the single playing mark across tabs. Edits answer with EditResult values or returned
 * indexes, and changes are watched through QSignalSpy on the set's signals. The last tests use
 * tabs made by Playlist::loading: edits on them are held or queued with whenLoaded until
 * finishLoading delivers their content, or delivers nullopt and the tab is removed.
 */
#include "playlists/PlaylistSet.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tavlo;

namespace {
// Paths sit under /music/. With no title set, an entry's title is its file name, as "two.ogg"
// below shows.
TrackInfo track(const QString &name)
{
    return TrackInfo::forFile(QStringLiteral("/music/") + name);
}

// One title per entry of the given tab.
QStringList titles(const PlaylistSet &set, int playlist)
{
    QStringList out;
    for (int i = 0; i < set.entryCount(playlist); ++i)
        out << set.field(playlist, i, Field::Title);
    return out;
}
} // namespace

TEST(PlaylistSet, NewPlaylistsAreNumberedAndSelected)
{
    PlaylistSet set;
    EXPECT_EQ(set.current(), -1);
    // With no tab selected, addEntry has nowhere to go and returns -1.
    EXPECT_EQ(set.addEntry(track("a.mp3")), -1); // nowhere to add
    // createPlaylist returns the new tab's index and selects it.
    EXPECT_EQ(set.createPlaylist(), 0);
    EXPECT_EQ(set.at(0).name, "Playlist 1");
    set.createPlaylist();
    set.createPlaylist();
    EXPECT_EQ(set.createPlaylist(), 3);
    // Default names count from 1, so the fourth tab is "Playlist 4".
    EXPECT_EQ(set.at(3).name, "Playlist 4");
    EXPECT_EQ(set.current(), 3);
    EXPECT_EQ(set.at(3).playingIndex, -1);
    EXPECT_EQ(set.createPlaylist("Named"), 4);
    EXPECT_EQ(set.at(4).name, "Named");
}

TEST(PlaylistSet, AddEntryBuildsTwelveFields)
{
    PlaylistSet set;
    set.createPlaylist();
    TrackInfo info = track("Song.MP3");
    info.title = "Title";
    info.artist = "Artist";
    // 3725 seconds is 62 × 60 + 5, shown below as "62:05": minutes are not folded into hours.
    info.durationSeconds = 3725;
    info.bitrateKbps = 320;
    set.addEntry(info);
    set.addEntry(track("two.ogg"));
    const Playlist &p = set.at(0);
    // Two entries of twelve lines each make 24.
    ASSERT_EQ(p.toLines().size(), 24);
    const QStringList first = p.entryFields(0);
    // The fields in order are: title, number in the list, artist, three fields left as "-",
    // duration, another "-", bitrate with " kbps", file name, full path, and the extension
    // lower-cased from "MP3".
    EXPECT_EQ(first, (QStringList{"Title", "1", "Artist", "-", "-", "-", "62:05", "-", "320 kbps", "Song.MP3",
                                  "/music/Song.MP3", "mp3"}));
    EXPECT_EQ(p.field(1, Field::NumT), "2");
    // Without a tag title the file name stands in, and with no duration that field is "-".
    EXPECT_EQ(p.field(1, Field::Title), "two.ogg");
    EXPECT_EQ(p.field(1, Field::Duration), "-");
}

// The playlist file holds one field a line: a line break in a tag or a file
// name would shift every later field when the file is read back.
TEST(PlaylistSet, LineBreaksNeverReachThePlaylistFile)
{
    PlaylistSet set;
    set.createPlaylist();
    TrackInfo tagged = track("tagged.mp3");
    // Each of "\n", "\r\n" and "\r" becomes one space, as the expected fields show; "\r\n" does
    // not give two spaces.
    tagged.title = "Two\nlines";
    tagged.artist = "Carriage\r\nreturn";
    tagged.album = "Lone\rreturn";
    // A line break in the file name is not replaced. That entry is dropped, so of three given only
    // two are listed, and "after.mp3" moves up to index 1.
    TrackInfo named = track("line\nbreak.mp3");
    set.addEntries(0, {tagged, named, track("after.mp3")});
    const Playlist &p = set.at(0);
    ASSERT_EQ(p.entryCount(), 2) << "the file whose name breaks lines is not listed";
    EXPECT_EQ(p.field(0, Field::Title), "Two lines");
    EXPECT_EQ(p.field(0, Field::Artist), "Carriage return");
    EXPECT_EQ(p.field(0, Field::Album), "Lone return");
    // Writing the file and reading it back gives the same fields, so the cleaned texts hold no
    // break that would split a field.
    const Playlist back = Playlist::fromFileBytes(p.toFileBytes());
    ASSERT_EQ(back.entryCount(), 2);
    EXPECT_EQ(back.entryFields(0), p.entryFields(0));
    EXPECT_EQ(back.field(1, Field::Path), "/music/after.mp3");
}

TEST(PlaylistSet, AddToStartShiftsEntriesAndThePlayingMark)
{
    PlaylistSet set;
    set.createPlaylist();
    set.addEntry(track("a"));
    set.addEntry(track("b"));
    set.setPlaying(0, 1); // "b" plays
    // With add-to-start on, a new entry goes to row 0 and pushes the others down.
    set.setAddToStart(true);
    QSignalSpy playing(&set, &PlaylistSet::playingChanged);
    EXPECT_EQ(set.addEntry(track("c")), 0);
    EXPECT_EQ(titles(set, 0), (QStringList{"c", "a", "b"}));
    // The playing "b" moved from 1 to 2 and its mark followed, raising playingChanged once.
    EXPECT_EQ(set.at(0).playingIndex, 2);
    EXPECT_EQ(set.field(0, 2, Field::Title), "b");
    ASSERT_EQ(playing.count(), 1);
    EXPECT_EQ(set.field(0, 0, Field::NumT), "3"); // position when added, never renumbered
}

TEST(PlaylistSet, AppendKeepsATrailingPartialEntryLast)
{
    // Twelve fields for one pasted entry; index() gives a field's position among the twelve.
    QStringList pasted(12, "pasted");
    pasted[index(Field::Title)] = "new";
    // Added from a file, or pasted from the entry clipboard: both go before the leftover lines.
    const std::pair<const char *, std::function<void(PlaylistSet &)>> ways[] = {
        {"add", [](PlaylistSet &set) { set.addEntry(track("new")); }},
        {"paste", [&](PlaylistSet &set) { set.appendLines(0, pasted); }},
    };
    for (const auto &[what, append] : ways) {
        SCOPED_TRACE(what);
        PlaylistSet set;
        Playlist p;
        p.name = "Partial";
        // Fourteen raw lines: one whole entry of twelve lines and two leftover lines that make no
        // entry.
        p.appendRawLines(QStringList(12, "x") + QStringList{"orphan", "1"});
        std::vector<Playlist> v;
        v.push_back(p);
        set.reset(std::move(v), 0);
        // Only whole entries count, so 14 lines give 1.
        EXPECT_EQ(set.entryCount(0), 1);
        append(set);
        EXPECT_EQ(set.entryCount(0), 2);
        EXPECT_EQ(set.field(0, 1, Field::Title), "new");
        // After two entries of twelve lines come the two leftover lines, unchanged.
        EXPECT_EQ(set.at(0).toLines().mid(24), (QStringList{"orphan", "1"}));
    }
}

TEST(PlaylistSet, BlockedPlaylistsRefuseEdits)
{
    PlaylistSet set;
    // A name beginning with "#" makes the playlist blocked.
    set.createPlaylist("#Live");
    set.addEntry(track("a"));
    // Renaming, clearing, and deleting one tab or all of them each answer Blocked; the checks that
    // follow show nothing changed.
    EXPECT_EQ(set.rename(0, "Other"), EditResult::Blocked);
    EXPECT_EQ(set.clearAll(0), EditResult::Blocked);
    EXPECT_EQ(set.deletePlaylist(0), EditResult::Blocked);
    EXPECT_EQ(set.deleteAll(), EditResult::Blocked);
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(set.entryCount(0), 1);
    EXPECT_EQ(set.at(0).name, "#Live");

    set.toggleBlocked(0);
    // toggleBlocked works through the name, dropping the leading "#".
    EXPECT_EQ(set.at(0).name, "Live");
    EXPECT_EQ(set.rename(0, ""), EditResult::Done); // rename accepts an empty name
    // An empty name has no "#", so the tab stays unblocked.
    EXPECT_FALSE(set.at(0).isBlocked());
}

TEST(PlaylistSet, DeleteSelectsNeighbourAndFollowsPlayingPlaylist)
{
    PlaylistSet set;
    for (int i = 0; i < 4; ++i)
        set.createPlaylist();
    set.selectPlaylist(0);
    set.addEntry(track("x"));
    // Tab 2 becomes the playing tab; which tab plays is tracked apart from which one is current.
    set.setPlaying(2, 0);

    EXPECT_EQ(set.deletePlaylist(1), EditResult::Done); // before the playing one
    // Removing tab 1 moves the playing tab from 2 down to 1.
    EXPECT_EQ(set.playingPlaylist(), 1);
    EXPECT_EQ(set.current(), 1); // the tab now at the removed position
    // Names are not renumbered: the old third tab keeps "Playlist 3".
    EXPECT_EQ(set.at(1).name, "Playlist 3");

    EXPECT_EQ(set.deletePlaylist(2), EditResult::Done); // the last one
    // Removing the last tab leaves the one before it, 1, current.
    EXPECT_EQ(set.current(), 1);
    EXPECT_EQ(set.playingPlaylist(), 1);

    EXPECT_EQ(set.deletePlaylist(1), EditResult::Done); // the playing one itself
    // With the playing tab gone, no tab plays.
    EXPECT_EQ(set.playingPlaylist(), -1);

    // While the set is busy, deletion answers Busy.
    set.setBusy(true);
    EXPECT_EQ(set.deletePlaylist(0), EditResult::Busy);
    set.setBusy(false);
    EXPECT_EQ(set.deleteAll(), EditResult::Done);
    EXPECT_EQ(set.count(), 0);
    // An empty set has no current tab: -1, as when it was new.
    EXPECT_EQ(set.current(), -1);
}

TEST(PlaylistSet, DeleteAllStopsAtABlockedPlaylist)
{
    PlaylistSet set;
    set.createPlaylist("#Keep");
    set.createPlaylist("A");
    set.createPlaylist("B");
    set.selectPlaylist(1);
    // The unblocked tabs still go: A and B are removed, only "#Keep" is left, and the result
    // reports Blocked.
    EXPECT_EQ(set.deleteAll(), EditResult::Blocked);
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).name, "#Keep");
}

TEST(PlaylistSet, ClearAllKeepsThePlayingIndex)
{
    PlaylistSet set;
    set.createPlaylist();
    set.addEntry(track("a"));
    set.addEntry(track("b"));
    set.setPlaying(0, 1);
    QSignalSpy removed(&set, &PlaylistSet::entriesRemoved);
    // Clearing empties the list but keeps the number 1 as the playing index.
    EXPECT_EQ(set.clearAll(0), EditResult::Done);
    EXPECT_EQ(set.entryCount(0), 0);
    EXPECT_EQ(set.at(0).playingIndex, 1);
    ASSERT_EQ(removed.count(), 1);
    // One entriesRemoved signal covers both rows; argument 2 is the count, 2.
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
}

TEST(PlaylistSet, MoveKeepsNamesWithEntriesAndPlayingMarks)
{
    PlaylistSet set;
    set.createPlaylist("Left");
    set.addEntry(track("l"));
    set.createPlaylist("Playing");
    set.addEntry(track("p1"));
    set.addEntry(track("p2"));
    set.setPlaying(1, 1);
    set.createPlaylist("Right");

    // Moving the playlist left of the playing one to the right.
    EXPECT_TRUE(set.moveRight(0));
    // moveRight swaps a tab with its right neighbour. Entries and the playing mark go with their
    // tab, and playingPlaylist follows to 0.
    EXPECT_EQ(set.at(0).name, "Playing");
    EXPECT_EQ(set.at(1).name, "Left");
    EXPECT_EQ(titles(set, 0), (QStringList{"p1", "p2"}));
    EXPECT_EQ(set.at(0).playingIndex, 1);
    EXPECT_EQ(set.at(1).playingIndex, -1);
    EXPECT_EQ(set.playingPlaylist(), 0);

    // "Right", the last created and so the current tab, moves from 2 to 1 and stays current.
    EXPECT_TRUE(set.moveLeft(2));
    EXPECT_EQ(set.at(1).name, "Right");
    EXPECT_EQ(set.current(), 1); // the displayed playlist moved with its tab
    // Moves past either end fail: there is no tab left of 0 or right of 2.
    EXPECT_FALSE(set.moveLeft(0));
    EXPECT_FALSE(set.moveRight(2));
}

TEST(PlaylistSet, MovingAPlaylistShiftsTheOnesBetween)
{
    PlaylistSet set;
    for (const char *name : {"A", "B", "C", "D"})
        set.createPlaylist(name);
    set.addEntry(track("d"));
    set.setPlaying(3, 0);
    set.selectPlaylist(1);
    auto names = [&set] {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.at(i).name;
        return out;
    };
    // movePlaylist takes one tab out and puts it at the target, shifting the tabs between. D going
    // from 3 to 0 gives D, A, B, C.
    EXPECT_TRUE(set.movePlaylist(3, 0));
    EXPECT_EQ(names(), (QStringList{"D", "A", "B", "C"}));
    // The playing D is now at 0.
    EXPECT_EQ(set.playingPlaylist(), 0);
    EXPECT_EQ(set.current(), 2); // still "B"
    // Going from 0 to 2, D comes out, A and B shift left, and D goes in before C.
    EXPECT_TRUE(set.movePlaylist(0, 2));
    EXPECT_EQ(names(), (QStringList{"A", "B", "D", "C"}));
    EXPECT_EQ(titles(set, 2), QStringList{"d"});
    // The same index, or 4 when there are only four tabs, is refused.
    EXPECT_FALSE(set.movePlaylist(1, 1));
    EXPECT_FALSE(set.movePlaylist(1, 4));
}

TEST(PlaylistSet, ReorderingEntriesKeepsThePlayingMarkOnItsEntry)
{
    PlaylistSet set;
    set.createPlaylist();
    for (const char *t : {"a", "b", "c", "d"})
        set.addEntry(track(t));
    set.setPlaying(0, 1);
    QSignalSpy reordered(&set, &PlaylistSet::entriesReordered);
    // Position k receives old entry order[k]: {3,1,0,2} applied to a, b, c, d gives d, b, a, c,
    // and the playing "b" lands at 1.
    EXPECT_EQ(set.reorderEntries(0, {3, 1, 0, 2}), EditResult::Done);
    EXPECT_EQ(titles(set, 0), (QStringList{"d", "b", "a", "c"}));
    EXPECT_EQ(set.at(0).playingIndex, 1);
    // Applied to d, b, a, c, {2,3,0,1} gives a, c, d, b, so the playing "b" moves to 3.
    EXPECT_EQ(set.reorderEntries(0, {2, 3, 0, 1}), EditResult::Done);
    EXPECT_EQ(titles(set, 0), (QStringList{"a", "c", "d", "b"}));
    EXPECT_EQ(set.at(0).playingIndex, 3);
    EXPECT_EQ(reordered.count(), 2);
    // Tab 5 does not exist.
    EXPECT_EQ(set.reorderEntries(5, {}), EditResult::NoPlaylist);
}

TEST(PlaylistSet, PlayingMarkIsUniqueAcrossPlaylists)
{
    PlaylistSet set;
    set.createPlaylist();
    set.addEntry(track("a"));
    set.createPlaylist();
    set.addEntry(track("b"));
    set.setPlaying(0, 0);
    // Setting a mark in tab 1 clears the one in tab 0: only one entry in the whole set plays.
    set.setPlaying(1, 0);
    EXPECT_EQ(set.at(0).playingIndex, -1);
    EXPECT_EQ(set.at(1).playingIndex, 0);
    EXPECT_EQ(set.playingPlaylist(), 1);
}

TEST(PlaylistSet, NextAndPreviousDoNotWrap)
{
    PlaylistSet set;
    set.createPlaylist();
    set.createPlaylist();
    // The last created tab, 1, is current, so there is no next tab.
    EXPECT_FALSE(set.selectNext());
    EXPECT_TRUE(set.selectPrevious());
    EXPECT_EQ(set.current(), 0);
    EXPECT_FALSE(set.selectPrevious());
}

TEST(PlaylistSet, DuplicatePathTestIsExact)
{
    Playlist p;
    // One raw entry of twelve fields, all "-" except the path.
    QStringList fields(12, "-");
    fields[index(Field::Path)] = "/music/Song.mp3";
    p.appendRawLines(fields);
    EXPECT_TRUE(p.containsPath("/music/Song.mp3"));
    // Letter case counts: "song" does not match "Song".
    EXPECT_FALSE(p.containsPath("/music/song.mp3"));
    EXPECT_FALSE(p.containsPath("-")); // other fields are not paths
}

// A restore in progress: tab 1 of three is still loading.
TEST(PlaylistSet, APlaylistStillLoadingHoldsWhatWouldChangeIt)
{
    // Builds a tab's content in a throwaway set and returns a copy of it; the lambda's deduced
    // return type is Playlist, not a reference.
    auto content = [](std::initializer_list<const char *> names) {
        PlaylistSet scratch;
        scratch.createPlaylist();
        for (const char *name : names)
            scratch.addEntry(track(name));
        return scratch.at(0);
    };
    std::vector<Playlist> tabs;
    tabs.push_back(content({"a.mp3"}));
    // A tab not yet read. finishLoading(5, ...) below fills it, finding it by that number wherever
    // it sits by then.
    tabs.push_back(Playlist::loading("Loading", 5));
    tabs.push_back(content({"z.mp3"}));
    PlaylistSet set;
    // Tab 1, the loading one, is selected.
    set.reset(std::move(tabs), 1);
    ASSERT_TRUE(set.isLoading(1));
    EXPECT_EQ(set.loadingCount(), 1);

    // Each waits, and none is lost; they run in the order asked, after the
    // entries read for the tab, wherever the tab has moved meanwhile.
    QStringList ran;
    // whenLoaded queues a callback for a loading tab and passes it the tab's index at the time it
    // runs.
    set.whenLoaded(1, [&](int p) { ran << QString("first@%1").arg(p); });
    // addEntries returns -1 here, yet the entry is kept and lands after the loaded ones, as
    // "added.mp3" shows below.
    EXPECT_EQ(set.addEntries(1, {track("added.mp3")}), -1);
    // Deleting a loading tab answers Busy.
    EXPECT_EQ(set.deletePlaylist(1), EditResult::Busy);
    set.whenLoaded(1, [&](int p) { ran << QString("second@%1:%2").arg(p).arg(set.entryCount(p)); });
    set.whenLoaded(0, [&](int p) { ran << QString("ready@%1").arg(p); }); // at once
    // The rename applies at once, and the content loaded later does not replace the name.
    EXPECT_EQ(set.rename(1, "Renamed"), EditResult::Done);
    // The loading tab moves to 2 and is still empty.
    EXPECT_TRUE(set.moveRight(1));
    EXPECT_EQ(titles(set, 2), QStringList{});
    EXPECT_EQ(ran, QStringList{"ready@0"});

    QSignalSpy loaded(&set, &PlaylistSet::playlistLoaded);
    // Finishing by number 5 finds the tab at its new index 2 and raises playlistLoaded with that
    // index.
    set.finishLoading(5, content({"b.mp3", "c.mp3"}));
    EXPECT_FALSE(set.isLoading(2));
    EXPECT_EQ(set.loadingCount(), 0);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toInt(), 2);
    EXPECT_EQ(set.at(2).name, "Renamed");
    EXPECT_EQ(titles(set, 2), (QStringList{"b.mp3", "c.mp3", "added.mp3"}));
    // Callbacks run in the order queued and after the entries arrive: the second sees 3 entries,
    // b, c and added.
    EXPECT_EQ(ran, (QStringList{"ready@0", "first@2", "second@2:3"}));
    EXPECT_EQ(set.current(), 2); // still the tab the user was looking at
}

TEST(PlaylistSet, APlaylistWhoseFileCouldNotBeReadLeavesItsTab)
{
    std::vector<Playlist> tabs;
    tabs.push_back(Playlist::loading("A", 1));
    tabs.push_back(Playlist::loading("B", 2));
    tabs.push_back(Playlist::loading("C", 3));
    PlaylistSet set;
    // Three loading tabs, with C at index 2 selected.
    set.reset(std::move(tabs), 2);
    // Clearing a loading tab is accepted at once and takes effect when its entries arrive.
    EXPECT_EQ(set.clearAll(2), EditResult::Done); // waits, then clears what was read
    // nullopt stands for a file that could not be read. Tab A is removed, and the current index
    // moves from 2 to 1, so "C" is still shown.
    set.finishLoading(1, std::nullopt);
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.at(set.current()).name, "C");
    PlaylistSet scratch;
    scratch.createPlaylist();
    scratch.addEntry(track("x.mp3"));
    // Finishing order does not matter: C (number 3, now at 1) finishes before B (number 2, now at
    // 0).
    set.finishLoading(3, scratch.at(0));
    set.finishLoading(2, scratch.at(0));
    // B keeps the one entry it was given.
    EXPECT_EQ(set.entryCount(0), 1);
    EXPECT_EQ(set.entryCount(1), 0) << "the clear waited for the entries, then cleared them";
    EXPECT_EQ(set.loadingCount(), 0);
}
