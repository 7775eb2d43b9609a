/*
 * Implements the sleep timer: the window's controls edit one set of fields, and `apply` copies
 * them into separate armed fields. After that, a one-second precise `QTimer` calls `tick`, which
 * checks the armed trigger and calls `fire` once it holds. Further edits to the controls therefore
 * leave an armed timer unchanged. Playback reports finished tracks and playlist ends through
 * `trackEnded` and `playlistFinished`. The fired action goes out as a signal. Time comes from the
 * replaceable `Clocks`: a steady count for countdowns and the wall clock for a time of day.
 */
#include "app/SleepTimer.h"

#include "playlists/PlaylistSet.h"

#include <QTime>

#include <algorithm>
#include <chrono>

namespace tavlo {

namespace {

constexpr qint64 kDayMs = 24 * 3600 * 1000;

qint64 steadyNowMs()
{
    // A steady clock never jumps when the wall clock is set, so the countdown measures real
    // elapsed time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first moment after `now` whose time of day is `secondsOfDay`: a time
// already past today comes round tomorrow.
QDateTime nextOccurrence(const QDateTime &now, int secondsOfDay)
{
    QDateTime next = now;
    next.setTime(QTime::fromMSecsSinceStartOfDay(secondsOfDay * 1000));
    // Equal counts as past, so picking the current second aims at tomorrow rather than firing at
    // once.
    if (next.isValid() && next <= now)
        next = next.addDays(1);
    if (next.isValid())
        return next;
    // That time of day does not exist on that day (the clock jumps over it).
    qint64 ahead = (qint64(secondsOfDay) * 1000 - now.time().msecsSinceStartOfDay()) % kDayMs;
    if (ahead <= 0)
        ahead += kDayMs;
    return now.addMSecs(ahead);
}

} // namespace

SleepTimer::SleepTimer(const PlaylistSet &playlists, QObject *parent)
    : QObject(parent), m_playlists(playlists), m_clocks{&steadyNowMs, [] { return QDateTime::currentDateTime(); }}
{
    // Precise timing keeps the shown countdown from drifting between seconds.
    m_ticker.setInterval(TickMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &SleepTimer::tick);
}

void SleepTimer::setClocks(Clocks clocks)
{
    // Only the clocks given are replaced, so a test may swap one and keep the default other.
    if (clocks.steadyMs)
        m_clocks.steadyMs = std::move(clocks.steadyMs);
    if (clocks.now)
        m_clocks.now = std::move(clocks.now);
}

void SleepTimer::setAction(Action action)
{
    m_action = action;
    // Every action change clears the play source; it is re-chosen after the action is set.
    m_playSource = PlaySource::None;
    m_applyEnabled = true;
    if (action == Action::Disabled) {
        disarm();
        // The user gave up the timer: the item playing now plays on as usual.
        m_stopAfterItem = false;
        m_trigger = Trigger::None;
    } else if (action == Action::StartPlaying
               && (m_trigger == Trigger::PlaylistFinished || m_trigger == Trigger::AfterTracks)) {
        m_trigger = Trigger::None;
    }
    emit controlsChanged();
}

std::vector<SleepTimer::Trigger> SleepTimer::offeredTriggers() const
{
    if (m_action == Action::Disabled)
        return {};
    if (m_action == Action::StartPlaying)
        return {Trigger::TimeElapsed, Trigger::AtTime};
    return {Trigger::TimeElapsed, Trigger::AtTime, Trigger::PlaylistFinished, Trigger::AfterTracks};
}

void SleepTimer::setTrigger(Trigger trigger)
{
    const std::vector<Trigger> offered = offeredTriggers();
    // Membership in the offered list doubles as the check against the current action.
    m_trigger = std::find(offered.begin(), offered.end(), trigger) != offered.end() ? trigger : Trigger::None;
    if (m_trigger == Trigger::AtTime) {
        const QTime now = m_clocks.now().time();
        setTime(now.hour(), now.minute(), now.second());
    }
    emit controlsChanged();
}

void SleepTimer::setTime(int hours, int minutes, int seconds)
{
    hours = std::clamp(hours, 0, 23);
    minutes = std::clamp(minutes, 0, 59);
    seconds = std::clamp(seconds, 0, 59);
    // No signal for an unchanged time, since the countdown sets the same fields on every tick.
    if (hours == m_hours && minutes == m_minutes && seconds == m_seconds)
        return;
    m_hours = hours;
    m_minutes = minutes;
    m_seconds = seconds;
    emit timeChanged();
}

void SleepTimer::setTrackCount(qint64 count)
{
    m_trackCount = std::clamp<qint64>(count, 1, MaxTrackCount);
}

void SleepTimer::setPlaySource(PlaySource source)
{
    // Outside "Start playing" any source is forced back to None.
    m_playSource = playChoicesEnabled() ? source : PlaySource::None;
    emit controlsChanged();
}

void SleepTimer::setPlayFile(const QString &path)
{
    m_playFile = path;
}

QStringList SleepTimer::playlistCaptions() const
{
    QStringList captions;
    for (int i = 0; i < m_playlists.count(); ++i)
        captions << m_playlists.at(i).name;
    return captions;
}

void SleepTimer::choosePlaylist(int playlist)
{
    // Out of range, including with no playlists, gives -1; the entry is forgotten either way.
    m_chosenPlaylist = playlist >= 0 && playlist < m_playlists.count() ? playlist : -1;
    m_chosenEntry = -1;
    m_entryPath.clear();
}

QStringList SleepTimer::entryCaptions() const
{
    QStringList captions;
    if (m_chosenPlaylist < 0 || m_chosenPlaylist >= m_playlists.count())
        return captions;
    const Playlist &playlist = m_playlists.at(m_chosenPlaylist);
    for (int e = 0; e < playlist.entryCount(); ++e) {
        const QString title = playlist.field(e, Field::Title);
        captions << (title.isEmpty() ? playlist.field(e, Field::FileName) : title);
    }
    return captions;
}

void SleepTimer::chooseEntry(int entry)
{
    // The entry is checked against the chosen playlist's current size, so a stale index from
    // before an edit is refused.
    const bool valid = m_chosenPlaylist >= 0 && m_chosenPlaylist < m_playlists.count() && entry >= 0
        && entry < m_playlists.entryCount(m_chosenPlaylist);
    m_chosenEntry = valid ? entry : -1;
    m_entryPath = valid ? m_playlists.field(m_chosenPlaylist, entry, Field::Path) : QString();
}

bool SleepTimer::apply()
{
    if (m_action == Action::Disabled || m_trigger == Trigger::None)
        return false;
    // The three fields as seconds: 01:30:00 gives 5400. For "At given time" the same number is a
    // time of day, so 0 means midnight and is allowed.
    const qint64 target = qint64(m_hours) * 3600 + m_minutes * 60 + m_seconds;
    if (m_trigger == Trigger::TimeElapsed && target == 0)
        return false;

    m_armedAction = m_action;
    m_armedTrigger = m_trigger;
    // "Start playing" asks the playback clock to stop the current item at its end, so the timer's
    // file starts into silence.
    m_stopAfterItem = m_action == Action::StartPlaying;
    switch (m_trigger) {
    case Trigger::TimeElapsed:
        m_countdownSeconds = target;
        break;
    case Trigger::AtTime:
        m_deadline = nextOccurrence(m_clocks.now(), int(target));
        break;
    case Trigger::PlaylistFinished:
        // A playlist that finished before this Apply must not fire it at once.
        m_playlistFinished = false;
        break;
    case Trigger::AfterTracks:
        m_tracksPlayed = 0;
        m_armedCount = m_trackCount;
        break;
    case Trigger::None:
        break;
    }
    // The start stamp is taken for every trigger, though only the countdown reads it.
    m_startedMs = m_clocks.steadyMs();
    m_armed = true;
    m_ticker.start();
    // Apply stays disabled while armed and comes back when the timer fires or the action is
    // changed.
    m_applyEnabled = false;
    emit armedChanged(true);
    emit controlsChanged();
    return true;
}

void SleepTimer::stop()
{
    setAction(Action::Disabled);
}

void SleepTimer::tick()
{
    if (!m_armed)
        return;
    switch (m_armedTrigger) {
    case Trigger::TimeElapsed: {
        // Ticks can come late or be missed while the program is busy, so
        // compare with what the clock says, and fire on passing the target.
        const qint64 elapsedSeconds = (m_clocks.steadyMs() - m_startedMs) / 1000;
        showRemaining(std::max<qint64>(0, m_countdownSeconds - elapsedSeconds));
        if (elapsedSeconds >= m_countdownSeconds)
            fire();
        break;
    }
    case Trigger::AtTime:
        if (m_clocks.now() >= m_deadline)
            fire();
        break;
    case Trigger::PlaylistFinished:
        // A null video query counts as no video playing. The flag alone is not enough: the playing
        // playlist must also have no playing entry.
        if (m_playlistFinished && !(m_videoPlaying && m_videoPlaying()) && playlistIdle())
            fire();
        break;
    case Trigger::AfterTracks:
        if (m_tracksPlayed >= m_armedCount)
            fire();
        break;
    case Trigger::None:
        break;
    }
}

void SleepTimer::trackEnded(bool naturalAdvance)
{
    // Counted even while unarmed; `apply` resets the count, so only tracks after Apply matter.
    if (naturalAdvance)
        ++m_tracksPlayed;
}

void SleepTimer::playlistFinished()
{
    m_playlistFinished = true;
}

void SleepTimer::disarm()
{
    m_ticker.stop();
    if (!m_armed)
        return;
    m_armed = false;
    emit armedChanged(false);
}

void SleepTimer::fire()
{
    // The armed copies are used, not the controls, which the user may have changed since Apply.
    const Action action = m_armedAction;
    const Trigger trigger = m_armedTrigger;
    disarm();
    m_applyEnabled = true;
    emit controlsChanged();

    switch (action) {
    case Action::CloseProgram:
        emit closeRequested();
        break;
    case Action::Shutdown:
        emit shutdownRequested();
        break;
    case Action::StartPlaying: {
        // Only the two time triggers fire a play request; any other combination does nothing.
        if (trigger != Trigger::TimeElapsed && trigger != Trigger::AtTime)
            break;
        const QString path = m_playSource == PlaySource::File       ? m_playFile
                             : m_playSource == PlaySource::Playlist ? m_entryPath
                                                                    : QString();
        // With no source chosen or an empty path nothing is requested, though the timer is still
        // spent.
        if (!path.isEmpty())
            emit playRequested(path);
        break;
    }
    case Action::StopPlaying:
        emit stopRequested();
        break;
    case Action::Disabled:
        break;
    }
}

bool SleepTimer::playlistIdle() const
{
    const int p = m_playlists.playingPlaylist();
    // Idle means no playing playlist, an index outside the set, or a playlist with no playing
    // entry.
    return p < 0 || p >= m_playlists.count() || m_playlists.at(p).playingIndex == -1;
}

void SleepTimer::showRemaining(qint64 seconds)
{
    // 3725 seconds shows as 1, 2 and 5.
    setTime(int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

} // namespace tavlo
