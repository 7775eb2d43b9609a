#include "app/PlaybackClock.h"

#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace tavlo {

PlaybackClock::PlaybackClock(Player &player, PlaylistSet &playlists, Options &options, Hooks hooks, QObject *parent)
    : QObject(parent), m_player(player), m_playlists(playlists), m_options(options), m_hooks(std::move(hooks))
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackClock::tick);
    connect(&m_player, &Player::failed, this, &PlaybackClock::itemFailed);
    // The end is taken up as soon as the engine tells it (at the boundary of
    // a gapless change), not on the next tick; queued, since what follows an
    // end may end the engine that told it.
    connect(
        &m_player, &Player::reachedEnd, this,
        [this] {
            if (isRunning())
                tick();
        },
        Qt::QueuedConnection);
}

void PlaybackClock::start()
{
    m_timer.start();
}

void PlaybackClock::stop()
{
    m_timer.stop();
}

QString PlaybackClock::timeText(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString PlaybackClock::historyLine(const QString &when, const QString &artist, const QString &album,
                                   const QString &title, const QString &duration)
{
    return QStringLiteral("[%1] %2 - [%3] - %4 [%5]").arg(when, artist, album, title, duration);
}

PlaybackClock::Reading PlaybackClock::read() const
{
    Reading r;
    const qint64 position = m_player.position();
    const qint64 length = m_player.length();
    r.position = position / 1000;
    r.length = length / 1000;
    const qint64 shown = m_remaining ? r.length - r.position : r.position;
    r.text = timeText(shown);
    r.fraction = length > 0 ? qBound(0.0, double(position) / double(length), 1.0) : 0.0;
    return r;
}

void PlaybackClock::seekTo(qint64 seconds)
{
    m_player.seek(seconds * 1000);
}

bool PlaybackClock::itemHasEnded(const Reading &reading)
{
    if (!m_player.isActive())
        return false;
    if (m_player.takeEnded())
        return true;
    // A cue track whose successor the engine joins ends exactly where that one starts.
    return m_player.isCueTrack() && !m_player.joinsNext() && reading.length > 0 && reading.position >= reading.length;
}

bool PlaybackClock::advancesAtEnd() const
{
    if (m_after != AfterPlayback::DoNothing || m_stopAfterCurrent || m_intro > 0 || m_loopActive || m_interrupted)
        return false;
    const int p = m_playlists.playingPlaylist();
    if (p < 0 || p >= m_playlists.count())
        return false;
    if (m_hooks.timerWaitsForPlaylistEnd && m_hooks.timerWaitsForPlaylistEnd()
        && m_playlists.at(p).playingIndex == m_playlists.entryCount(p) - 1)
        return false;
    if (m_hooks.timerStopsAfterItem && m_hooks.timerStopsAfterItem())
        return false;
    return !m_options.flag(opt::Playback_C);
}

void PlaybackClock::itemFailed()
{
    // As with an item that fails to start: it stops, and the sequence stands
    // on it so that Next moves past it.
    const int p = m_playlists.playingPlaylist();
    const int entry = p >= 0 && p < m_playlists.count() ? m_playlists.at(p).playingIndex : -1;
    stop();
    if (m_hooks.stopPlayback)
        m_hooks.stopPlayback();
    if (entry >= 0)
        m_playlists.setPlaying(p, entry);
}

void PlaybackClock::tick()
{
    if (!m_player.isActive()) {
        stop();
        return;
    }
    const Reading reading = read();
    if (!m_dragging) {
        // Once B is reached the loop goes back to A (also when a tick missed B's exact second).
        if (m_loopActive && m_loopA < reading.length && reading.position >= m_loopB && m_loopB > m_loopA)
            seekTo(m_loopA);
        emit ticked(reading);
    }
    if (itemHasEnded(reading)) {
        endOfItem();
        return;
    }
    if (m_intro > 0 && reading.position > m_intro) {
        // An intro skip is not a played track: no history line.
        emit itemEnded();
        stop();
        if (m_hooks.nextTrack)
            m_hooks.nextTrack();
    }
}

void PlaybackClock::endOfItem()
{
    emit itemEnded();
    if (m_after == AfterPlayback::Hibernate) {
        // The machine sleeps and wakes with the player as it was: the end goes
        // on as any other, and the next end must not hibernate again.
        m_after = AfterPlayback::DoNothing;
        emit afterPlaybackRequested(AfterPlayback::Hibernate);
    } else if (m_after != AfterPlayback::DoNothing) {
        const AfterPlayback action = m_after;
        if (action == AfterPlayback::Lock && m_hooks.stopPlayback)
            m_hooks.stopPlayback();
        stop();
        emit afterPlaybackRequested(action);
        return;
    }
    // The file that interrupted is no playlist entry: it leaves no history line.
    if (!m_interrupted)
        writeHistory();
    stop();

    const int p = m_playlists.playingPlaylist();
    const bool playlistExists = p >= 0 && p < m_playlists.count();
    if (m_stopAfterCurrent) {
        if (playlistExists)
            m_playlists.setPlayingIndex(p, -1);
        m_stopAfterCurrent = false;
        emit stopAfterCurrentChanged(false);
        emit upcomingChanged();
        if (m_hooks.stopPlayback)
            m_hooks.stopPlayback();
        return;
    }
    if (playlistExists && m_hooks.timerWaitsForPlaylistEnd && m_hooks.timerWaitsForPlaylistEnd() &&
        m_playlists.at(p).playingIndex == m_playlists.entryCount(p) - 1) {
        m_playlists.setPlayingIndex(p, -1);
        if (m_hooks.stopPlayback)
            m_hooks.stopPlayback();
        if (m_hooks.playlistFinished)
            m_hooks.playlistFinished();
        return;
    }
    if (!playlistExists) {
        if (m_hooks.stopPlayback)
            m_hooks.stopPlayback();
        return;
    }
    const bool timerStops = m_hooks.timerStopsAfterItem && m_hooks.timerStopsAfterItem();
    if (m_options.flag(opt::Playback_C) || timerStops) {
        m_playlists.setPlayingIndex(p, -1);
        if (timerStops && m_hooks.clearTimerStopRequest)
            m_hooks.clearTimerStopRequest();
        if (m_hooks.stopPlayback)
            m_hooks.stopPlayback();
        return;
    }
    if (m_interrupted && m_options.flag(opt::Playback_ExpRP) && m_playlists.entryCount(p) > 0 &&
        m_playlists.at(p).playingIndex >= 0 && m_hooks.replayPlayingEntry) {
        m_interrupted = false;
        const qint64 at = m_interruptedAt;
        if (m_hooks.replayPlayingEntry())
            m_player.seek(at);
        return;
    }
    m_interrupted = false;
    if (m_hooks.nextTrack)
        m_hooks.nextTrack();
    if (m_hooks.trackAdvanced)
        m_hooks.trackAdvanced();
}

void PlaybackClock::writeHistory()
{
    if (!m_options.flag(opt::System_pLog) || !m_hooks.historyFile || !m_hooks.playingTrack)
        return;
    const std::optional<NowPlayingTrack> track = m_hooks.playingTrack();
    if (!track)
        return;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const QString when = locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                         locale.toString(now.time(), QLocale::LongFormat);
    const QString line = historyLine(when, track->artist, track->album, track->title, track->duration);
    // One line appended: the history is never read back and rewritten.
    QFile file(m_hooks.historyFile());
    if (file.open(QIODevice::Append | QIODevice::WriteOnly))
        file.write((line + QStringLiteral("\r\n")).toUtf8());
}

} // namespace tavlo
