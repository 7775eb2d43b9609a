#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavlo {

class PlaylistSet;

// One queued track. Everything is copied when it is queued, so later edits,
// moves or deletions in the playlists leave the row as it was; only the path
// matters for playback.
struct QueuedItem {
    QString caption;  // the entry's Title, or its FileName when the Title is empty
    QString playlist; // the name of the playlist it was queued from
    QString path;
    QString duration; // the entry's Duration text
    QStringList fields; // all of the entry's fields, to announce and log it as itself

    // The item for `entry` of `playlist`; nullopt when there is no such entry.
    static std::optional<QueuedItem> fromEntry(const PlaylistSet &set, int playlist, int entry);
    bool operator==(const QueuedItem &) const = default;
};

// The play queue: tracks lined up to play before the normal sequence goes on.
// The same track may be queued any number of times. Lives as long as the
// program and is never stored.
class PlayQueue : public QObject {
    Q_OBJECT
public:
    explicit PlayQueue(QObject *parent = nullptr);

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const QueuedItem &at(int row) const { return m_items.at(size_t(row)); }
    const std::vector<QueuedItem> &items() const { return m_items; }

    void append(const QueuedItem &item);
    // Appends one row per entry of `playlist`, in the order given; indexes
    // that are not entries of it are skipped. Returns the number appended.
    int appendEntries(const PlaylistSet &set, int playlist, const QList<int> &entries);

    // Removes the given rows (any order, duplicates and bad rows ignored).
    void remove(const QList<int> &rows);
    void clear();
    // Exchange a row with its neighbour; false (and nothing changes) at the ends
    // or for a bad row.
    bool moveUp(int row);
    bool moveDown(int row);

    // While suspended the queue keeps its rows and playback follows the playlists.
    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool on);

    // What playback takes before the playlists: the first row, removed from
    // the queue; nullopt when the queue is empty or suspended.
    std::optional<QueuedItem> takeNext();

signals:
    void itemsInserted(int first, int count);
    void itemsRemoved(int first, int count);
    // Rows a and a + 1 exchanged places.
    void itemsSwapped(int a, int b);
    void suspendedChanged(bool suspended);

private:
    std::vector<QueuedItem> m_items;
    bool m_suspended = false;
};

} // namespace tavlo
