#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tavlo {

class CommandDispatcher;
class PlaylistSet;
class UserPrompts;

// "Open BD": a Blu-ray folder, or a file the user picks, plays as an entry of
// the displayed playlist, so that it can be played again from there.
class BluRayCommands : public QObject {
public:
    struct Parts {
        CommandDispatcher &commands;
        PlaylistSet &playlists;
        UserPrompts *&prompts;
        // Plays an entry of a playlist; false when it could not start.
        std::function<bool(int playlist, int entry)> playEntry;
    };
    explicit BluRayCommands(Parts parts, QObject *parent = nullptr);

    // The BDMV/index.bdmv of a Blu-ray folder ("BDMV" in any case); empty
    // when the folder has none.
    static QString indexIn(const QString &folder);

    // "From Folder": a folder the user picks plays by its index.bdmv; a folder
    // without one, or none picked, does nothing. True once it has started.
    bool fromFolder();
    // "Open File": the file the user picks plays. True once it has started.
    bool openFile();

    // Plays `path` as an entry of the displayed playlist (made first when there
    // is none) titled `title`; an entry that has it already plays rather than
    // a second one, and one added here goes again when it could not play.
    bool play(const QString &path, const QString &title);

private:
    Parts m_;
};

} // namespace tavlo
