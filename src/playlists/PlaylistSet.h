#pragma once

#include "Playlist.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tavlo {

// Why an operation refused to change anything.
enum class EditResult { Done, Blocked, Busy, NoPlaylist };

// Every playlist of the player, the selected (displayed) one, the playing one
// and the entry clipboard. Views repaint from its signals, which say what
// changed at the level it changed.
class PlaylistSet : public QObject {
    Q_OBJECT
public:
    explicit PlaylistSet(QObject *parent = nullptr);

    int count() const { return int(m_playlists.size()); }
    const Playlist &at(int i) const { return m_playlists.at(size_t(i)); }
    int current() const { return m_current; }
    const Playlist *currentPlaylist() const { return m_current < 0 ? nullptr : &m_playlists[size_t(m_current)]; }
    int playingPlaylist() const { return m_playingPlaylist; }

    int entryCount(int playlist) const { return at(playlist).entryCount(); }
    QString field(int playlist, int entry, Field f) const { return at(playlist).field(entry, f); }
    void setField(int playlist, int entry, Field f, const QString &text);
    // Puts a whole new entry (twelve fields) in the place of `entry`.
    void replaceEntry(int playlist, int entry, const QStringList &twelve);

    // Replaces the whole set (start-up restore).
    void reset(std::vector<Playlist> playlists, int selected);

    // Restored playlists whose files are still being read (Playlist::loading).
    bool isLoading(int playlist) const { return valid(playlist) && at(playlist).isLoading(); }
    int loadingCount() const { return m_loading; }
    // Runs `action` with the playlist's index once its entries are in (at
    // once when they are). Whatever would edit, add to or play from a
    // playlist that is still loading waits this way, in the order asked.
    void whenLoaded(int playlist, std::function<void(int playlist)> action);
    // The entries read for the loading playlist `token`. Nothing when its
    // file could not be read: the tab goes, as such a file was always skipped.
    void finishLoading(quint64 token, std::optional<Playlist> read);

    // New playlist named `name`, or "Playlist N" (N = count after adding).
    // Selects it and returns its index.
    int createPlaylist(const QString &name = QString());
    void selectPlaylist(int index);
    bool selectNext();
    bool selectPrevious();

    // Adds one entry to the displayed playlist: at the end, or at the start
    // while "add to start" is on. Returns the entry's index, -1 without a playlist.
    int addEntry(const TrackInfo &info);
    // Adds to `playlist` (not necessarily the displayed one) in one go, each
    // entry as addEntry would; returns where the last one went, -1 when there
    // is no such playlist or it is still loading (the entries follow once it
    // is loaded).
    int addEntries(int playlist, const std::vector<TrackInfo> &infos);
    // Appends whole entries (twelve fields each) as they are.
    void appendLines(int playlist, const QStringList &lines);
    void appendEntries(int playlist, const EntryStore &entries);
    void setAddToStart(bool on) { m_addToStart = on; }
    bool addToStart() const { return m_addToStart; }

    // Done when the playlist exists and is not blocked. A loading playlist
    // cannot be deleted (Busy); clearing it waits for its entries.
    EditResult editable(int playlist) const;
    EditResult rename(int playlist, const QString &name);
    EditResult deletePlaylist(int playlist);
    EditResult deleteAll();
    EditResult clearAll(int playlist);
    // Removes the entries at `rows` (any order, each once). The playing mark
    // keeps its number, as "Delete Selected" leaves it; past the end it goes.
    EditResult removeRows(int playlist, QList<int> rows);
    // Swaps a playlist with its neighbour; names, entries and playing marks move together.
    bool moveLeft(int playlist);
    bool moveRight(int playlist);
    // Moves a playlist to position `to`, the ones between shifting by one,
    // as neighbour swaps so everything that follows swaps follows this too.
    bool movePlaylist(int from, int to);
    // Puts entry order[i] at position i (`order` holds every position once).
    // The playing mark stays on the entry that is playing.
    EditResult reorderEntries(int playlist, const std::vector<int> &order);
    void toggleBlocked(int playlist);
    void toggleExcluded(int playlist);

    // ---- Editing the entries and the order of the tabs (PlaylistSetEditing.cpp).
    // A playlist still loading refuses these (Busy); callers wait with whenLoaded.
    //
    // Orders the entries by the text of `field`, letters A-Z folded and every
    // field compared as text. Stable: entries with equal texts keep their
    // order. With `ignoreThe` a leading "the " (any case) does not count.
    // The playing mark stays on its entry.
    EditResult sortEntries(int playlist, Field field, bool ascending, bool ignoreThe);
    // Every order equally likely; the playing mark stays on its entry.
    EditResult shuffleEntries(int playlist);
    // Orders the tabs by name (A-Z folded, equal names keep their order);
    // the displayed and the playing playlist stay the same playlists.
    void sortPlaylists();
    // Removes the entries at `rows` (any order), blocked or not; `taken`, if
    // given, receives them in list order. The playing mark stays on its entry
    // and goes when that entry is removed.
    EditResult takeRows(int playlist, QList<int> rows, EntryStore *taken = nullptr);
    // Removes each entry whose path an earlier entry has (letter case counts).
    // The playing mark keeps its number, as removeRows leaves it.
    EditResult removeDuplicates(int playlist, int *removed = nullptr);
    // The rows removeDuplicates would remove, ascending. Any thread may ask
    // this of a store of its own; `going`, asked now and then with the
    // entries looked at so far, stops the search (empty result) on false.
    static QList<int> duplicateRows(const EntryStore &entries, const std::function<bool(int done)> &going = {});
    // Removes the entries whose path (UTF-8) is one of `paths`; the playing
    // mark keeps its number.
    EditResult removePaths(int playlist, const std::unordered_set<std::string> &paths, int *removed = nullptr);

    // Playback started at `entry` of `playlist`: every other playing mark is cleared.
    void setPlaying(int playlist, int entry);
    void setPlayingIndex(int playlist, int entry);

    // While a folder scan or a playlist load runs, playlists cannot be deleted.
    void setBusy(bool busy) { m_busy = busy; }
    bool isBusy() const { return m_busy; }

signals:
    void playlistsReset();
    void playlistInserted(int index);
    void playlistRemoved(int index);
    void playlistsSwapped(int a, int b);
    void playlistRenamed(int index);
    void currentChanged(int index);
    void entriesInserted(int playlist, int first, int count);
    void entriesRemoved(int playlist, int first, int count);
    void entryChanged(int playlist, int entry);
    // The entries of `playlist` changed places; their number did not.
    void entriesReordered(int playlist);
    void playingChanged(int playlist, int oldEntry, int newEntry);
    // A loading playlist's entries arrived.
    void playlistLoaded(int index);

private:
    Playlist &mut(int i) { return m_playlists.at(size_t(i)); }
    bool valid(int i) const { return i >= 0 && i < count(); }

    // Removes the entries at `rows` (sorted from the last, each once), one run
    // of neighbours at a time; the playing mark is left to the caller.
    void removeSortedRows(int playlist, const QList<int> &descending);
    // `keepCurrent`: the displayed tab stays the same one when another goes.
    void removeAt(int playlist, bool keepCurrent);
    int indexOfToken(quint64 token) const;

    struct Waiting {
        quint64 token;
        std::function<void(int)> action;
    };

    std::vector<Playlist> m_playlists;
    std::vector<Waiting> m_waiting;
    int m_loading = 0;
    int m_current = -1;
    int m_playingPlaylist = -1;
    bool m_addToStart = false;
    bool m_busy = false;
};

} // namespace tavlo
