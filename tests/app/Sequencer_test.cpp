/*
 * Drives a Sequencer through scripted hooks and checks which entry it starts for Play, Next,
 * Previous, the queue, the shuffles and the list jumps. A Rig builds playlists from short names,
 * records every started file by name in `played`, and answers the sequencer's queue, selection and
 * random requests from its own fields. Each test therefore sets those fields first and then calls
 * the sequencer. Loading is simulated by swapping one playlist for a loading placeholder and
 * putting it back later, so the tests can check that requests wait for it.
 */
#include "app/Sequencer.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>

using namespace tavlo;

namespace {

// Playlists of named entries, a sequencer over them, and a record of what it played.
struct Rig {
    // Each Rig gets its own options file in a fresh directory, so an option set by one case does
    // not reach the next.
    Options options{test::freshDir("sequencer") + "/options.ini", {}};
    PlaylistSet set;
    QStringList played;
    std::deque<QString> queue;
    bool queueSuspended = false;
    int selected = -1;
    std::deque<int> draws; // scripted random numbers; taken modulo n
    std::unique_ptr<Sequencer> seq;

    // Each inner list is one playlist, and a name may carry an album after a bar, so "a1|A" is the
    // file /music/a1 in album A. A playlist whose first name starts with '@' is created under the
    // name "Excluded@". Playlist 0 is selected before the sequencer is built.
    explicit Rig(const QList<QStringList> &playlists)
    {
        for (const QStringList &names : playlists) {
            const int p = set.createPlaylist(names.value(0).startsWith('@') ? "Excluded@" : QString());
            std::vector<TrackInfo> infos;
            for (const QString &name : names) {
                TrackInfo t = TrackInfo::forFile("/music/" + name.section('|', 0, 0));
                t.album = name.section('|', 1, 1);
                infos.push_back(t);
            }
            set.addEntries(p, infos);
        }
        set.selectPlaylist(0);
        Sequencer::Hooks h;
        // Both queue hooks share one rule: an empty or suspended queue yields nothing. Only
        // takeQueued removes the front item, and peekQueued leaves the queue as it is, so asking
        // ahead never uses up a queued file.
        h.takeQueued = [this]() -> std::optional<QString> {
            if (queue.empty() || queueSuspended)
                return std::nullopt;
            QString first = queue.front();
            queue.pop_front();
            return first;
        };
        h.peekQueued = [this]() -> std::optional<QString> {
            if (queue.empty() || queueSuspended)
                return std::nullopt;
            return queue.front();
        };
        // A queued path is recorded but does not change which entry the set marks as playing, so
        // playing() still names the last playlist entry started.
        h.playPath = [this](const QString &path) {
            played << QFileInfo(path).fileName();
            return true;
        };
        // Playing an entry also marks it in the set, which is what playing() and the next advance
        // read. Both play hooks always report success.
        h.playEntry = [this](int p, int e) {
            played << QFileInfo(set.field(p, e, Field::Path)).fileName();
            set.setPlaying(p, e);
            return true;
        };
        h.selectedRow = [this] { return selected; };
        h.selectRow = [this](int row) { selected = row; };
        // Once the scripted draws run out every request yields 0, so a one-entry playlist keeps
        // drawing its only entry.
        h.random = [this](int n) {
            if (n <= 0)
                return 0;
            if (draws.empty())
                return 0;
            const int r = draws.front();
            draws.pop_front();
            return r % n;
        };
        seq = std::make_unique<Sequencer>(set, options, h);
    }
    // Playlist `p` goes back to loading, as at start-up; load() brings its entries in.
    quint64 unload(int p)
    {
        // The whole set is rebuilt although only playlist p changes. Its contents are kept in
        // `stashed` and replaced by a loading placeholder, and load() passes the same 7 back to
        // finishLoading together with the stashed playlist. With a single `stashed` field, only
        // one playlist can be held back at a time.
        std::vector<Playlist> all;
        for (int i = 0; i < set.count(); ++i)
            all.push_back(set.at(i));
        stashed = all[size_t(p)];
        all[size_t(p)] = Playlist::loading(stashed.name, 7);
        set.reset(std::move(all), set.current());
        return 7;
    }
    void load() { set.finishLoading(7, stashed); }
    Playlist stashed;

    // Gives the file name of the entry the set marks as playing, or "-" when no playlist plays or
    // its playing index is negative.
    QString playing() const
    {
        const int p = set.playingPlaylist();
        if (p < 0 || set.at(p).playingIndex < 0)
            return "-";
        return QFileInfo(set.field(p, set.at(p).playingIndex, Field::Path)).fileName();
    }
};

} // namespace

TEST(Sequencer, PlayStartsAtTheSelectionOrTheFirstRow)
{
    Rig r({{"a", "b", "c"}});
    // With nothing selected (-1), Play starts the first row and moves the selection there. A later
    // Play starts whatever row is selected.
    EXPECT_TRUE(r.seq->play());
    EXPECT_EQ(r.played, QStringList{"a"});
    EXPECT_EQ(r.selected, 0);
    r.selected = 2;
    r.seq->play();
    EXPECT_EQ(r.playing(), "c");
}

TEST(Sequencer, NaturalAdvanceAndNextUnderEachRepeatMode)
{
    struct Case {
        const char *what;
        PlayMode mode;
        bool playNextPlaylist;
        bool manual;
        QString from; // playlist:entry
        QString expected; // file played, or "-" when playback stops
    };
    // "from" 1:1 is the last entry of the last playlist, so with moving on enabled the advance
    // wraps round to a. Repeat track replays only at a natural end (manual false). Next, passed as
    // manual true, advances as in sequential mode.
    const QList<Case> cases = {
        {"sequential goes on", PlayMode::Sequential, false, false, "0:0", "b"},
        {"sequential ends after the last", PlayMode::Sequential, false, false, "0:2", "-"},
        {"on to the next playlist", PlayMode::Sequential, true, false, "0:2", "d"},
        {"the last playlist wraps to the first", PlayMode::Sequential, true, false, "1:1", "a"},
        {"repeat all wraps in the playlist", PlayMode::RepeatAll, false, false, "0:2", "a"},
        {"repeat track replays at a natural end", PlayMode::RepeatTrack, false, false, "0:1", "b"},
        {"repeat track: Next still advances", PlayMode::RepeatTrack, false, true, "0:1", "c"},
        {"repeat track replays a playlist's last entry before the next playlist", PlayMode::RepeatTrack, true, false,
         "0:2", "c"},
        {"repeat track: Next goes on to the next playlist", PlayMode::RepeatTrack, true, true, "0:2", "d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig r({{"a", "b", "c"}, {"d", "e"}});
        // 0 lets the advance move on to the next playlist; the other cases use 1.
        r.options.setInteger(opt::Playlist_E, c.playNextPlaylist ? 0 : 1);
        r.seq->setMode(c.mode);
        // Only the set's playing marker is placed and nothing is started, so `played` stays empty
        // until next() runs.
        r.set.setPlaying(c.from.section(':', 0, 0).toInt(), c.from.section(':', 1, 1).toInt());
        QSignalSpy finished(r.seq.get(), &Sequencer::finished);
        r.seq->next(c.manual);
        EXPECT_EQ(r.playing(), c.expected);
        // finished is emitted once when the advance stops playback, and not at all when something
        // starts.
        EXPECT_EQ(finished.count(), c.expected == "-" ? 1 : 0);
    }
}

// What the sequencer says would follow is what the advance at the end then
// starts; nothing is said where a draw or the selection decides, or where
// playing stops.
TEST(Sequencer, UpcomingIsWhatTheNaturalAdvanceStarts)
{
    struct Case {
        const char *what;
        PlayMode mode;
        bool playNextPlaylist;
        QString from;     // playlist:entry
        QString queued;   // a queued file, or empty
        bool suspended;
        bool followCursor;
        QString expected; // the file said to follow, or "-" for nothing known
    };
    const QList<Case> cases = {
        {"sequential", PlayMode::Sequential, false, "0:0", "", false, false, "b"},
        {"sequential ends", PlayMode::Sequential, false, "0:2", "", false, false, "-"},
        {"the next playlist", PlayMode::Sequential, true, "0:2", "", false, false, "d"},
        {"the last playlist wraps", PlayMode::Sequential, true, "1:1", "", false, false, "a"},
        {"repeat all wraps", PlayMode::RepeatAll, false, "0:2", "", false, false, "a"},
        {"repeat track", PlayMode::RepeatTrack, true, "0:2", "", false, false, "c"},
        {"the queue first", PlayMode::Sequential, false, "0:0", "q.mp3", false, false, "q.mp3"},
        {"a suspended queue waits", PlayMode::Sequential, false, "0:0", "q.mp3", true, false, "b"},
        {"a draw", PlayMode::ShuffleTracks, false, "0:0", "", false, false, "-"},
        {"the selection", PlayMode::Sequential, false, "0:0", "", false, true, "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig r({{"a", "b", "c"}, {"d", "e"}});
        r.options.setInteger(opt::Playlist_E, c.playNextPlaylist ? 0 : 1);
        r.seq->setMode(c.mode);
        r.seq->setFollowsCursor(c.followCursor);
        // Row 1 is selected in every case, so when the cursor is followed the selection decides
        // and nothing is announced ahead.
        r.selected = 1;
        if (!c.queued.isEmpty())
            r.queue.push_back("/music/" + c.queued);
        r.queueSuspended = c.suspended;
        r.set.setPlaying(c.from.section(':', 0, 0).toInt(), c.from.section(':', 1, 1).toInt());
        // A forecast names either a path, for a queued file, or a playlist and an entry. `said`
        // turns either one into a file name.
        const std::optional<Sequencer::Upcoming> next = r.seq->upcoming();
        const QString said = !next ? "-"
                             : !next->path.isEmpty()
                                 ? QFileInfo(next->path).fileName()
                                 : QFileInfo(r.set.field(next->playlist, next->entry, Field::Path)).fileName();
        EXPECT_EQ(texts(said), texts(c.expected));
        EXPECT_EQ(r.played.size(), 0) << "asking moves nothing";
        // Whenever something is forecast, a natural Next must start that same file, which ties
        // upcoming() to next().
        if (next) {
            r.seq->next(false);
            EXPECT_EQ(texts(r.played.value(0)), texts(said));
        }
    }
}

TEST(Sequencer, ShuffleNeverRepeatsTheTrackThatJustPlayed)
{
    Rig r({{"a", "b", "c"}});
    r.seq->setMode(PlayMode::ShuffleTracks);
    r.set.setPlaying(0, 1);
    r.draws = {1, 1, 1, 2}; // draws of the finished entry are thrown back
    // b, entry 1, has just finished, so the three draws of 1 go unused and 2 starts c.
    r.seq->next(false);
    EXPECT_EQ(r.playing(), "c");

    // A single entry has no other to draw, and with no scripted draws every draw gives 0, its own
    // index. The expected result is that it plays again.
    Rig single(QList<QStringList>{{"only"}});
    single.seq->setMode(PlayMode::ShuffleTracks);
    single.set.setPlaying(0, 0);
    single.seq->next(false); // must not loop for ever
    EXPECT_EQ(single.playing(), "only");
}

TEST(Sequencer, ShufflePlaylistsSkipsExcludedOnes)
{
    // Three playlists; the middle one is created as "Excluded@".
    Rig r({{"a", "b"}, {"@x", "@y"}, {"c"}});
    r.seq->setMode(PlayMode::ShufflePlaylists);
    r.set.setPlaying(0, 0);
    r.draws = {1, 1, 2, 0}; // playlist 1 ends with "@": drawn again
    // The two draws of 1 land on the excluded playlist. 2 then picks the third playlist, whose
    // only entry, c, is all any entry draw can give.
    r.seq->next(false);
    EXPECT_EQ(r.playing(), "c");
    // Moving to another playlist leaves the old one with no playing index.
    EXPECT_EQ(r.set.at(0).playingIndex, -1);
}

TEST(Sequencer, RequestsForAPlaylistStillLoadingWaitForIt)
{
    struct Case {
        const char *what;
        PlayMode mode;
        int loading;      // the playlist still loading
        QString from;     // playlist:entry playing, or "" for Play
        bool stopFirst;   // Stop before the playlist is in
        QString expected; // played once the playlist is in
    };
    const QList<Case> cases = {
        {"Play on the displayed playlist", PlayMode::Sequential, 0, "", false, "a"},
        {"on to the next playlist", PlayMode::Sequential, 1, "0:2", false, "d"},
        {"shuffle playlists draws it", PlayMode::ShufflePlaylists, 1, "0:0", false, "e"},
        {"Stop takes the waiting request back", PlayMode::Sequential, 1, "0:2", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig r({{"a", "b", "c"}, {"d", "e"}});
        r.options.setInteger(opt::Playlist_E, 0);
        r.seq->setMode(c.mode);
        // The Play case unloads playlist 0, the one displayed; the others unload playlist 1, the
        // one the advance moves to.
        r.unload(c.loading);
        // Two draws of 1 are scripted for the shuffle-playlists case, which expects entry 1 of
        // playlist 1 (e). The other cases draw nothing.
        r.draws = {1, 1};
        if (c.from.isEmpty()) {
            EXPECT_TRUE(r.seq->play());
        } else {
            r.set.setPlaying(c.from.section(':', 0, 0).toInt(), c.from.section(':', 1, 1).toInt());
            EXPECT_TRUE(r.seq->next(false));
        }
        // Whether the request came from Play or Next, it must be held while its playlist loads,
        // and both calls still report true.
        EXPECT_TRUE(r.played.isEmpty()) << "nothing may start before its playlist is in";
        // cancelWaiting drops the held request, so loading the playlist afterwards starts nothing
        // and `played` joins to "".
        if (c.stopFirst)
            r.seq->cancelWaiting();
        r.load();
        EXPECT_EQ(r.played.join(','), c.expected);
    }
}

TEST(Sequencer, ShuffleAlbumsMovesToAnotherAlbum)
{
    Rig r({{"a1|A", "a2|A", "b1|B"}});
    r.seq->setMode(PlayMode::ShuffleAlbums);
    r.set.setPlaying(0, 0);
    r.draws = {0};
    r.seq->next(false); // the first draw sets the album it came from
    // Entries 0 and 1 are in album A and entry 2 is in album B. Of the draws 1, 0, 2, only the
    // last falls outside A, and b1 is the entry the test expects.
    r.draws = {1, 0, 2};
    r.seq->next(false);
    EXPECT_EQ(r.playing(), "b1");
}

TEST(Sequencer, QueueComesFirstUnlessSuspended)
{
    Rig r({{"a", "b", "c"}});
    r.set.setPlaying(0, 0);
    // Only an entry that Next started counts as an advance (the silence and the list follow it).
    QSignalSpy advanced(r.seq.get(), &Sequencer::advanced);
    // previous() also takes from the queue before anything else: Next plays one.mp3, Previous
    // plays two.mp3, and the queue ends empty. Files started by path raise no advanced signal.
    r.queue = {"/q/one.mp3", "/q/two.mp3"};
    r.seq->next(false);
    r.seq->previous();
    EXPECT_EQ(r.played, (QStringList{"one.mp3", "two.mp3"}));
    EXPECT_TRUE(r.queue.empty());
    EXPECT_TRUE(advanced.isEmpty());

    r.queue = {"/q/three.mp3"};
    // With the queue suspended the hooks hide three.mp3, so Next goes from a to b and advanced
    // carries playlist 0, entry 1, while the file stays queued.
    r.queueSuspended = true;
    r.seq->next(true);
    EXPECT_EQ(r.played.last(), "b");
    EXPECT_EQ(r.queue.size(), 1u);
    ASSERT_EQ(advanced.size(), 1);
    EXPECT_EQ(advanced.first(), (QList<QVariant>{0, 1}));
    // Previous and Play start entries too but are not advances, so the signal count stays at 1.
    r.seq->previous();
    r.seq->play();
    EXPECT_EQ(advanced.size(), 1);
}

TEST(Sequencer, PreviousStopsAtTheFirstEntry)
{
    Rig r({QStringList{"a", "b"}});
    r.set.setPlaying(0, 1);
    // From b, Previous goes back to a. From a, the first entry, it stops playback and emits
    // finished once.
    r.seq->previous();
    EXPECT_EQ(r.playing(), "a");
    QSignalSpy finished(r.seq.get(), &Sequencer::finished);
    r.seq->previous();
    EXPECT_EQ(r.playing(), "-");
    EXPECT_EQ(finished.count(), 1);
}

TEST(Sequencer, FollowingTheCursorPlaysTheSelectionOrStops)
{
    Rig r({{"a", "b", "c"}});
    // While the cursor is followed, Next starts the selected row, here 2 (c), rather than the row
    // after the playing one. With no selection (-1), playback stops and finished is emitted.
    r.seq->setFollowsCursor(true);
    r.set.setPlaying(0, 0);
    r.selected = 2;
    r.seq->next(false);
    EXPECT_EQ(r.playing(), "c");
    r.selected = -1;
    QSignalSpy finished(r.seq.get(), &Sequencer::finished);
    r.seq->next(false);
    EXPECT_EQ(r.playing(), "-");
    EXPECT_EQ(finished.count(), 1);
}

TEST(Sequencer, ListJumpsHoldAtTheEnds)
{
    using J = Sequencer::Jump;
    // Each case gives a jump, a playing index, an entry count and the expected row, and jumpRow is
    // called on the class with no sequencer. Ten back from 25 gives 15, from 9 gives 0, and ten
    // forward from 3 gives 13; from 25 it holds at 29 of 30. From -1, ten back gives 0 and ten
    // forward in 5 entries gives 4. An empty list gives -1, and a stale index of 40 in 30 entries
    // is held at 29.
    const struct {
        J jump;
        int playing, count, row;
    } cases[] = {
        {J::TenBack, 25, 30, 15}, {J::TenBack, 9, 30, 0},    {J::TenBack, 10, 30, 0},   {J::TenBack, -1, 30, 0},
        {J::TenForward, 3, 30, 13}, {J::TenForward, 20, 30, 29}, {J::TenForward, 19, 30, 29}, // tenth-last: the last
        {J::TenForward, 25, 30, 29}, {J::TenForward, -1, 5, 4},  {J::Start, 17, 30, 0},    {J::End, 3, 30, 29},
        {J::TenBack, 0, 0, -1},    {J::End, -1, 0, -1},       {J::TenBack, 40, 30, 29}, // a stale playing index
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sequencer::jumpRow(c.jump, c.playing, c.count), c.row)
            << "jump " << int(c.jump) << " from " << c.playing << " of " << c.count;
}
