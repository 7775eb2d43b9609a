#pragma once

#include "app/PlayMode.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tavlo {

class Options;
class PlaylistSet;

// Chooses what plays next: Play, Next, Previous and the advance at the end
// of a track, with the queue first, then the repeat and shuffle modes,
// "Playback Follows Cursor" and "On end of playlist". It moves the playing
// mark and asks the player, through its hooks, to play the chosen entry.
class Sequencer : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The queue's first item, taken out of it; nothing when the queue is
        // empty or suspended.
        std::function<std::optional<QString>()> takeQueued;
        // The same item, left in the queue.
        std::function<std::optional<QString>()> peekQueued;
        // Plays a file that is not (necessarily) a playlist entry.
        std::function<bool(const QString &path)> playPath;
        // Plays entry `entry` of `playlist` and marks it playing on success.
        std::function<bool(int playlist, int entry)> playEntry;
        // Asked when playEntry returned false: whether a request made while
        // the entry opened took over (the marks are then that request's).
        std::function<bool()> overtaken;
        // The displayed playlist's selected row (the first one), -1 for none.
        std::function<int()> selectedRow;
        std::function<void(int row)> selectRow;
        // 0 .. n-1 (0 when n is 0).
        std::function<int(int n)> random;
    };

    Sequencer(PlaylistSet &playlists, const Options &options, Hooks hooks, QObject *parent = nullptr);

    PlayMode mode() const { return m_mode; }
    void setMode(PlayMode mode)
    {
        if (std::exchange(m_mode, mode) != mode)
            emit upcomingChanged();
    }
    bool followsCursor() const { return m_followCursor; }
    void setFollowsCursor(bool on)
    {
        if (std::exchange(m_followCursor, on) != on)
            emit upcomingChanged();
    }

    // What the advance at the natural end of the playing item would start,
    // when that is known now: the queue's first item (`path`), or an entry.
    // Nothing when it rests on a draw (shuffle), the selection (Playback
    // Follows Cursor), a playlist still loading, or when the sequence runs out.
    struct Upcoming {
        QString path;      // a queued file; empty for an entry
        int playlist = -1;
        int entry = -1;
    };
    std::optional<Upcoming> upcoming() const;

    // The Play command. True when something started.
    bool play();
    // Next track: `manual` for the Next command, false for the advance at a
    // natural end (where Repeat Track plays the same entry again).
    bool next(bool manual);
    bool previous();
    // A Play, Next or Previous that waits for a playlist still loading is
    // dropped (Stop, or another request, asks for this).
    void cancelWaiting() { ++m_ticket; }

    // The list jumps: ten rows back or forward from the playing row (held at
    // the list's ends), the first row, the last row. -1 for an empty list.
    enum class Jump { TenBack, TenForward, Start, End };
    static int jumpRow(Jump jump, int playingIndex, int count);

signals:
    // Sequential play ran past the end: nothing plays any more.
    void finished();
    // Next (or the advance at an end) started `entry` of `playlist`; not
    // sent for a queued item, Play or Previous.
    void advanced(int playlist, int entry);
    // upcoming() may say otherwise: the mode changed. (Playlists and the
    // queue tell their own changes.)
    void upcomingChanged();

private:
    bool playFromQueue();
    // Draws an entry of `playlist` other than `avoid` (when there is another).
    int drawOther(int playlist, int avoid) const;
    int drawPlaylist(bool skipExcluded) const;
    int drawByGroup(int playlist, QString &last, bool byAlbum) const;
    // Plays from a playlist that is still loading once it is in (true: waiting).
    void waitFor(int playlist, std::function<void(int)> then);
    // The advance from entry `index` of playlist `p` on, by the play mode.
    bool advance(int p, int index, int previousEntry, bool repeatsTrack);
    // Starts the chosen entry (or the cursor's), or runs out.
    bool land(int p, int index);
    bool start(int playlist, int entry);
    void runOut(int playlist);

    PlaylistSet &m_playlists;
    const Options &m_options;
    Hooks m_hooks;
    PlayMode m_mode = PlayMode::Sequential;
    bool m_followCursor = false;
    quint64 m_ticket = 0;
    QString m_lastAlbum;
    QString m_lastFolder;
};

} // namespace tavlo
