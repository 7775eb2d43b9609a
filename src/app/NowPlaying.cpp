/*
 * Builds the now-playing texts from the playing entry and runs the scrolling status line.
 * playing() reaches the entry through the playing playlist's playingIndex and copies its stored
 * fields. expandFormat substitutes letter-% tokens, and announce picks, from the options, which
 * places receive text. StatusLineScroller stands apart from these: setNowPlaying shows the padded
 * text at once, and each timer step shows it whole or rotates what is shown by one character.
 */
#include "NowPlaying.h"

#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

namespace tavlo {

NowPlayingTrack NowPlayingTrack::fromFields(const QStringList &fields, const QString &playlistCaption)
{
    // QStringList::value gives an empty string past the end, so a short field list leaves members
    // empty instead of failing.
    const auto at = [&](Field f) { return fields.value(index(f)); };
    NowPlayingTrack t;
    t.title = at(Field::Title);
    t.artist = at(Field::Artist);
    t.album = at(Field::Album);
    t.year = at(Field::Year);
    t.duration = at(Field::Duration);
    t.genre = at(Field::Genre);
    t.bitrate = at(Field::Bitrate);
    t.fileName = at(Field::FileName);
    t.ext = at(Field::Ext);
    t.playlist = playlistCaption;
    return t;
}

std::optional<NowPlayingTrack> NowPlayingTrack::playing(const PlaylistSet &set)
{
    const int p = set.playingPlaylist();
    // A negative or out-of-range playlist index or playingIndex means no track.
    if (p < 0 || p >= set.count())
        return std::nullopt;
    const Playlist &list = set.at(p);
    const int entry = list.playingIndex;
    if (entry < 0 || entry >= list.entryCount())
        return std::nullopt;
    return fromFields(list.entryFields(entry), list.name);
}

QString expandFormat(const QString &format, const NowPlayingTrack &track)
{
    struct Token {
        char letter;
        const QString NowPlayingTrack::*field;
    };
    static constexpr Token tokens[] = {
        {'E', &NowPlayingTrack::ext},   {'F', &NowPlayingTrack::fileName}, {'G', &NowPlayingTrack::genre},
        {'Y', &NowPlayingTrack::year},  {'T', &NowPlayingTrack::title},    {'D', &NowPlayingTrack::duration},
        {'A', &NowPlayingTrack::album}, {'a', &NowPlayingTrack::artist},
    };
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    // A token is a letter followed by '%', so i+1 must exist, and a letter in the last position is
    // never a token. For "a% - T%": 'a' hits at 0, copied becomes 2. 'T' hits at 5, appending " -
    // " and the title, and copied becomes 7. The empty tail ends the result.
    while (i + 1 < format.size()) {
        const Token *hit = nullptr;
        // A letter outside the table, such as "x%", stays as written, and the scan moves on by one
        // character.
        if (format.at(i + 1) == u'%') {
            for (const Token &t : tokens)
                if (format.at(i) == QLatin1Char(t.letter)) {
                    hit = &t;
                    break;
                }
        }
        if (!hit) {
            ++i;
            continue;
        }
        // Everything since the last token goes in as one slice, then the field. copied then jumps
        // past both token characters, so field text is never scanned for tokens.
        out += QStringView(format).mid(copied, i - copied);
        out += track.*(hit->field);
        i += 2;
        copied = i;
    }
    out += QStringView(format).mid(copied);
    return out;
}

NowPlayingSettings NowPlayingSettings::read(const Options &options)
{
    NowPlayingSettings s;
    s.infoBarFormat = options.text(opt::InfoBar_Format);
    s.trayFormat = options.text(opt::Tray_Format);
    s.statusLine = options.flag(opt::InfoBar_DisplayPT);
    s.infoBar = options.flag(opt::InfoBar_Show);
    s.notInFullscreen = options.flag(opt::InfoBar_DSFM);
    s.fullscreenTopBar = options.flag(opt::Interface_fsBar);
    s.balloon = options.flag(opt::Tray_ShowBalloon);
    return s;
}

Announcement announce(const NowPlayingTrack &track, const NowPlayingSettings &settings, bool fullscreenShowing)
{
    Announcement a;
    // statusLine alone fills nowPlaying; with it off, nowPlaying stays empty even when the info
    // bar gets text.
    if (settings.statusLine || settings.infoBar || settings.fullscreenTopBar) {
        a.infoBarText = expandFormat(settings.infoBarFormat, track);
        if (settings.statusLine)
            a.nowPlaying = a.infoBarText;
        // With infoBar and notInFullscreen both on, the bar is withheld only while the fullscreen
        // window shows.
        a.showInfoBar = settings.infoBar && !(settings.notInFullscreen && fullscreenShowing);
    }
    a.compactCaption = track.artist + QStringLiteral(" - ") + track.title;
    // Without the balloon, the tray hint is the status-line text, which is empty unless statusLine
    // is on. With the balloon, the tray format is expanded and reused as the balloon's title.
    if (!settings.balloon) {
        a.trayHint = a.nowPlaying;
        return a;
    }
    a.trayHint = expandFormat(settings.trayFormat, track);
    a.balloonTitle = a.trayHint;
    const QString sep = QStringLiteral(" / ");
    // For example, 3:05, 320, mp3 and Rock give "3:05 / 320 / mp3 / Rock"; empty fields keep their
    // separators.
    a.balloonText = track.duration + sep + track.bitrate + sep + track.ext + sep + track.playlist;
    a.showBalloon = true;
    return a;
}

StatusLineScroller::StatusLineScroller(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(StepMs);
    connect(&m_timer, &QTimer::timeout, this, &StatusLineScroller::step);
}

// The whole text shows at once. A later step rotates it only if the fits callback reports it too
// wide.
void StatusLineScroller::setNowPlaying(const QString &text)
{
    m_nowPlaying = text;
    show(u' ' + text + u' ');
}

// Turning scrolling off stops the steps but leaves the last shown text, possibly rotated, until
// setNowPlaying runs.
void StatusLineScroller::setEnabled(bool on)
{
    m_enabled = on;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

void StatusLineScroller::pause()
{
    m_timer.stop();
}

// A resume while scrolling is disabled starts nothing.
void StatusLineScroller::resume()
{
    if (m_enabled)
        m_timer.start();
}

void StatusLineScroller::step()
{
    const QString whole = u' ' + m_nowPlaying + u' ';
    // When the text is too wide, m_shown is rotated rather than the whole text, so steps advance:
    // " ab " becomes "ab  ", then "b  a". Once the text fits again, it shows whole.
    if (!m_fits || m_fits(whole))
        show(whole);
    else
        show(rotated(m_shown));
}

QString StatusLineScroller::rotated(const QString &text)
{
    if (text.size() < 2)
        return text;
    // A surrogate pair moves as one unit, so a character outside the BMP is never split.
    const qsizetype n = text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
    return text.mid(n) + text.left(n);
}

void StatusLineScroller::show(const QString &text)
{
    // This check keeps textChanged from firing on every step while nothing changes.
    if (text == m_shown)
        return;
    m_shown = text;
    emit textChanged(m_shown);
}

} // namespace tavlo
