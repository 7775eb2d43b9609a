#pragma once

#include "platform/FileTransfer.h"
#include "playlists/FolderNodes.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavlo {

class CommandDispatcher;
class FavoriteCommands;
class FileAdder;
class FileClipboard;
class FileManager;
class FilteredFolders;
class FolderTreeView;
class Options;
class PlaylistSet;
class UserPrompts;

// What the folder pane's menu does, on the node the pane last selected:
// playing and adding to playlists, cut, copy and paste, trash, rename, new
// folder, the desktop's file manager, ejecting a disc, and the folder filter.
// It knows the tree only through FolderTreeView, which it asks to list a
// folder again after a change; with no view the files still change.
class FolderPaneCommands : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandDispatcher &commands;
        Options &options;
        PlaylistSet &playlists;
        FileAdder &adder;
        FavoriteCommands &favorites;
        FilteredFolders &filtered;
        UserPrompts *&prompts;
        // Plays a file at once, interrupting the playlist.
        std::function<bool(const QString &)> playNow;
    };
    explicit FolderPaneCommands(Parts parts, QObject *parent = nullptr);
    // A paste still running is waited for.
    ~FolderPaneCommands() override;

    void setView(FolderTreeView *view) { m_view = view; }
    // The node the commands act on; their enabled state follows it.
    void setNode(const FolderNode &node);
    const FolderNode &node() const { return m_node; }

    // The display's clipboard; without one, Copy to clipboard tells the user so.
    void setClipboard(FileClipboard *clipboard) { m_clipboard = clipboard; }
    // Who shows files and their properties (the session bus's file manager by default).
    void setFileManager(std::unique_ptr<FileManager> manager);
    // Starts the program that ejects a disc, given its mount point or device;
    // returns what went wrong. By default gio, else eject.
    void setEjector(std::function<QString(const QString &)> ejector) { m_ejector = std::move(ejector); }

    // Adds the node to playlist `index`, which becomes the displayed one.
    void addToPlaylist(int index);
    // The end of an in-place rename of `path`: renames it unless a file or
    // folder of that name is there already.
    void rename(const QString &path, const QString &newName);

    // Something cut or copied waits for a Paste.
    bool hasClip() const { return !m_clip.path.isEmpty(); }
    bool isPasting() const { return bool(m_paste); }
    // The node lies on an optical disc (its mount point or below).
    static bool onOpticalDisc(const QString &path);

signals:
    // A paste has ended; the folders are refreshed and failures told by now.
    void pasteFinished();
    // Properties of a file: the player's own File Info shows them.
    void filePropertiesRequested(const QString &path);

private:
    struct Paste;

    void play();
    void sendToPlaylist();
    void addToNewPlaylist();
    void addNode();
    void addToFavorites();
    void remember(bool cut);
    void paste();
    void pasteDone();
    void trash();
    void newFolder();
    void copyToClipboard();
    void openInExternalApp();
    void showLocation();
    void showProperties();
    void eject();
    void addToFilterList();
    void updateEnabled();
    void refresh(const QString &folder);
    FileManager &fileManager();

    Parts m_;
    FolderTreeView *m_view = nullptr;
    FolderNode m_node;
    struct Clip {
        QString path;
        bool cut = false;
    } m_clip;
    std::unique_ptr<Paste> m_paste;
    FileClipboard *m_clipboard = nullptr;
    std::unique_ptr<FileManager> m_fileManager;
    std::function<QString(const QString &)> m_ejector;
};

} // namespace tavlo
