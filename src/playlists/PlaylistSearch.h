#pragma once

#include "SearchIndex.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tavlo {

class PlaylistSet;

struct SearchHit {
    int playlist = -1;
    int entry = -1;
    bool operator==(const SearchHit &) const = default;
};

// Searches the loaded playlists as the user types. It works in short slices
// on the thread it lives on, so the first hits show at once and the window
// stays responsive on a million entries; hits arrive in playlist and entry
// order. When the playlists change the search runs again, so a hit always
// names the entry it found.
//
// Each playlist's texts are searched through a SearchIndex, built as the
// search reaches them and, between searches, in slices of idle time; edits
// cut an index back to the entry they touched. The indexes live from the
// first start() to clear().
class PlaylistSearch : public QObject {
    Q_OBJECT
public:
    explicit PlaylistSearch(const PlaylistSet &set, QObject *parent = nullptr);

    // Starts over for `text` in every playlist, or only in `playlist`.
    void start(const QString &text, int playlist = -1);
    // How long the work between two looks at the event loop may take; at 0 a
    // slice ends after its first few thousand entries.
    void setSliceLength(qint64 ms) { m_sliceMs = ms; }
    // Stops, and lets the hits and the indexes go.
    void clear();

    const std::vector<SearchHit> &hits() const { return m_hits; }
    // Entries of every playlist covered by the indexes, and their heap bytes.
    qsizetype indexedEntries() const;
    size_t indexBytes() const;
    // Also while a rerun after a change waits to start.
    bool isRunning() const { return m_running || m_restartPending; }

signals:
    // Everything before was dropped (a new search, or the playlists changed).
    void hitsReset();
    void hitsAdded(int first, int count);
    void finished();

private:
    void restart();
    void runSlice();
    // The playlist's entries changed from `entry` on.
    void entriesChanged(int playlist, int entry);
    SearchIndex &indexOf(int playlist);
    void scheduleIndexing();
    void indexSlice();

    const PlaylistSet &m_set;
    QString m_text;
    qint64 m_sliceMs = 12;
    int m_only = -1;
    std::optional<SearchTerm> m_term;
    std::vector<SearchHit> m_hits;
    std::vector<SearchIndex> m_indexes; // one per playlist, in tab order
    SearchIndex::SharedMatches m_shared; // of m_playlist's index
    std::vector<int> m_found;
    bool m_indexing = false;
    bool m_indexingPending = false;
    int m_playlist = 0;
    int m_entry = 0;
    bool m_running = false;
    bool m_restartPending = false;
    quint64 m_generation = 0;
};

} // namespace tavlo
