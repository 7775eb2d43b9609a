/*
 * Holds the playlists with the displayed and the playing one, and turns each edit into the signals
 * that views and the search follow. A restored playlist that is still loading is tracked by its
 * load token, because its index changes as tabs move. Edits made to it wait in m_waiting through
 * whenLoaded, and finishLoading runs them. m_loading counts the playlists still loading. Every
 * removal and swap updates m_current and m_playingPlaylist so they keep naming the same playlist.
 */
#include "PlaylistSet.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace tavlo {

PlaylistSet::PlaylistSet(QObject *parent) : QObject(parent) {}

// The playlist must be valid: mut() reaches it through vector::at. Checking the entry is left to
// Playlist::setField.
void PlaylistSet::setField(int playlist, int entry, Field f, const QString &text)
{
    mut(playlist).setField(entry, f, text);
    emit entryChanged(playlist, entry);
}

void PlaylistSet::replaceEntry(int playlist, int entry, const QStringList &twelve)
{
    // A wrong field count or position changes nothing. The twelve writes share one entryChanged.
    if (!valid(playlist) || entry < 0 || entry >= entryCount(playlist) || twelve.size() != FieldCount)
        return;
    for (int f = 0; f < FieldCount; ++f)
        mut(playlist).setField(entry, Field(f), twelve[f]);
    emit entryChanged(playlist, entry);
}

// Playing marks are cleared because nothing plays from a fresh set. Waiting actions go because
// their tokens belonged to the old playlists. An invalid `selected` falls back to the first tab,
// and an empty set to -1.
void PlaylistSet::reset(std::vector<Playlist> playlists, int selected)
{
    m_playlists = std::move(playlists);
    m_waiting.clear();
    m_loading = 0;
    for (Playlist &p : m_playlists) {
        p.playingIndex = -1;
        m_loading += p.isLoading() ? 1 : 0;
    }
    m_playingPlaylist = -1;
    m_current = m_playlists.empty() ? -1 : (valid(selected) ? selected : 0);
    emit playlistsReset();
    emit currentChanged(m_current);
}

void PlaylistSet::whenLoaded(int playlist, std::function<void(int)> action)
{
    if (!valid(playlist))
        return;
    if (!isLoading(playlist)) {
        action(playlist);
        return;
    }
    // Queued by token, not by index, so the action still finds its playlist after tabs move.
    m_waiting.push_back({at(playlist).loadToken(), std::move(action)});
}

int PlaylistSet::indexOfToken(quint64 token) const
{
    for (int i = 0; i < count(); ++i)
        if (at(i).loadToken() == token)
            return i;
    return -1;
}

void PlaylistSet::finishLoading(quint64 token, std::optional<Playlist> read)
{
    // A zero token is never looked up. A finish for a tab that has gone or has already loaded is
    // ignored, so m_loading drops once for each playlist.
    const int index = token == 0 ? -1 : indexOfToken(token);
    if (index < 0 || !at(index).isLoading())
        return;
    --m_loading;
    std::vector<std::function<void(int)>> actions;
    // The actions leave m_waiting before anything else, so on a failed read they go with the tab
    // and are never left queued.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->token == token) {
            actions.push_back(std::move(it->action));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (!read) {
        removeAt(index, true);
        return;
    }
    mut(index).takeContent(std::move(*read));
    // Emitted before the actions run, so listeners see the loaded content first.
    emit playlistLoaded(index);
    // Each action finds the playlist afresh: an earlier one may have moved it.
    for (auto &action : actions) {
        const int now = indexOfToken(token);
        // An action that removed the playlist drops the ones still waiting.
        if (now < 0)
            break;
        action(now);
    }
}

int PlaylistSet::createPlaylist(const QString &name)
{
    Playlist p;
    // N is the count before adding: with 3 tabs the new one is "Playlist 4".
    p.name = name.isEmpty() ? QStringLiteral("Playlist %1").arg(count() + 1) : name;
    m_playlists.push_back(std::move(p));
    const int index = count() - 1;
    emit playlistInserted(index);
    selectPlaylist(index);
    return index;
}

void PlaylistSet::selectPlaylist(int index)
{
    if (!valid(index))
        return;
    m_current = index;
    emit currentChanged(index);
}

bool PlaylistSet::selectNext()
{
    // No wrap-around at either end.
    if (m_current + 1 >= count())
        return false;
    selectPlaylist(m_current + 1);
    return true;
}

bool PlaylistSet::selectPrevious()
{
    if (m_current <= 0)
        return false;
    selectPlaylist(m_current - 1);
    return true;
}

int PlaylistSet::addEntry(const TrackInfo &info)
{
    // With no displayed playlist (-1), addEntries returns -1.
    return addEntries(m_current, {info});
}

int PlaylistSet::addEntries(int playlist, const std::vector<TrackInfo> &given)
{
    if (!valid(playlist))
        return -1;
    // A file whose name holds a line break cannot be kept: the playlist file
    // is one field a line, and the break would shift every later entry.
    auto breaksLines = [](const TrackInfo &info) { return info.path.contains(u'\n') || info.path.contains(u'\r'); };
    std::vector<TrackInfo> kept;
    // Copies only when something must go. The lambda below keeps its own copy of the list, so the
    // deferred add still has its entries.
    const bool anyBroken = std::any_of(given.begin(), given.end(), breaksLines);
    if (anyBroken)
        std::copy_if(given.begin(), given.end(), std::back_inserter(kept),
                     [&](const TrackInfo &info) { return !breaksLines(info); });
    const std::vector<TrackInfo> &infos = anyBroken ? kept : given;
    if (isLoading(playlist)) {
        whenLoaded(playlist, [this, infos](int p) { addEntries(p, infos); });
        return -1;
    }
    // When every entry was dropped, returns the end position without a signal.
    if (infos.empty())
        return mut(playlist).entryCount();
    Playlist &p = mut(playlist);
    int at = p.entryCount();
    for (const TrackInfo &info : infos) {
        // Appended entries go before a trailing partial entry read from a file.
        at = m_addToStart ? 0 : p.entryCount();
        p.insertEntry(at, entryFields(info, p.entryCount() + 1));
    }
    const int count = int(infos.size());
    // For example, 3 entries added after 10 existing ones report first = 10.
    const int first = m_addToStart ? 0 : p.entryCount() - count;
    emit entriesInserted(playlist, first, count);
    if (m_addToStart && p.playingIndex >= 0) {
        // The playing entry moved down with everything else.
        const int old = p.playingIndex;
        p.playingIndex += count;
        emit playingChanged(playlist, old, p.playingIndex);
    }
    return at;
}

void PlaylistSet::appendLines(int playlist, const QStringList &lines)
{
    // Fewer lines than one whole entry are ignored.
    if (!valid(playlist) || lines.size() < FieldCount)
        return;
    if (isLoading(playlist)) {
        whenLoaded(playlist, [this, lines](int p) { appendLines(p, lines); });
        return;
    }
    Playlist &p = mut(playlist);
    const int first = p.entryCount();
    // Before a trailing partial entry read from a file, as added entries go.
    p.insertLines(first, lines);
    // The count comes from the size change, so it reports what actually went in.
    emit entriesInserted(playlist, first, p.entryCount() - first);
}

void PlaylistSet::appendEntries(int playlist, const EntryStore &entries)
{
    if (!valid(playlist) || entries.isEmpty())
        return;
    if (isLoading(playlist)) {
        whenLoaded(playlist, [this, entries](int p) { appendEntries(p, entries); });
        return;
    }
    Playlist &p = mut(playlist);
    const int first = p.entryCount();
    p.insertEntries(first, entries);
    emit entriesInserted(playlist, first, entries.size());
}

EditResult PlaylistSet::editable(int playlist) const
{
    if (!valid(playlist))
        return EditResult::NoPlaylist;
    // Says nothing of loading; callers check that themselves.
    return at(playlist).isBlocked() ? EditResult::Blocked : EditResult::Done;
}

EditResult PlaylistSet::rename(int playlist, const QString &name)
{
    if (const EditResult r = editable(playlist); r != EditResult::Done)
        return r;
    mut(playlist).name = name;
    emit playlistRenamed(playlist);
    return EditResult::Done;
}

EditResult PlaylistSet::deletePlaylist(int playlist)
{
    if (const EditResult r = editable(playlist); r != EditResult::Done)
        return r;
    // Blocked is reported before Busy.
    if (m_busy || isLoading(playlist))
        return EditResult::Busy;
    removeAt(playlist, false);
    return EditResult::Done;
}

// The playlist must be valid. With `keepCurrent`, removing tab 1 while tab 3 is displayed selects
// tab 2, the same playlist. Otherwise the tab now at the removed position is selected: removing
// the last of four selects tab 2.
void PlaylistSet::removeAt(int playlist, bool keepCurrent)
{
    m_playlists.erase(m_playlists.begin() + playlist);
    if (playlist < m_playingPlaylist)
        --m_playingPlaylist;
    else if (playlist == m_playingPlaylist)
        m_playingPlaylist = -1; // nothing left to mark; playback itself goes on
    emit playlistRemoved(playlist);
    if (m_playlists.empty()) {
        m_current = -1;
        emit currentChanged(-1);
    } else if (keepCurrent && playlist != m_current) {
        selectPlaylist(playlist < m_current ? m_current - 1 : m_current);
    } else {
        selectPlaylist(std::min(playlist, count() - 1));
    }
}

EditResult PlaylistSet::deleteAll()
{
    if (!valid(m_current))
        return EditResult::NoPlaylist;
    // Each deletion selects another tab, so the loop ends only when none is left or one refuses;
    // the tabs already deleted stay deleted.
    while (count() > 0) {
        const EditResult r = deletePlaylist(m_current);
        if (r != EditResult::Done)
            return r; // stops at the first playlist that may not go
    }
    return EditResult::Done;
}

EditResult PlaylistSet::clearAll(int playlist)
{
    if (const EditResult r = editable(playlist); r != EditResult::Done)
        return r;
    if (isLoading(playlist)) {
        // Reports Done although the entries are cleared only once loading ends.
        whenLoaded(playlist, [this](int p) { clearAll(p); });
        return EditResult::Done;
    }
    Playlist &p = mut(playlist);
    const int n = p.entryCount();
    p.clear();
    emit entriesRemoved(playlist, 0, n);
    return EditResult::Done;
}

EditResult PlaylistSet::removeRows(int playlist, QList<int> rows)
{
    if (const EditResult r = editable(playlist); r != EditResult::Done)
        return r;
    // removeSortedRows needs the rows from the last down, each once.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    removeSortedRows(playlist, rows);
    Playlist &p = mut(playlist);
    // The mark keeps its number: if it was 7 and only 7 entries remain, it goes.
    if (p.playingIndex >= p.entryCount())
        p.playingIndex = -1;
    return EditResult::Done;
}

bool PlaylistSet::movePlaylist(int from, int to)
{
    if (!valid(from) || !valid(to) || from == to)
        return false;
    // For example, from 1 to 4 swaps at 1, 2 and 3. From 4 to 1, moveLeft runs at 4, 3 and 2.
    for (int i = from; i < to; ++i)
        moveRight(i);
    for (int i = from; i > to; --i)
        moveLeft(i);
    return true;
}

EditResult PlaylistSet::reorderEntries(int playlist, const std::vector<int> &order)
{
    if (!valid(playlist))
        return EditResult::NoPlaylist;
    if (isLoading(playlist))
        return EditResult::Busy;
    Playlist &p = mut(playlist);
    // An order of the wrong length changes nothing, yet reports Done.
    if (int(order.size()) != p.entryCount())
        return EditResult::Done;
    const int playing = p.playingIndex;
    p.reorder(order);
    if (playing >= 0) {
        // The mark's new place is the position that holds it: with order {2, 0, 1}, playing 0
        // becomes 1.
        const auto at = std::find(order.begin(), order.end(), playing);
        p.playingIndex = at == order.end() ? -1 : int(at - order.begin());
    }
    emit entriesReordered(playlist);
    if (playing != p.playingIndex)
        emit playingChanged(playlist, playing, p.playingIndex);
    return EditResult::Done;
}

bool PlaylistSet::moveLeft(int playlist)
{
    if (!valid(playlist) || playlist == 0)
        return false;
    return moveRight(playlist - 1);
}

bool PlaylistSet::moveRight(int playlist)
{
    if (!valid(playlist) || playlist + 1 >= count())
        return false;
    const int a = playlist, b = playlist + 1;
    std::swap(mut(a), mut(b));
    if (m_playingPlaylist == a)
        m_playingPlaylist = b;
    else if (m_playingPlaylist == b)
        m_playingPlaylist = a;
    emit playlistsSwapped(a, b);
    // The displayed playlist stays the one the user was looking at.
    if (m_current == a)
        m_current = b;
    else if (m_current == b)
        m_current = a;
    // Emitted even when neither swapped tab was the displayed one.
    emit currentChanged(m_current);
    return true;
}

void PlaylistSet::toggleBlocked(int playlist)
{
    if (!valid(playlist))
        return;
    // Blocking is kept as a marker in the name, hence the rename signal.
    mut(playlist).name = toggledBlockMarker(at(playlist).name);
    emit playlistRenamed(playlist);
}

void PlaylistSet::toggleExcluded(int playlist)
{
    if (!valid(playlist))
        return;
    mut(playlist).name = toggledExcludeMarker(at(playlist).name);
    emit playlistRenamed(playlist);
}

void PlaylistSet::setPlaying(int playlist, int entry)
{
    if (!valid(playlist))
        return;
    // The other marks clear, each with its own signal, before the new one is set.
    for (int i = 0; i < count(); ++i)
        if (i != playlist && at(i).playingIndex != -1)
            setPlayingIndex(i, -1);
    m_playingPlaylist = playlist;
    setPlayingIndex(playlist, entry);
}

void PlaylistSet::setPlayingIndex(int playlist, int entry)
{
    if (!valid(playlist))
        return;
    const int old = at(playlist).playingIndex;
    // An unchanged mark emits nothing. This leaves m_playingPlaylist alone; setPlaying sets it.
    if (old == entry)
        return;
    mut(playlist).playingIndex = entry;
    emit playingChanged(playlist, old, entry);
}

} // namespace tavlo
