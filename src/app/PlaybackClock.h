#pragma once

#include "app/NowPlaying.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

namespace tavlo {

class Options;
class Player;
class PlaylistSet;

// What "After Playback" does once an item ends.
enum class AfterPlayback { DoNothing, Close, Hibernate, Shutdown, LogOff, Lock };

// The 100 ms clock that runs while something plays: it reads the position,
// keeps the time text and seek fraction, loops A-B, ticks for the time
// played (PlayedTime), and at the end of an item decides what follows: an
// after-playback action, the history line, "Stop after current", the sleep
// timer, or the next track.
// An item that breaks off while playing is stopped as one that failed to
// start, the sequence standing on it.
class PlaybackClock : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 100;

    // What the clock asks of the rest of the player at the end of an item.
    struct Hooks {
        std::function<bool()> nextTrack;       // the natural advance
        std::function<void()> stopPlayback;    // Stop
        // The sleep timer: armed for "On playlist finished"; asked to stop after this item.
        std::function<bool()> timerWaitsForPlaylistEnd;
        std::function<bool()> timerStopsAfterItem;
        std::function<void()> clearTimerStopRequest;
        std::function<void()> playlistFinished;
        std::function<void()> trackAdvanced;   // the tracks-played count
        std::function<QString()> historyFile;  // where history lines go
        // What plays, as the history names it; nothing for a file that is no track of ours.
        std::function<std::optional<NowPlayingTrack>()> playingTrack;
        // Plays the playing playlist's playing entry again (after an interruption).
        std::function<bool()> replayPlayingEntry;
    };

    struct Reading {
        qint64 position = 0; // whole seconds, relative to a cue track's start
        qint64 length = 0;   // whole seconds
        QString text;        // "mm:ss" of elapsed or remaining time
        double fraction = 0; // how far into the item, 0..1, for the seek bars
    };

    PlaybackClock(Player &player, PlaylistSet &playlists, Options &options, Hooks hooks, QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    bool showsRemaining() const { return m_remaining; }
    void setShowsRemaining(bool on) { m_remaining = on; }
    // While the user drags the seek thumb, the display and the time counter hold still.
    void setDragging(bool on) { m_dragging = on; }
    // Seconds of each item played in "Demo Mode"; 0 plays whole items.
    void setIntroSeconds(int seconds)
    {
        m_intro = seconds;
        emit upcomingChanged();
    }
    void setAfterPlayback(AfterPlayback action)
    {
        m_after = action;
        emit upcomingChanged();
    }
    AfterPlayback afterPlayback() const { return m_after; }
    void setStopAfterCurrent(bool on)
    {
        m_stopAfterCurrent = on;
        emit upcomingChanged();
    }
    bool stopAfterCurrent() const { return m_stopAfterCurrent; }
    // A-B repeat in whole seconds of the item; `active` false ends the loop.
    void setLoop(qint64 a, qint64 b, bool active)
    {
        m_loopA = a, m_loopB = b, m_loopActive = active;
        emit upcomingChanged();
    }

    // A file from the folder pane took over from the playing entry, which was
    // at `position` (ms). With "Resume playback" the entry plays again from
    // there once that file ends; any entry that starts forgets it.
    void setInterruption(qint64 position)
    {
        m_interrupted = true;
        m_interruptedAt = position;
        emit upcomingChanged();
    }
    void clearInterruption()
    {
        if (std::exchange(m_interrupted, false))
            emit upcomingChanged();
    }
    bool isInterrupted() const { return m_interrupted; }

    // Whether the end of the playing item goes on to the sequence's next
    // track: no after-playback action, "Stop after current", sleep-timer stop,
    // intro, A-B loop or interruption decides otherwise. Only then may the
    // next track be opened ahead of the end.
    bool advancesAtEnd() const;

    // The position and text now (also between ticks).
    Reading read() const;
    // "mm:ss", minutes without limit: 4503 → "75:03".
    static QString timeText(qint64 seconds);
    // The history line of an entry that ended.
    static QString historyLine(const QString &when, const QString &artist, const QString &album,
                               const QString &title, const QString &duration);

    // One step of the clock (the timer calls it; tests may too).
    void tick();

signals:
    void ticked(const tavlo::PlaybackClock::Reading &reading);
    // The item ended or was skipped: labels and seek bars go back to the start.
    void itemEnded();
    void afterPlaybackRequested(tavlo::AfterPlayback action);
    void stopAfterCurrentChanged(bool on);
    // advancesAtEnd() may say otherwise.
    void upcomingChanged();

private:
    bool itemHasEnded(const Reading &reading);
    // The item broke off while it played.
    void itemFailed();
    void seekTo(qint64 seconds);
    void endOfItem();
    void writeHistory();

    Player &m_player;
    PlaylistSet &m_playlists;
    Options &m_options;
    Hooks m_hooks;
    QTimer m_timer;
    bool m_remaining = false;
    bool m_dragging = false;
    int m_intro = 0;
    AfterPlayback m_after = AfterPlayback::DoNothing;
    bool m_stopAfterCurrent = false;
    qint64 m_loopA = 0, m_loopB = 0;
    bool m_loopActive = false;
    bool m_interrupted = false;
    qint64 m_interruptedAt = 0;
};

} // namespace tavlo
