#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tavlo {

class CommandDispatcher;
class PlaylistSelection;
class PlaylistSet;
class UserPrompts;

// Where the lyrics of a song are looked up: the trimmed artist, ":" and the
// trimmed title are appended, each percent-encoded.
inline constexpr char kLyricsBaseAddress[] = "https://duckduckgo.com/?q=lyrics+";

// The lyrics page of a song.
QString lyricsAddress(const QString &artist, const QString &title);
// An image search for an album's cover (no cover-download program exists on
// this desktop, so the browser does the search).
QString coverSearchAddress(const QString &artist, const QString &album);

// "Get Lyrics" and "Get Cover Art" for the displayed playlist's first
// selected entry: the address goes to the desktop's opener (xdg-open), and
// only a web address does; without a selection nothing happens.
class CoverCommands : public QObject {
public:
    // Opens an address; returns what went wrong for the user to read.
    using Opener = std::function<QString(const QString &address)>;
    struct Parts {
        CommandDispatcher &commands;
        PlaylistSet &playlists;
        PlaylistSelection *&selection;
        UserPrompts *&prompts;
    };
    explicit CoverCommands(Parts parts, QObject *parent = nullptr);

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // The desktop's own opener.
    static QString openWithDesktop(const QString &address);

private:
    // Builds the address from the selected entry and opens it.
    void openFor(const std::function<QString(int playlist, int row)> &address);

    Parts m_;
    Opener m_opener = &CoverCommands::openWithDesktop;
};

} // namespace tavlo
