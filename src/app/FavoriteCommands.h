#pragma once

#include "playlists/Favorites.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace tavlo {

class CommandDispatcher;
class Player;
class PlaylistSelection;
class PlaylistSet;
class UserPrompts;

// Favorites and bookmarks as the player keeps them: it owns both lists (in
// the data folder), loads the favorites at start, and plays what they point
// at. "Add to Favorites" and "Add Bookmark" need no window.
class FavoriteCommands : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandDispatcher &commands;
        PlaylistSet &playlists;
        Player &player;
        PlaylistSelection *&selection;
        UserPrompts *&prompts;
        // Plays a file at once, the way a file of the folder pane plays.
        std::function<bool(const QString &)> playNow;
    };
    // `folder` holds favorites.ini and bookmarks.ini.
    FavoriteCommands(Parts parts, const QString &folder, QObject *parent = nullptr);
    ~FavoriteCommands() override;

    Favorites &favorites() { return m_favorites; }
    Bookmarks &bookmarks() { return m_bookmarks; }

    // One favorite per selected entry of the displayed playlist, named by
    // its title, or by its file name when it has none.
    void addSelectedEntries();
    // The playing file and where it is, in whole seconds; nothing when nothing plays.
    std::optional<Bookmark> here() const;
    // "Add Bookmark": adds `here()` and stores the list, keeping what earlier
    // runs stored; with nothing playing the user is warned and nothing changes.
    bool addBookmark();
    // The warning's text (the language's, once a window supplies it; empty: the built-in one).
    void setNothingPlayingText(std::function<QString()> text) { m_nothingPlaying = std::move(text); }

    bool playFavorite(int row);
    // Opens the bookmark's file, then moves to its time as soon as the engine takes a seek.
    bool playBookmark(int row);

    // Writes the favorites, and the bookmarks when they were read in this run
    // (else there is nothing to write that the file does not already hold).
    bool save(QString *error);

private:
    void seekWhenReady(qint64 ms);
    void retrySeek();

    Parts m_;
    Favorites m_favorites;
    Bookmarks m_bookmarks;
    std::function<QString()> m_nothingPlaying;
    // A bookmark's seek the engine did not take yet.
    QTimer m_seekRetry;
    qint64 m_seekTarget = 0;
    quint64 m_seekRequest = 0;
    int m_seekTries = 0;
};

} // namespace tavlo
