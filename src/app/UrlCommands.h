#pragma once

#include "playlists/PlaylistEntry.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavlo {

class CommandDispatcher;
class PlaylistSet;
class UserPrompts;

// The entry an address becomes: it has no tags to read, so its last part is
// its title, or the whole address where that part is empty ("http://h/live/").
TrackInfo addressEntry(const QString &address);

// Network streams: an address the user types plays as an entry of the
// displayed playlist, and "Open URL" starts the companion radio program.
class UrlCommands : public QObject {
public:
    // The companion program's file name, looked for beside the player's own.
    static constexpr char kRadioProgram[] = "tavradio";

    struct Parts {
        CommandDispatcher &commands;
        PlaylistSet &playlists;
        UserPrompts *&prompts;
        // Plays an entry of a playlist; false when it could not start.
        std::function<bool(int playlist, int entry)> playEntry;
    };
    // `programFolder` is where the radio program is looked for.
    UrlCommands(Parts parts, QString programFolder, QObject *parent = nullptr);

    // Plays the trimmed `text` (an address, or a path) as an entry of the
    // displayed playlist, made first when there is none; an entry that has
    // it already plays rather than a second one. True once it has started.
    // An entry added here goes again when the address could not be played,
    // so that a mistyped address leaves nothing behind. Nothing happens for
    // an empty text.
    bool playAddress(const QString &text);

    // "Open URL": the radio program with "-start", on its own. A missing
    // program, or one that cannot be started, is told in one sentence.
    bool startRadio();

private:
    Parts m_;
    QString m_programFolder;
};

} // namespace tavlo
