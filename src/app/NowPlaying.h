#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace tavlo {

class Options;
class PlaylistSet;

// The fields of the playing entry that the now-playing texts are made of,
// as the playlist holds them ("-" stays "-"), and the caption of its playlist.
struct NowPlayingTrack {
    QString title, artist, album, year, duration, genre, bitrate, fileName, ext;
    QString playlist;

    // From the twelve stored fields of an entry; missing fields stay empty.
    static NowPlayingTrack fromFields(const QStringList &fields, const QString &playlistCaption = {});
    // The playing entry of the playing playlist, when there is a valid one.
    static std::optional<NowPlayingTrack> playing(const PlaylistSet &set);
};

// Replaces the tokens E% F% G% Y% T% D% A% a% of `format` by the track's
// extension, file name, genre, year, title, duration, album and artist. The
// format is scanned once: field texts are never taken as tokens themselves.
QString expandFormat(const QString &format, const NowPlayingTrack &track);

// The options the announcement honours.
struct NowPlayingSettings {
    QString infoBarFormat = QStringLiteral("a% :: T% :: A%");
    QString trayFormat = QStringLiteral("a% - T%");
    bool statusLine = false;       // "Display currently playing track in statusbar"
    bool infoBar = false;          // "Show info bar"
    bool notInFullscreen = false;  // "Don't show in fullscreen mode"
    bool fullscreenTopBar = false; // "Fullscreen topbar"
    bool balloon = false;          // "Show Balloon hint"

    static NowPlayingSettings read(const Options &options);
};

// What one announcement puts where. Texts are plain text.
struct Announcement {
    // The info bar's label; also what the fullscreen top bar copies.
    QString infoBarText;
    // The now-playing text the status line shows (with a blank on each side).
    QString nowPlaying;
    // Restart the info bar with infoBarText (and hide the fullscreen top
    // bar's text panel, which the info bar replaces).
    bool showInfoBar = false;
    QString compactCaption;
    QString trayHint;
    bool showBalloon = false;
    QString balloonTitle;
    QString balloonText;
};

// The texts for an item that has just started. `fullscreenShowing`: the
// fullscreen video window is on screen.
Announcement announce(const NowPlayingTrack &track, const NowPlayingSettings &settings, bool fullscreenShowing);

// The status line's text: the now-playing text with a blank on each side,
// rotated left one character every step while it is wider than the line.
class StatusLineScroller : public QObject {
    Q_OBJECT
public:
    static constexpr int StepMs = 250;

    explicit StatusLineScroller(QObject *parent = nullptr);

    void setNowPlaying(const QString &text);
    QString nowPlaying() const { return m_nowPlaying; }
    QString shown() const { return m_shown; }

    // Whether a text fits the line; the view measures. Without one, all fits.
    void setFits(std::function<bool(const QString &)> fits) { m_fits = std::move(fits); }
    // "Scroll the statusbar titles ...": runs the step timer while on.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    bool isRunning() const { return m_timer.isActive(); }
    // The volume buttons hold the scrolling while they are pressed.
    void pause();
    void resume();

    // One timer step.
    void step();

    // The first character moved to the end (a surrogate pair moves whole).
    static QString rotated(const QString &text);

signals:
    void textChanged(const QString &shown);

private:
    void show(const QString &text);

    QString m_nowPlaying;
    QString m_shown = QStringLiteral("  ");
    std::function<bool(const QString &)> m_fits;
    QTimer m_timer;
    bool m_enabled = false;
};

} // namespace tavlo
