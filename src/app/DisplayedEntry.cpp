/*
 * Adds an item played from outside the lists to the current playlist, reusing an entry with the
 * same path. It then plays that playlist and row through the caller's function, and takes out an
 * entry it added when playing fails.
 */
#include "DisplayedEntry.h"

#include "app/UserPrompts.h"
#include "playlists/PlaylistSet.h"

namespace tavlo {

namespace {

// Scans every row linearly and returns the first row whose path matches exactly, or -1 for a
// playlist index out of range or no match.
int rowOf(const PlaylistSet &set, int playlist, const QString &path)
{
    if (playlist < 0 || playlist >= set.count())
        return -1;
    const Playlist &p = set.at(playlist);
    for (int row = 0; row < p.entryCount(); ++row)
        if (p.field(row, Field::Path) == path)
            return row;
    return -1;
}

} // namespace

bool playAsDisplayedEntry(PlaylistSet &set, UserPrompts &prompts, const TrackInfo &info,
                          const std::function<bool(int, int)> &playEntry)
{
    if (set.count() == 0)
        set.createPlaylist();
    const int playlist = set.current();
    if (set.isLoading(playlist)) {
        prompts.refuse(QStringLiteral("The playlist is still loading; try again in a moment."));
        return false;
    }
    int entry = rowOf(set, playlist, info.path);
    // Remembered so that only an entry this call added is removed on failure; an entry the user
    // already had stays.
    const bool added = entry < 0;
    if (added)
        entry = set.addEntry(info);
    if (entry < 0)
        return false;
    if (playEntry(playlist, entry))
        return true;
    // The list may have changed while the item was opening: the entry is
    // looked for again.
    if (added) {
        const int row = rowOf(set, playlist, info.path);
        if (row >= 0)
            set.takeRows(playlist, {row});
    }
    return false;
}

} // namespace tavlo
