/*
 * Keeps one SearchIndex per playlist in step with the PlaylistSet's signals and runs a query over
 * them in time-bounded slices on the event loop. start() parses the text, drops the old hits and
 * calls runSlice(), which advances m_playlist and m_entry, extends each index just far enough for
 * the chunk it searches, and queues itself again through a zero timer until it is done. Every
 * change signal first trims or reshapes the indexes, then restart() turns a burst of changes into
 * one rerun. m_generation makes queued calls from an older run do nothing. Between searches,
 * indexSlice() fills the indexes in idle slices while m_indexing is on.
 */
#include "playlists/PlaylistSearch.h"

#include "playlists/EntryStore.h"
#include "playlists/PlaylistSet.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace tavlo {

namespace {
// Entries searched (or indexed) between looks at the clock: one chunk of an
// index, a fraction of a millisecond.
constexpr int kEntriesPerStep = 8192;
} // namespace

PlaylistSearch::PlaylistSearch(const PlaylistSet &set, QObject *parent)
    : QObject(parent), m_set(set), m_indexes(size_t(set.count()))
{
    // The indexes follow the tabs first; the search then runs again.
    connect(&set, &PlaylistSet::playlistsReset, this, [this] { m_indexes.assign(size_t(m_set.count()), {}); });
    connect(&set, &PlaylistSet::playlistInserted, this, [this](int i) {
        // Equal to the size is allowed: a tab appended at the end.
        if (i >= 0 && size_t(i) <= m_indexes.size())
            m_indexes.insert(m_indexes.begin() + i, SearchIndex());
    });
    connect(&set, &PlaylistSet::playlistRemoved, this, [this](int i) {
        if (i >= 0 && size_t(i) < m_indexes.size())
            m_indexes.erase(m_indexes.begin() + i);
    });
    connect(&set, &PlaylistSet::playlistsSwapped, this, [this](int a, int b) {
        if (a >= 0 && b >= 0 && size_t(std::max(a, b)) < m_indexes.size())
            std::swap(m_indexes[size_t(a)], m_indexes[size_t(b)]);
    });
    // Loaded content replaces everything, so the whole index goes.
    connect(&set, &PlaylistSet::playlistLoaded, this, [this](int i) { entriesChanged(i, 0); });
    connect(&set, &PlaylistSet::entriesInserted, this, [this](int p, int first, int) { entriesChanged(p, first); });
    connect(&set, &PlaylistSet::entriesRemoved, this, [this](int p, int first, int) { entriesChanged(p, first); });
    connect(&set, &PlaylistSet::entriesReordered, this, [this](int p) { entriesChanged(p, 0); });
    // For example, a change to entry 5 keeps the index's first five entries (0 to 4) and cuts off
    // the rest.
    connect(&set, &PlaylistSet::entryChanged, this, [this](int p, int entry) { entriesChanged(p, entry); });

    // Connected after the index updates above, so Qt runs those first and the rerun sees indexes
    // that already match the tabs.
    auto changed = [this] {
        restart();
        scheduleIndexing();
    };
    connect(&set, &PlaylistSet::playlistsReset, this, changed);
    connect(&set, &PlaylistSet::playlistInserted, this, changed);
    connect(&set, &PlaylistSet::playlistRemoved, this, changed);
    connect(&set, &PlaylistSet::playlistsSwapped, this, changed);
    connect(&set, &PlaylistSet::playlistRenamed, this, changed);
    connect(&set, &PlaylistSet::playlistLoaded, this, changed);
    connect(&set, &PlaylistSet::entriesInserted, this, changed);
    connect(&set, &PlaylistSet::entriesRemoved, this, changed);
    connect(&set, &PlaylistSet::entriesReordered, this, changed);
    connect(&set, &PlaylistSet::entryChanged, this, changed);
}

void PlaylistSearch::entriesChanged(int playlist, int entry)
{
    if (playlist >= 0 && size_t(playlist) < m_indexes.size())
        m_indexes[size_t(playlist)].truncate(std::max(entry, 0));
}

// The caller must pass an index below count(). An index longer than its playlist is dropped whole,
// because it cannot tell which entries went.
SearchIndex &PlaylistSearch::indexOf(int playlist)
{
    // Every change to the tabs is signalled, so this only guards against
    // one that was not: an index never answers for entries it did not read.
    if (m_indexes.size() != size_t(m_set.count()))
        m_indexes.assign(size_t(m_set.count()), {});
    SearchIndex &index = m_indexes[size_t(playlist)];
    if (index.size() > m_set.entryCount(playlist))
        index.truncate(0);
    return index;
}

qsizetype PlaylistSearch::indexedEntries() const
{
    qsizetype n = 0;
    for (const SearchIndex &i : m_indexes)
        n += i.size();
    return n;
}

size_t PlaylistSearch::indexBytes() const
{
    // Counts the vector's own slots, unused capacity included.
    size_t n = m_indexes.capacity() * sizeof(SearchIndex);
    for (const SearchIndex &i : m_indexes)
        n += i.bytesUsed();
    return n;
}

void PlaylistSearch::start(const QString &text, int playlist)
{
    m_text = text;
    m_only = playlist;
    // Makes slices and reruns still queued from the previous search ignore themselves.
    ++m_generation;
    m_restartPending = false;
    // From the first start() on, idle time also builds indexes.
    m_indexing = true;
    m_hits.clear();
    m_running = false;
    emit hitsReset();
    const SearchQuery query = SearchQuery::parse(text);
    // An empty query still turns on indexing, so the indexes are ready for the next keystroke.
    if (query.findsNothing() || m_set.count() == 0) {
        m_term.reset();
        emit finished();
        scheduleIndexing();
        return;
    }
    m_term.emplace(query);
    // The shared matches belong to one playlist's index, so they restart with the walk.
    m_shared = {};
    m_playlist = m_only >= 0 ? m_only : 0;
    m_entry = 0;
    m_running = true;
    // The first slice at once: what it finds shows with the keystroke.
    runSlice();
}

void PlaylistSearch::clear()
{
    m_text.clear();
    ++m_generation;
    m_term.reset();
    m_running = false;
    m_restartPending = false;
    m_hits.clear();
    m_hits.shrink_to_fit();
    // The indexes go with the hits: they are worth their memory only while
    // someone searches.
    m_indexing = false;
    m_indexes.assign(size_t(m_set.count()), {});
    m_shared = {};
    emit hitsReset();
}

void PlaylistSearch::restart()
{
    // Without a term no search is active, so there is nothing to rerun. A rerun that is already
    // pending covers this change too.
    if (!m_term || m_restartPending)
        return;
    // One rerun after a burst of changes (a folder scan adds entry by entry).
    m_restartPending = true;
    ++m_generation;
    m_running = false;
    // A start() or clear() in the meantime bumps the generation and cancels this call. A
    // single-playlist search whose tab has gone searches every tab.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation && m_restartPending)
            start(m_text, m_only < m_set.count() ? m_only : -1);
    });
}

void PlaylistSearch::runSlice()
{
    if (!m_running || !m_term)
        return;
    QElapsedTimer clock;
    clock.start();
    const int firstNew = int(m_hits.size());
    // Clamped, so a removed tab cannot be read past the end.
    const int lastPlaylist = m_only >= 0 ? std::min(m_only, m_set.count() - 1) : m_set.count() - 1;
    bool outOfTime = false;
    while (m_playlist <= lastPlaylist && !outOfTime) {
        const Playlist &p = m_set.at(m_playlist);
        const EntryStore &entries = p.entries();
        // A loading playlist counts as empty and is passed over.
        const int n = p.isLoading() ? 0 : entries.size();
        SearchIndex &index = indexOf(m_playlist);
        while (m_entry < n) {
            // For example, with 20000 entries the chunks end at 8192, 16384 and 20000.
            const int end = std::min(n, m_entry + kEntriesPerStep);
            if (index.size() < end)
                index.extend(entries, end);
            m_found.clear();
            index.find(*m_term, m_entry, end, m_shared, m_found);
            for (const int entry : m_found)
                m_hits.push_back({m_playlist, entry});
            m_entry = end;
            // The clock is checked only between chunks and only while entries remain, so a slice
            // always searches at least one chunk. At a slice length of 0 it stops after the first
            // chunk of any playlist that has more left.
            if (m_entry < n && clock.elapsed() >= m_sliceMs) {
                outOfTime = true;
                break;
            }
        }
        if (!outOfTime) {
            ++m_playlist;
            m_entry = 0;
            m_shared = {};
        }
    }
    // Reports only this slice's hits: with 40 hits before and 55 after, this emits hitsAdded(40,
    // 15).
    if (int(m_hits.size()) > firstNew)
        emit hitsAdded(firstNew, int(m_hits.size()) - firstNew);
    if (outOfTime) {
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation)
                runSlice();
        });
        return;
    }
    m_running = false;
    emit finished();
    scheduleIndexing();
}

void PlaylistSearch::scheduleIndexing()
{
    // At most one indexing call waits in the queue.
    if (!m_indexing || m_indexingPending)
        return;
    m_indexingPending = true;
    QTimer::singleShot(0, this, [this] {
        m_indexingPending = false;
        indexSlice();
    });
}

void PlaylistSearch::indexSlice()
{
    // A running search builds what it reaches and calls again once done.
    if (!m_indexing || isRunning())
        return;
    QElapsedTimer clock;
    clock.start();
    // Starts from the first tab every time; finished indexes cost only a size check. When the loop
    // ends in time, every index is complete and nothing is queued again.
    for (int i = 0; i < m_set.count(); ++i) {
        const Playlist &p = m_set.at(i);
        if (p.isLoading())
            continue;
        SearchIndex &index = indexOf(i);
        while (index.size() < p.entryCount()) {
            index.extend(p.entries(), index.size() + kEntriesPerStep);
            if (clock.elapsed() >= m_sliceMs) {
                scheduleIndexing();
                return;
            }
        }
    }
}

} // namespace tavlo
