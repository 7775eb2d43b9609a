/*
 * Tests PlayQueue, which holds QueuedItem copies of entries taken from a PlaylistSet. fill builds
 * a fixed set with two playlists. Mirror rebuilds a list of captions only from the queue's
 * itemsInserted, itemsRemoved and itemsSwapped signals. Comparing Mirror.rows with captions(q)
 * therefore checks that each change is announced with the right positions and counts. The tests
 * cover copying at queue time, skipping indexes that are not entries, the results reported by
 * edits, and takeNext with suspend.
 */
#include "playlists/PlayQueue.h"
#include "playlists/PlaylistSet.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using namespace tavlo;

namespace {

// Builds a track at /music/<name>.mp3 with the given title and duration. The tests expect 61
// seconds to show as "01:01" and 5 as "00:05".
TrackInfo track(const QString &name, const QString &title, qint64 seconds)
{
    TrackInfo t = TrackInfo::forFile(QStringLiteral("/music/") + name + QStringLiteral(".mp3"));
    t.title = title;
    t.durationSeconds = seconds;
    return t;
}

// A playlist "Rock" holding a.mp3 ... e.mp3 (titles A ... E) and "Jazz" holding x.mp3.
void fill(PlaylistSet &set)
{
    set.createPlaylist(QStringLiteral("Rock"));
    for (const char *n : {"a", "b", "c", "d", "e"})
        set.addEntry(track(QString::fromLatin1(n), QString::fromLatin1(n).toUpper(), 61));
    set.createPlaylist(QStringLiteral("Jazz"));
    set.addEntry(track(QStringLiteral("x"), QStringLiteral("X"), 5));
}

// The whole entry as a queued row copies it.
QStringList entryFields(const PlaylistSet &set, int playlist, int entry)
{
    return set.at(playlist).entryFields(entry);
}

// Returns the caption of each queued item, in queue order.
QStringList captions(const PlayQueue &q)
{
    QStringList out;
    for (const QueuedItem &i : q.items())
        out << i.caption;
    return out;
}

// Rebuilds the queue from its signals alone, the way a view does, so a test
// can check that the signals describe every change.
struct Mirror {
    QStringList rows;
    // rows starts empty, so a Mirror must be attached before items are queued or be seeded by
    // hand, as EditingOperationsKeepTheSignalsInStep does.
    explicit Mirror(PlayQueue &q)
    {
        // Captions are read from the queue when the signal arrives, so the queue must already hold
        // the new items at that moment.
        QObject::connect(&q, &PlayQueue::itemsInserted, [this, &q](int first, int count) {
            for (int i = 0; i < count; ++i)
                rows.insert(first + i, q.at(first + i).caption);
        });
        // A removal is reported as one contiguous range (first, count). A scattered delete can
        // only keep the mirror right if it is announced as several ranges.
        QObject::connect(&q, &PlayQueue::itemsRemoved, [this](int first, int count) { rows.remove(first, count); });
        QObject::connect(&q, &PlayQueue::itemsSwapped, [this](int a, int b) { rows.swapItemsAt(a, b); });
    }
};

} // namespace

TEST(PlayQueue, RowsCopyTheEntryWhenQueued)
{
    PlaylistSet set;
    fill(set);
    // An empty title on b.mp3 makes the queued caption fall back to the file name.
    set.setField(0, 1, Field::Title, QString()); // b.mp3 has no title
    // The full field lists are taken before queuing so that they can be compared after the set has
    // changed.
    const QStringList a = entryFields(set, 0, 0), x = entryFields(set, 1, 0);
    ASSERT_EQ(a.size(), FieldCount);
    PlayQueue q;
    // appendEntries returns how many items it queued.
    EXPECT_EQ(q.appendEntries(set, 0, {0, 1}), 2);
    EXPECT_EQ(q.appendEntries(set, 1, {0}), 1);

    ASSERT_EQ(q.count(), 3);
    EXPECT_EQ(q.at(0), (QueuedItem{"A", "Rock", "/music/a.mp3", "01:01", a}));
    EXPECT_EQ(q.at(1).caption, "b.mp3"); // the file name stands in for a missing title
    EXPECT_EQ(q.at(2), (QueuedItem{"X", "Jazz", "/music/x.mp3", "00:05", x}));

    // Later changes to the playlists leave the queued copies alone.
    set.setField(0, 0, Field::Title, QStringLiteral("Changed"));
    set.setField(0, 0, Field::Path, QStringLiteral("/elsewhere.mp3"));
    set.rename(1, QStringLiteral("Blues"));
    // Emptying Rock and deleting Jazz must also leave the copies in the queue as they were.
    set.clearAll(0);
    set.deletePlaylist(1);
    EXPECT_EQ(q.at(0), (QueuedItem{"A", "Rock", "/music/a.mp3", "01:01", a}));
    EXPECT_EQ(q.at(2), (QueuedItem{"X", "Jazz", "/music/x.mp3", "00:05", x}));
}

TEST(PlayQueue, QueuesSelectedEntriesInTheOrderGivenWithDuplicates)
{
    PlaylistSet set;
    fill(set);
    struct Case {
        QList<int> entries;
        QStringList expected;
    };
    // Trace of the last case: Rock has entries 0 to 4, so -1, 5 and 99 are skipped. That leaves 4
    // (E) and then 0 (A), and the return value is 2.
    const Case cases[] = {
        {{}, {}},
        {{3, 0, 2}, {"D", "A", "C"}},
        {{1, 1, 1}, {"B", "B", "B"}},             // the same entry may be queued again
        {{-1, 4, 5, 99, 0}, {"E", "A"}},         // indexes that are no entries are skipped
    };
    for (const Case &c : cases) {
        PlayQueue q;
        Mirror m(q);
        // The returned count must equal the number of rows that were really queued.
        EXPECT_EQ(q.appendEntries(set, 0, c.entries), c.expected.size());
        EXPECT_EQ(captions(q), c.expected);
        EXPECT_EQ(m.rows, c.expected);
    }
    // A playlist that does not exist queues nothing.
    PlayQueue q;
    // Neither 7 nor -1 is a playlist index, so nothing is queued and 0 is returned.
    EXPECT_EQ(q.appendEntries(set, 7, {0}), 0);
    EXPECT_EQ(q.appendEntries(set, -1, {0}), 0);
    EXPECT_TRUE(q.isEmpty());

    // Queuing twice appends after what is already there.
    q.appendEntries(set, 0, {0});
    q.appendEntries(set, 0, {0, 4});
    EXPECT_EQ(captions(q), (QStringList{"A", "A", "E"}));
}

TEST(PlayQueue, EditingOperationsKeepTheSignalsInStep)
{
    struct Case {
        const char *what;
        std::function<bool(PlayQueue &)> op; // returns what the operation reported
        bool reported;
        QStringList expected;
    };
    // Each op starts from A..E. In the scattered delete, 0 is given twice and 9 and -1 are not
    // rows, so removing 4, 0, 2 and 3 leaves B. A move that has no place to go returns false and
    // changes nothing. In "move bad rows" every call returns false, so || runs all four of them.
    const Case cases[] = {
        {"delete middle", [](PlayQueue &q) { q.remove({2}); return true; }, true, {"A", "B", "D", "E"}},
        {"delete scattered, unordered, repeated, bad",
         [](PlayQueue &q) { q.remove({4, 0, 2, 3, 0, 9, -1}); return true; }, true, {"B"}},
        {"delete nothing", [](PlayQueue &q) { q.remove({}); return true; }, true, {"A", "B", "C", "D", "E"}},
        {"clear", [](PlayQueue &q) { q.clear(); return true; }, true, {}},
        {"move up", [](PlayQueue &q) { return q.moveUp(3); }, true, {"A", "B", "D", "C", "E"}},
        {"move up first", [](PlayQueue &q) { return q.moveUp(0); }, false, {"A", "B", "C", "D", "E"}},
        {"move down", [](PlayQueue &q) { return q.moveDown(0); }, true, {"B", "A", "C", "D", "E"}},
        {"move down last", [](PlayQueue &q) { return q.moveDown(4); }, false, {"A", "B", "C", "D", "E"}},
        {"move bad rows",
         [](PlayQueue &q) { return q.moveUp(5) || q.moveDown(-1) || q.moveUp(-3) || q.moveDown(7); }, false,
         {"A", "B", "C", "D", "E"}},
    };
    PlaylistSet set;
    fill(set);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayQueue q;
        q.appendEntries(set, 0, {0, 1, 2, 3, 4});
        // The mirror is attached after the queue is filled, so it is seeded with the current
        // captions.
        Mirror m(q);
        m.rows = captions(q);
        EXPECT_EQ(c.op(q), c.reported);
        EXPECT_EQ(captions(q), c.expected);
        EXPECT_EQ(m.rows, c.expected);
    }
}

// A move must carry the whole item, including the playlist name, path, duration and fields, not
// just the caption.
TEST(PlayQueue, MovingARowCarriesAllItsValues)
{
    PlaylistSet set;
    fill(set);
    const QStringList a = entryFields(set, 0, 0), x = entryFields(set, 1, 0);
    PlayQueue q;
    q.appendEntries(set, 0, {0});
    q.appendEntries(set, 1, {0});
    ASSERT_TRUE(q.moveUp(1));
    EXPECT_EQ(q.at(0), (QueuedItem{"X", "Jazz", "/music/x.mp3", "00:05", x}));
    EXPECT_EQ(q.at(1), (QueuedItem{"A", "Rock", "/music/a.mp3", "01:01", a}));
}

TEST(PlayQueue, TakeNextFollowsOrderAndSuspend)
{
    PlaylistSet set;
    fill(set);
    PlayQueue q;
    Mirror m(q);
    // An empty queue gives a false result.
    EXPECT_FALSE(q.takeNext()); // empty

    q.appendEntries(set, 0, {2, 0});
    std::vector<bool> suspendSignals;
    // Records every suspendedChanged value, which must later be exactly {true, false}.
    QObject::connect(&q, &PlayQueue::suspendedChanged, [&](bool on) { suspendSignals.push_back(on); });

    q.setSuspended(true);
    // Setting the same state again must not emit a signal.
    q.setSuspended(true); // no change, no signal
    EXPECT_TRUE(q.isSuspended());
    // While suspended, takeNext gives nothing and leaves the items in the queue.
    EXPECT_FALSE(q.takeNext());
    EXPECT_FALSE(q.takeNext());
    EXPECT_EQ(captions(q), (QStringList{"C", "A"})); // suspended: the queue stays as it is

    q.setSuspended(false);
    // Items come from the front. The queue order was {2, 0}, so c.mp3 comes first, and the mirror
    // must see its removal.
    auto first = q.takeNext();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, "/music/c.mp3");
    EXPECT_EQ(captions(q), (QStringList{"A"}));
    EXPECT_EQ(m.rows, (QStringList{"A"}));
    auto second = q.takeNext();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, "/music/a.mp3");
    EXPECT_FALSE(q.takeNext());
    EXPECT_TRUE(m.rows.isEmpty());
    EXPECT_EQ(suspendSignals, (std::vector<bool>{true, false}));
}

TEST(PlayQueue, FromEntryRefusesWhatIsNotAnEntry)
{
    PlaylistSet set;
    // An empty set has no playlist 0.
    EXPECT_FALSE(QueuedItem::fromEntry(set, 0, 0));
    fill(set);
    // 4 is Rock's last entry and 5 is one past the end. Index -1 and playlist 2 are outside the
    // set.
    EXPECT_TRUE(QueuedItem::fromEntry(set, 0, 4));
    EXPECT_FALSE(QueuedItem::fromEntry(set, 0, 5));
    EXPECT_FALSE(QueuedItem::fromEntry(set, 1, -1));
    EXPECT_FALSE(QueuedItem::fromEntry(set, 2, 0));
}
