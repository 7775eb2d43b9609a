/*
 * Chooses the entry that plays after Play, Next or Previous according to the play mode, the
 * end-of-playlist option and follow-cursor, and starts it through the hooks. Each request first
 * offers the queue, then works from the playing playlist's playing index. Each request also bumps
 * m_ticket, which waitFor captures, so a callback for a playlist that loads later runs only if no
 * request came in between. next() goes through advance(), which applies the mode, and land(),
 * which applies follow-cursor and starts playback. upcoming() repeats next(false)'s arithmetic for
 * the non-shuffle modes without changing anything.
 */
#include "app/Sequencer.h"

#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

namespace tavlo {

namespace {
// "Shuffle Playlists" gives up looking for a playlist that is not excluded.
constexpr int kMaxRejectedDraws = 9999;
// "Shuffle Albums" / "Shuffle Folders" take what they have after this many draws.
constexpr int kGroupDraws = 101;
} // namespace

Sequencer::Sequencer(PlaylistSet &playlists, const Options &options, Hooks hooks, QObject *parent)
    : QObject(parent), m_playlists(playlists), m_options(options), m_hooks(std::move(hooks))
{
}

bool Sequencer::playFromQueue()
{
    // The queue hooks are optional. Without them, every request plays from the playlists.
    if (!m_hooks.takeQueued)
        return false;
    const std::optional<QString> queued = m_hooks.takeQueued();
    if (!queued)
        return false;
    m_hooks.playPath(*queued);
    return true;
}

void Sequencer::waitFor(int playlist, std::function<void(int)> then)
{
    // A later request, or a Stop, makes this one void.
    const quint64 ticket = m_ticket;
    m_playlists.whenLoaded(playlist, [this, ticket, then = std::move(then)](int loaded) {
        if (ticket == m_ticket)
            then(loaded);
    });
}

bool Sequencer::play()
{
    // Bumping the ticket voids any waitFor callback left by an earlier request.
    ++m_ticket;
    if (playFromQueue())
        return true;
    const int p = m_playlists.current();
    // A loading playlist retries Play once loaded. true means a start is pending, not that one
    // happened.
    if (m_playlists.isLoading(p)) {
        waitFor(p, [this](int) { play(); });
        return true;
    }
    if (p < 0 || m_playlists.entryCount(p) == 0)
        return false;
    // The mark is cleared on every playlist, so only the one started below carries it.
    for (int i = 0; i < m_playlists.count(); ++i)
        m_playlists.setPlayingIndex(i, -1);
    // With no selected row, row 0 is selected and played.
    int row = m_hooks.selectedRow ? m_hooks.selectedRow() : -1;
    if (row < 0) {
        row = 0;
        if (m_hooks.selectRow)
            m_hooks.selectRow(0);
    }
    return start(p, row);
}

int Sequencer::drawOther(int playlist, int avoid) const
{
    const int n = m_playlists.entryCount(playlist);
    // With one entry, that entry plays again. For more, the loop redraws until it differs from
    // `avoid`.
    if (n <= 1)
        return 0; // a single entry plays again
    int r = m_hooks.random(n);
    while (r == avoid)
        r = m_hooks.random(n);
    return r;
}

int Sequencer::drawPlaylist(bool skipExcluded) const
{
    QList<int> candidates;
    for (int i = 0; i < m_playlists.count(); ++i)
        if (m_playlists.entryCount(i) > 0 || m_playlists.isLoading(i))
            candidates << i;
    if (candidates.isEmpty())
        return -1;
    int candidate = candidates.at(m_hooks.random(int(candidates.size())));
    // An excluded candidate is redrawn up to kMaxRejectedDraws + 1 times. After that, or when
    // every candidate is excluded, an excluded one is returned.
    for (int rejected = 0; skipExcluded && m_playlists.at(candidate).isExcludedFromShuffle() &&
                           rejected <= kMaxRejectedDraws;
         ++rejected)
        candidate = candidates.at(m_hooks.random(int(candidates.size())));
    return candidate;
}

int Sequencer::drawByGroup(int playlist, QString &last, bool byAlbum) const
{
    const int n = m_playlists.entryCount(playlist);
    auto groupOf = [&](int entry) {
        if (byAlbum)
            return m_playlists.field(playlist, entry, Field::Album);
        const QString path = m_playlists.field(playlist, entry, Field::Path);
        // "/m/a/b.mp3" gives "/m/a/". A path with no slash gives an empty group.
        return path.left(path.lastIndexOf(u'/') + 1);
    };
    int r = 0;
    // Up to 101 draws look for a group other than the last. If all of them land in it, the last
    // draw is kept.
    for (int draw = 0; draw < kGroupDraws; ++draw) {
        r = m_hooks.random(n);
        if (groupOf(r) != last)
            break;
    }
    last = groupOf(r);
    return r;
}

bool Sequencer::next(bool manual)
{
    ++m_ticket;
    if (playFromQueue())
        return true;
    int p = m_playlists.playingPlaylist();
    if (p < 0 || p >= m_playlists.count() || m_playlists.entryCount(p) == 0)
        return false;
    int index = m_playlists.at(p).playingIndex;
    const int previousEntry = index;
    const bool repeatsTrack = m_mode == PlayMode::RepeatTrack && !manual;

    // "On end of playlist": the next playlist's first entry, wrapping round;
    // a track that repeats stays where it is.
    if (!repeatsTrack && m_options.integer(opt::Playlist_E) == 0 && index >= m_playlists.entryCount(p) - 1) {
        // With one playlist, p wraps to itself with its mark already cleared. Index -1 then
        // becomes entry 0 in advance(), so the list starts again.
        m_playlists.setPlayingIndex(p, -1);
        p = (p + 1) % m_playlists.count();
        if (m_playlists.isLoading(p)) {
            // Index -1 makes advance() start the loaded playlist at entry 0.
            waitFor(p, [this, previousEntry](int loaded) { advance(loaded, -1, previousEntry, false); });
            return true;
        }
        index = m_playlists.entryCount(p) > 0 ? m_playlists.at(p).playingIndex : -1;
    }
    return advance(p, index, previousEntry, repeatsTrack);
}

std::optional<Sequencer::Upcoming> Sequencer::upcoming() const
{
    // As next(false) would choose, without moving anything.
    if (m_hooks.peekQueued) {
        if (std::optional<QString> queued = m_hooks.peekQueued())
            return Upcoming{*queued, -1, -1};
    }
    // Shuffle draws and follow-cursor cannot be known ahead, so no upcoming entry is offered.
    if (m_followCursor || m_mode == PlayMode::ShuffleTracks || m_mode == PlayMode::ShuffleAlbums
        || m_mode == PlayMode::ShuffleFolders || m_mode == PlayMode::ShufflePlaylists)
        return std::nullopt;
    int p = m_playlists.playingPlaylist();
    if (p < 0 || p >= m_playlists.count() || m_playlists.entryCount(p) == 0)
        return std::nullopt;
    int index = m_playlists.at(p).playingIndex;
    const bool repeatsTrack = m_mode == PlayMode::RepeatTrack;
    if (!repeatsTrack && m_options.integer(opt::Playlist_E) == 0 && index >= m_playlists.entryCount(p) - 1) {
        const int from = p;
        p = (p + 1) % m_playlists.count();
        if (m_playlists.isLoading(p))
            return std::nullopt;
        // next() takes the mark off the playlist it leaves before it reads this one's.
        index = p == from || m_playlists.entryCount(p) == 0 ? -1 : m_playlists.at(p).playingIndex;
    }
    // RepeatAll at the last entry wraps. With 5 entries and index 4, index becomes -1 and then 0.
    if (m_mode == PlayMode::RepeatAll && index >= m_playlists.entryCount(p) - 1)
        index = -1;
    if (!repeatsTrack)
        ++index;
    if (index < 0 || index >= m_playlists.entryCount(p))
        return std::nullopt;
    return Upcoming{QString(), p, index};
}

bool Sequencer::advance(int p, int index, int previousEntry, bool repeatsTrack)
{
    if (m_mode == PlayMode::RepeatAll && index >= m_playlists.entryCount(p) - 1)
        index = -1;
    // RepeatTrack on an automatic advance keeps the same index, and a manual Next steps on.
    if (!repeatsTrack)
        ++index;

    // The shuffle modes replace the index worked out above. The other modes keep it.
    switch (m_mode) {
    case PlayMode::ShuffleTracks:
        index = drawOther(p, previousEntry);
        break;
    case PlayMode::ShuffleAlbums:
        index = drawByGroup(p, m_lastAlbum, true);
        break;
    case PlayMode::ShuffleFolders:
        index = drawByGroup(p, m_lastFolder, false);
        break;
    case PlayMode::ShufflePlaylists: {
        // If no playlist qualifies (-1), the sequential index in the current playlist is used.
        const int chosen = drawPlaylist(true);
        if (chosen >= 0) {
            m_playlists.setPlayingIndex(p, -1);
            if (m_playlists.isLoading(chosen)) {
                waitFor(chosen, [this](int loaded) {
                    land(loaded, m_hooks.random(m_playlists.entryCount(loaded)));
                });
                return true;
            }
            p = chosen;
            index = m_hooks.random(m_playlists.entryCount(p));
        }
        break;
    }
    default:
        break;
    }
    return land(p, index);
}

bool Sequencer::land(int p, int index)
{
    const bool within = index >= 0 && index < m_playlists.entryCount(p);
    // An index outside the list ends the sequence, unless follow-cursor picks the entry instead.
    if (!within && !m_followCursor) {
        runOut(p);
        return false;
    }
    // Follow-cursor ignores the computed entry and plays the selected row of the displayed
    // playlist. With no selection, the sequence finishes.
    if (m_followCursor) {
        for (int i = 0; i < m_playlists.count(); ++i)
            m_playlists.setPlayingIndex(i, -1);
        const int row = m_hooks.selectedRow ? m_hooks.selectedRow() : -1;
        if (row < 0 || m_playlists.current() < 0) {
            emit finished();
            return false;
        }
        p = m_playlists.current();
        index = row;
    }
    if (!start(p, index))
        return false;
    // advanced is emitted only after a successful start.
    emit advanced(p, index);
    return true;
}

bool Sequencer::previous()
{
    ++m_ticket;
    if (playFromQueue())
        return true;
    int p = m_playlists.playingPlaylist();
    if (p < 0 || p >= m_playlists.count() || m_playlists.entryCount(p) == 0)
        return false;
    int index = m_playlists.at(p).playingIndex;
    // Only ShuffleTracks draws here. Every other mode steps back one, and the group and playlist
    // shuffles below then replace that step.
    if (m_mode == PlayMode::ShuffleTracks)
        index = drawOther(p, index);
    else
        --index;
    if (m_mode == PlayMode::ShuffleAlbums)
        index = drawByGroup(p, m_lastAlbum, true);
    else if (m_mode == PlayMode::ShuffleFolders)
        index = drawByGroup(p, m_lastFolder, false);
    else if (m_mode == PlayMode::ShufflePlaylists) {
        // Unlike Next, Previous lets a playlist excluded from shuffle be chosen.
        const int chosen = drawPlaylist(false);
        if (chosen >= 0) {
            m_playlists.setPlayingIndex(p, -1);
            if (m_playlists.isLoading(chosen)) {
                waitFor(chosen, [this](int loaded) {
                    const int entry = m_hooks.random(m_playlists.entryCount(loaded));
                    // Plays only when the drawn entry is inside the loaded list. Otherwise the
                    // sequence runs out.
                    if (entry < m_playlists.entryCount(loaded))
                        start(loaded, entry);
                    else
                        runOut(loaded);
                });
                return true;
            }
            p = chosen;
            index = m_hooks.random(m_playlists.entryCount(p));
        }
    }
    // Stepping back from entry 0 does not wrap. It ends the sequence.
    if (index < 0) {
        runOut(p);
        return false;
    }
    return start(p, index);
}

bool Sequencer::start(int playlist, int entry)
{
    if (m_hooks.playEntry(playlist, entry))
        return true;
    // When the overtaken hook answers true, the failed entry is not marked.
    if (m_hooks.overtaken && m_hooks.overtaken())
        return false;
    // The sequence stands on the failed entry, so that Next moves past it
    // instead of starting the list again.
    m_playlists.setPlaying(playlist, entry);
    return false;
}

void Sequencer::runOut(int playlist)
{
    if (playlist >= 0 && playlist < m_playlists.count())
        m_playlists.setPlayingIndex(playlist, -1);
    emit finished();
}

int Sequencer::jumpRow(Jump jump, int playingIndex, int count)
{
    if (count <= 0)
        return -1;
    switch (jump) {
    case Jump::TenBack:
        // With playingIndex 14 and count 20, TenBack gives 4. Any index under 10, including -1,
        // gives 0.
        return playingIndex < 10 ? 0 : qMin(playingIndex - 10, count - 1);
    case Jump::TenForward:
        // Clamped to the list, so index 14 of 20 gives 19.
        return qBound(0, playingIndex + 10, count - 1);
    case Jump::Start:
        return 0;
    case Jump::End:
        break;
    }
    // End, or any value past the cases above, gives the last row.
    return count - 1;
}

} // namespace tavlo
