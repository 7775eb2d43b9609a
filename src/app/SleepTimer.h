#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

namespace tavlo {

class PlaylistSet;

// The sleep timer: one action (close the program, shut down, start playing,
// stop playing) performed once a condition holds (a countdown, a time of day,
// the end of the playing playlist, a number of tracks played).
//
// It holds what the timer window shows and edits, runs the 1000 ms tick, and
// announces the action through a signal for the application to perform. The
// playback clock reads whether it waits for the playlist's end and whether it
// asked to stop after the current item, and tells it when a track advanced
// and when the playlist finished.
class SleepTimer : public QObject {
    Q_OBJECT
public:
    // In the order of the window's lists.
    enum class Action { Disabled, CloseProgram, Shutdown, StartPlaying, StopPlaying };
    enum class Trigger { None = -1, TimeElapsed, AtTime, PlaylistFinished, AfterTracks };
    enum class PlaySource { None, Playlist, File };

    static constexpr int TickMs = 1000;
    static constexpr qint64 MaxTrackCount = 100000;

    // Where the timer reads the time: a steady millisecond count for the
    // countdown (suspend does not count), the local wall clock for "At given
    // time". Tests give their own.
    struct Clocks {
        std::function<qint64()> steadyMs;
        std::function<QDateTime()> now;
    };

    // The playlists must outlive the timer.
    explicit SleepTimer(const PlaylistSet &playlists, QObject *parent = nullptr);

    void setClocks(Clocks clocks);
    // "On playlist finished" waits while a video plays.
    void setVideoPlaying(std::function<bool()> query) { m_videoPlaying = std::move(query); }

    // --- The window's controls.
    Action action() const { return m_action; }
    // Disables and unchecks the play choices. "[Disabled]" also stops the
    // timer and clears the trigger; "Start playing" drops the two triggers
    // it cannot use.
    void setAction(Action action);
    bool triggerEnabled() const { return m_action != Action::Disabled; }
    std::vector<Trigger> offeredTriggers() const;
    Trigger trigger() const { return m_trigger; }
    // "At given time" fills the time with the time of day now. A trigger
    // not offered is taken as None.
    void setTrigger(Trigger trigger);

    // Hours 0..23, minutes and seconds 0..59 (clamped).
    void setTime(int hours, int minutes, int seconds);
    int hours() const { return m_hours; }
    int minutes() const { return m_minutes; }
    int seconds() const { return m_seconds; }
    // 1..MaxTrackCount (clamped).
    void setTrackCount(qint64 count);
    qint64 trackCount() const { return m_trackCount; }

    bool playChoicesEnabled() const { return m_action == Action::StartPlaying; }
    PlaySource playSource() const { return m_playSource; }
    void setPlaySource(PlaySource source);
    QString playFile() const { return m_playFile; }
    void setPlayFile(const QString &path);
    // The tab captions of all playlists.
    QStringList playlistCaptions() const;
    // Choosing a playlist forgets the chosen entry.
    void choosePlaylist(int playlist);
    int chosenPlaylist() const { return m_chosenPlaylist; }
    // The chosen playlist's entries by title, or by file name without one.
    QStringList entryCaptions() const;
    // Remembers the entry's path, so later edits of the playlist do not change what plays.
    void chooseEntry(int entry);
    int chosenEntry() const { return m_chosenEntry; }
    QString chosenEntryPath() const { return m_entryPath; }

    bool canApply() const { return m_applyEnabled; }
    bool canStop() const { return m_armed; }

    // Arms the timer with the controls as they are now. False (and nothing
    // changes) while the action is "[Disabled]", without a trigger, or for a
    // countdown of 00:00:00.
    bool apply();
    // The "Stop" button: back to "[Disabled]".
    void stop();
    // One step of the timer (its QTimer calls it; tests may too).
    void tick();

    bool isArmed() const { return m_armed; }
    Action armedAction() const { return m_armedAction; }
    Trigger armedTrigger() const { return m_armedTrigger; }
    qint64 tracksPlayed() const { return m_tracksPlayed; }
    bool playlistFinishedMark() const { return m_playlistFinished; }

    // --- The playback clock's side.
    // Armed for "On playlist finished": the clock reports the end of the playlist.
    bool waitsForPlaylistEnd() const { return m_armed && m_armedTrigger == Trigger::PlaylistFinished; }
    // "Start playing" asks for the item playing now to stop at its end.
    bool stopsAfterItem() const { return m_stopAfterItem; }
    void clearStopRequest() { m_stopAfterItem = false; }

public slots:
    // An item ended; only a natural advance to the next track counts.
    void trackEnded(bool naturalAdvance);
    void playlistFinished();

signals:
    // The action, trigger, play choices or button states changed.
    void controlsChanged();
    // The three time fields changed (the countdown shows what remains).
    void timeChanged();
    void armedChanged(bool armed);

    // What the fired timer asks the application to do.
    void closeRequested();
    void shutdownRequested();
    void playRequested(const QString &path);
    void stopRequested();

private:
    void disarm();
    void fire();
    bool playlistIdle() const;
    void showRemaining(qint64 seconds);

    const PlaylistSet &m_playlists;
    Clocks m_clocks;
    std::function<bool()> m_videoPlaying;
    QTimer m_ticker;

    Action m_action = Action::Disabled;
    Trigger m_trigger = Trigger::None;
    int m_hours = 0, m_minutes = 0, m_seconds = 0;
    qint64 m_trackCount = 1;
    PlaySource m_playSource = PlaySource::None;
    QString m_playFile;
    int m_chosenPlaylist = -1;
    int m_chosenEntry = -1;
    QString m_entryPath;
    bool m_applyEnabled = true;

    bool m_armed = false;
    Action m_armedAction = Action::Disabled;
    Trigger m_armedTrigger = Trigger::None;
    qint64 m_armedCount = 1;
    qint64 m_countdownSeconds = 0;
    qint64 m_startedMs = 0;
    QDateTime m_deadline;
    bool m_stopAfterItem = false;
    bool m_playlistFinished = false;
    qint64 m_tracksPlayed = 0;
};

} // namespace tavlo
