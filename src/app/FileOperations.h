#pragma once

#include "platform/FileTransfer.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QThread;

namespace tavlo {

class CommandDispatcher;
class FileClipboard;
class FileManager;
class Options;
class PlaylistCommands;
class PlaylistSelection;
class PlaylistSet;
class UserPrompts;

// The commands that act on the files behind the displayed playlist's
// selected entries: Move to, Copy to, Delete, Copy to clipboard, File
// Location, the two converters and Replace with File. Addresses are no
// files: these commands pass over them.
//
// Moving and copying run on a worker thread, one transfer at a time; a name
// the target folder already holds is never overwritten: that file stays
// where it is and the user is told, together with every failure.
class FileOperations : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandDispatcher &commands;
        Options &options;
        PlaylistSet &playlists;
        PlaylistCommands &playlistCommands;
        PlaylistSelection *&selection;
        UserPrompts *&prompts;
    };
    explicit FileOperations(Parts parts, QObject *parent = nullptr);
    // A transfer still running is cancelled and waited for.
    ~FileOperations() override;

    // The display's clipboard; without one, Copy to clipboard tells the user so.
    void setClipboard(FileClipboard *clipboard) { m_clipboard = clipboard; }
    // Who shows a file in its folder (the session bus's file manager by default).
    void setFileManager(std::unique_ptr<FileManager> manager);

    bool isTransferring() const { return bool(m_transfer); }
    void cancelTransfer();

    // Why the converters' commands are off: neither program is set (they
    // are on while either is).
    static QString noConverterText();

signals:
    void transferStarted(const QString &caption, int files);
    void transferProgress(qint64 doneBytes, qint64 totalBytes);
    // Entries are updated and failures told by the time this comes.
    void transferFinished();

private:
    struct Transfer;

    // The displayed playlist's selected file paths (addresses left out),
    // with their rows; empty without a playlist.
    struct Chosen {
        int playlist = -1;
        QList<int> rows;
        QStringList paths;
    };
    Chosen chosenFiles() const;

    void transfer(TransferKind kind);
    void transferDone();
    void deleteFiles();
    void copyToClipboard();
    void showLocation();
    void convert(bool wholePlaylist);
    void replaceWithFile();
    void updateConverters();

    Parts m_;
    FileClipboard *m_clipboard = nullptr;
    std::unique_ptr<FileManager> m_fileManager;
    std::unique_ptr<Transfer> m_transfer;
};

} // namespace tavlo
