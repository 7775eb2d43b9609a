// Sorting, shuffling, cutting and thinning out a playlist, and Sort Tabs.
#include "playlists/PlaylistSet.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace tavlo;

namespace {

// One entry titled `title` whose `field` holds `value`.
TrackInfo entry(const QString &title, Field field, const QString &value)
{
    // The path "/m/<title>.mp3" gives each entry a path of its own, so only the Path case can make
    // two entries share one.
    TrackInfo t = TrackInfo::forFile(QStringLiteral("/m/") + title + QStringLiteral(".mp3"));
    t.title = title;
    switch (field) {
    case Field::Artist: t.artist = value; break;
    case Field::Album: t.album = value; break;
    case Field::Track: t.track = value; break;
    case Field::Path: t.path = value; break;
    // Any other field, Title included, records a non-fatal failure; the entry still comes back,
    // with just its title and path set.
    default: ADD_FAILURE() << "no such case in the fixture";
    }
    return t;
}

TrackInfo file(const QString &path)
{
    return TrackInfo::forFile(path);
}

// One string per entry, in list order, read back through the set rather than taken from the
// TrackInfo that went in.
QStringList column(const PlaylistSet &set, int playlist, Field f)
{
    QStringList out;
    for (int i = 0; i < set.entryCount(playlist); ++i)
        out << set.field(playlist, i, f);
    return out;
}

// Playlist 0 unless told otherwise, which is the only playlist most tests here make.
QStringList titles(const PlaylistSet &set, int playlist = 0)
{
    return column(set, playlist, Field::Title);
}

// A playlist of entries "t0".."t{n-1}" with paths from `paths`.
void fill(PlaylistSet &set, const QStringList &paths)
{
    // The title "t<i>" records each entry's starting position, so after a sort or shuffle a title
    // tells where an entry came from.
    std::vector<TrackInfo> infos;
    for (int i = 0; i < paths.size(); ++i) {
        infos.push_back(file(paths[i]));
        infos.back().title = QStringLiteral("t%1").arg(i);
    }
    // Entries go to the current playlist, so one must exist and be selected first; createPlaylist
    // selects the one it makes.
    set.addEntries(set.current(), infos);
}

} // namespace

TEST(PlaylistSetEditing, SortingComparesTextsWithLettersFoldedAndKeepsEqualOnesInOrder)
{
    // Each case sorts one field of a fresh playlist and names the resulting order by title. In
    // "numbers are text", e0="2", e1="10", e2="1" compare as text, "1" < "10" < "2", giving e2,
    // e1, e0. With ignoreThe, "The Beatles" compares as "Beatles" and moves ahead of "Queen". A
    // bare "The" with no following space is not cut.
    const struct {
        const char *what;
        Field field;
        QStringList values; // entry i is titled "e<i>"
        bool ascending;
        bool ignoreThe;
        QStringList expected; // titles
    } cases[] = {
        {"numbers are text", Field::Track, {"2", "10", "1"}, true, false, {"e2", "e1", "e0"}},
        {"letters folded", Field::Artist, {"beta", "Alpha", "alpha2"}, true, false, {"e1", "e2", "e0"}},
        {"descending", Field::Album, {"b", "a", "c"}, false, false, {"e2", "e0", "e1"}},
        {"the prefix counts", Field::Artist, {"Queen", "The Beatles", "Abba"}, true, false, {"e2", "e0", "e1"}},
        {"the prefix ignored", Field::Artist, {"Queen", "The Beatles", "Abba"}, true, true, {"e2", "e1", "e0"}},
        {"only a whole 'the '", Field::Artist, {"Thereafter", "The", "ABBA"}, true, true, {"e2", "e1", "e0"}},
        {"equal keys keep order", Field::Artist, {"x", "A", "a", "B", "b"}, true, false, {"e1", "e2", "e3", "e4", "e0"}},
        {"equal keys keep order, descending", Field::Artist, {"x", "A", "a", "B", "b"}, false, false,
         {"e0", "e3", "e4", "e1", "e2"}},
        // The folder and the file name are held apart; they compare as one text.
        {"paths as one text", Field::Path, {"/m/ab.mp3", "/m/a/b.mp3", "/m/A/a.mp3"}, true, false, {"e2", "e1", "e0"}},
        {"non-ASCII after ASCII", Field::Album, {"\u00c9t\u00e9", "Zoo", "apple"}, true, false, {"e2", "e1", "e0"}},
    };
    // In "paths as one text", "/m/A/a.mp3" < "/m/a/b.mp3" < "/m/ab.mp3" once letters are folded,
    // because "/" sorts before "b". Compared folder first, "/m/" would lead and e0 would come
    // first. In "non-ASCII after ASCII", "apple" < "Zoo" < "Été": the accented letter sorts after
    // every ASCII letter.
    for (const auto &c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.what);
        PlaylistSet set;
        set.createPlaylist();
        std::vector<TrackInfo> infos;
        for (int i = 0; i < c.values.size(); ++i)
            infos.push_back(entry(QStringLiteral("e%1").arg(i), c.field, c.values[i]));
        set.addEntries(0, infos);
        // Descending order keeps equal keys in their input order rather than reversing them: A
        // (e1) stays before a (e2), and B (e3) before b (e4).
        EXPECT_EQ(set.sortEntries(0, c.field, c.ascending, c.ignoreThe), EditResult::Done);
        EXPECT_EQ(titles(set), c.expected);
    }
}

TEST(PlaylistSetEditing, ALongListWithFewDistinctKeysKeepsEachKeysEntriesInOrder)
{
    // Long enough that a sort which is not stable scrambles equal keys.
    PlaylistSet set;
    set.createPlaylist();
    std::vector<TrackInfo> infos;
    const char *const artists[] = {"b", "A", "a", "B"};
    // The titles "000".."299" are zero-padded, so they compare as text in numeric order ("099" <
    // "100"). The artists cycle b, A, a, B, which is two keys once letters are folded, with 150
    // entries each.
    for (int i = 0; i < 300; ++i)
        infos.push_back(entry(QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')), Field::Artist,
                              QLatin1String(artists[i % 4])));
    set.addEntries(0, infos);
    // The descending pass starts from the ascending result. Equal keys keep their current order,
    // which by then is title order, so the same rising-title check holds for both passes.
    for (const bool ascending : {true, false}) {
        set.sortEntries(0, Field::Artist, ascending, false);
        for (int i = 1; i < 300; ++i) {
            // toLower matches the sort's folding of letters for these ASCII keys.
            const QString previous = set.field(0, i - 1, Field::Artist).toLower();
            const QString here = set.field(0, i, Field::Artist).toLower();
            ASSERT_TRUE(ascending ? previous <= here : previous >= here) << i;
            if (previous == here) {
                // Inside a run of equal keys the titles must rise: an earlier-added entry with
                // that key comes first.
                ASSERT_LT(set.field(0, i - 1, Field::Title), set.field(0, i, Field::Title)) << i;
            }
        }
    }
}

TEST(PlaylistSetEditing, SortAndShuffleKeepThePlayingMarkOnItsEntry)
{
    PlaylistSet set;
    set.createPlaylist();
    QStringList paths;
    // Entry i gets the zero-padded path /m/(49-i), so the paths run in reverse: t0 has /m/49.mp3
    // and t49 has /m/00.mp3.
    for (int i = 0; i < 50; ++i)
        paths << QStringLiteral("/m/%1.mp3").arg(49 - i, 2, 10, QChar(u'0'));
    fill(set, paths);
    set.setPlaying(0, 10); // "t10", path /m/39.mp3
    QSignalSpy reordered(&set, &PlaylistSet::entriesReordered);

    // Sorting by path puts /m/k.mp3 at position k, and that entry is t(49-k). So t49 lands at 0,
    // and the playing t10 (/m/39.mp3) lands at 39.
    set.sortEntries(0, Field::Path, true, false);
    EXPECT_EQ(set.field(0, 0, Field::Title), "t49");
    EXPECT_EQ(set.at(0).playingIndex, 39);
    EXPECT_EQ(set.field(0, set.at(0).playingIndex, Field::Title), "t10");

    QStringList before = titles(set);
    set.shuffleEntries(0);
    QStringList after = titles(set);
    EXPECT_EQ(set.field(0, set.at(0).playingIndex, Field::Title), "t10");
    EXPECT_NE(after, before) << "50 entries shuffled into their own order once in 50! times";
    // Sorting both title lists shows the shuffle is a permutation: no entry is lost or doubled.
    before.sort();
    after.sort();
    EXPECT_EQ(after, before) << "every entry once";
    // One entriesReordered for the sort and one for the shuffle.
    EXPECT_EQ(reordered.count(), 2);
}

TEST(PlaylistSetEditing, APlaylistStillLoadingIsNotRearranged)
{
    PlaylistSet set;
    std::vector<Playlist> lists;
    // A tab whose entries are not yet read; finishLoading fills such a tab later by the number
    // given here.
    lists.push_back(Playlist::loading(QStringLiteral("Later"), 7));
    set.reset(std::move(lists), 0);
    // Each edit that reorders or removes entries answers Busy.
    EXPECT_EQ(set.sortEntries(0, Field::Title, true, false), EditResult::Busy);
    EXPECT_EQ(set.shuffleEntries(0), EditResult::Busy);
    EXPECT_EQ(set.takeRows(0, {0}), EditResult::Busy);
    EXPECT_EQ(set.removeDuplicates(0), EditResult::Busy);
    // A tab index past the end gives NoPlaylist instead.
    EXPECT_EQ(set.sortEntries(3, Field::Title, true, false), EditResult::NoPlaylist);
}

TEST(PlaylistSetEditing, TakenRowsComeInListOrderAndThePlayingMarkFollowsItsEntry)
{
    PlaylistSet set;
    set.createPlaylist();
    fill(set, {"/m/a", "/m/b", "/m/c", "/m/d", "/m/e"});
    set.setPlaying(0, 3);
    QSignalSpy playing(&set, &PlaylistSet::playingChanged);
    EntryStore taken;
    // Row 2, asked for twice, is taken once, and row 9, past the end, is skipped. Taken rows come
    // out in list order, t0 then t2, whatever order they were asked in.
    EXPECT_EQ(set.takeRows(0, {2, 0, 2, 9}, &taken), EditResult::Done);
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken.field(0, Field::Title), "t0");
    EXPECT_EQ(taken.field(1, Field::Title), "t2");
    EXPECT_EQ(titles(set), (QStringList{"t1", "t3", "t4"}));
    // The playing t3 was at 3. Two rows before it went, so it is now at 1.
    EXPECT_EQ(set.at(0).playingIndex, 1);
    ASSERT_EQ(playing.count(), 1);
    // Argument 2 of playingChanged carries the new index.
    EXPECT_EQ(playing[0][2].toInt(), 1);

    // The playing entry itself goes: no entry carries the mark.
    set.toggleBlocked(0); // taking rows is no blocked check of its own
    // Row 1 is now t3, the playing entry.
    set.takeRows(0, {1});
    EXPECT_EQ(titles(set), (QStringList{"t1", "t4"}));
    EXPECT_EQ(set.at(0).playingIndex, -1);
}

TEST(PlaylistSetEditing, RemoveDuplicatesKeepsTheFirstOfEachExactPath)
{
    PlaylistSet set;
    set.createPlaylist();
    // Paths compare exactly: "/m/A.mp3" and "/m/a.mp3" differ, and "/m/x/a.mp3" differs from
    // "/m/a.mp3" by its folder. Only rows 2 and 4 repeat earlier paths, those of rows 0 and 1.
    fill(set, {"/m/A.mp3", "/m/a.mp3", "/m/A.mp3", "/m/x/a.mp3", "/m/a.mp3", "/m/b.mp3"});
    set.setPlaying(0, 4);
    int removed = -1;
    EXPECT_EQ(set.removeDuplicates(0, &removed), EditResult::Done);
    // The out-parameter reports how many rows went.
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(column(set, 0, Field::Path), (QStringList{"/m/A.mp3", "/m/a.mp3", "/m/x/a.mp3", "/m/b.mp3"}));
    EXPECT_EQ(set.at(0).playingIndex, -1) << "its number is past the end now";

    set.toggleBlocked(0);
    // Adding still works on a blocked playlist: the new /m/b.mp3 repeats row 3, and the count
    // becomes 5.
    fill(set, {"/m/b.mp3"});
    // Removing duplicates is refused with Blocked, and the repeat stays.
    EXPECT_EQ(set.removeDuplicates(0), EditResult::Blocked);
    EXPECT_EQ(set.entryCount(0), 5);
}

TEST(PlaylistSetEditing, ManyScatteredRemovalsLeaveTheSameListAsOneByOne)
{
    // Every second entry repeats the one before it: 200 separate rows go,
    // more than is worth removing one run at a time.
    PlaylistSet set;
    set.createPlaylist();
    QStringList paths, firsts;
    for (int i = 0; i < 200; ++i) {
        // Paths come in pairs, so rows 2i and 2i+1 share /m/i and every odd row is a repeat.
        // firsts lists t0, t2, ... t398.
        paths << QStringLiteral("/m/%1").arg(i) << QStringLiteral("/m/%1").arg(i);
        firsts << QStringLiteral("t%1").arg(2 * i);
    }
    fill(set, paths);
    set.setPlaying(0, 7);
    QSignalSpy removedSpy(&set, &PlaylistSet::entriesRemoved);
    set.removeDuplicates(0);
    EXPECT_EQ(titles(set), firsts);
    // Row 7 was a repeat and went, but the number 7 is kept, since it still falls inside the 200
    // remaining rows.
    EXPECT_EQ(set.at(0).playingIndex, 7);
    int told = 0;
    // Argument 2 of entriesRemoved is a row count. Summed over every signal it must reach 200,
    // however the removals were grouped.
    for (const QList<QVariant> &signal : removedSpy)
        told += signal[2].toInt();
    EXPECT_EQ(told, 200) << "views hear of every row that went";
}

TEST(PlaylistSetEditing, RemovePathsTakesEveryEntryOfThoseFiles)
{
    PlaylistSet set;
    set.createPlaylist();
    fill(set, {"/m/a", "/gone/b", "/m/c", "/gone/b", "/m/e"});
    set.setPlaying(0, 2);
    int removed = 0;
    // "/nowhere" matches no entry and is passed over. Both entries of "/gone/b" go, so removed is
    // 2.
    EXPECT_EQ(set.removePaths(0, {"/gone/b", "/nowhere"}, &removed), EditResult::Done);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(titles(set), (QStringList{"t0", "t2", "t4"}));
    // Index 2 now holds t4; the t2 it marked before sits at 1.
    EXPECT_EQ(set.at(0).playingIndex, 2) << "the number stays";
}

TEST(PlaylistSetEditing, SortPlaylistsOrdersTabsByNameAndFollowsTheShownAndPlayingOnes)
{
    PlaylistSet set;
    // Two tabs share the name "a", and letter case differs between "C" and the rest.
    for (const char *name : {"b", "a", "C", "a"}) {
        set.createPlaylist(QLatin1String(name));
        fill(set, {QStringLiteral("/m/") + QLatin1String(name)});
        // Since createPlaylist selects the tab it makes, set.current() is the new tab, and its one
        // title records its creation index.
        set.setField(set.current(), 0, Field::Title, QStringLiteral("in %1").arg(set.current()));
    }
    set.setPlaying(2, 0); // "C"
    set.selectPlaylist(3); // the second "a"
    // Names sort with letters folded: a, a, b, C. The two "a" tabs keep their creation order, "in
    // 1" before "in 3".
    set.sortPlaylists();
    QStringList names, contents;
    for (int i = 0; i < set.count(); ++i) {
        names << set.at(i).name;
        contents << set.field(i, 0, Field::Title);
    }
    EXPECT_EQ(names, (QStringList{"a", "a", "b", "C"}));
    EXPECT_EQ(contents, (QStringList{"in 1", "in 3", "in 0", "in 2"}));
    // The shown tab, the second "a" at 3, now sits at 1. The playing "C" moved from 2 to 3, with
    // its mark still on entry 0.
    EXPECT_EQ(set.current(), 1);
    EXPECT_EQ(set.playingPlaylist(), 3);
    EXPECT_EQ(set.at(3).playingIndex, 0);
}
