#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

namespace tavlo {

class CommandDispatcher;
class Options;
class PlayQueue;
class PlaylistSelection;
class PlaylistSet;
class UserPrompts;
enum class EditResult;

// Moves each file to the desktop's trash; a file already gone counts as
// moved. Returns the indices into `paths` of the files that went, and says
// in `failures` why the others did not.
QList<int> trashFiles(const QStringList &paths, QStringList *failures);

// The Playlist menu's and the tab menu's commands that need no window: they
// act on the playlist set and on the displayed playlist's selection. Windows
// replace a handler where they do more (asking a name, editing in place,
// moving the tab a tab menu was opened on).
class PlaylistCommands : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandDispatcher &commands;
        Options &options;
        PlaylistSet &playlists;
        PlayQueue &queue;
        PlaylistSelection *&selection;
        UserPrompts *&prompts;
    };
    explicit PlaylistCommands(Parts parts, QObject *parent = nullptr);

    // Tells the user why an edit was refused, if it was.
    void refuse(EditResult result);
    // "Delete Selected": asks first when told to, moves the files to the
    // trash when told to, and stops playback when told to.
    void deleteSelected();
    // Delete Selected's last step: the entries at `rows` go (the selection
    // is cleared), and playback stops when told to.
    void removeEntries(int playlist, const QList<int> &rows);

    // The user turned to `playlist` on the tab strip (already displayed).
    // With "Start playback when pressing a tab" it plays as the Play command
    // would, once its entries are in.
    void tabChosen(int playlist);

private:
    Parts m_;
};

} // namespace tavlo
