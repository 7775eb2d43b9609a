#pragma once

#include "Playlist.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavlo {

class PlaylistSet;

// Which file a name stood for when it was read or written: a later save can
// tell an untouched file from one that was replaced or removed meanwhile.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1; // -1: no such file
    qint64 modifiedNs = 0;

    static FileStamp of(const QString &path);
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp &) const = default;
};

struct KeptFile {
    QString name;
    FileStamp stamp;
};

// What the index lists, before any playlist file is read: each listed file
// that is there, in tab order, and the selected tab among them.
struct StoredIndex {
    std::vector<KeptFile> files;
    int selected = 0;
    QStringList index; // as read; no lines when there was none
    FileStamp indexStamp;
};

struct StoredSet {
    std::vector<Playlist> playlists;
    int selected = 0;
    // Beside each playlist: the file it came from.
    std::vector<KeptFile> files;
    // The index as it was read; no lines when there was none.
    QStringList index;
    FileStamp indexStamp;
};

// One save: the files to put in place and the index that lists them. Every
// file the index does not list is removed once the index is in place.
struct StoreCommit {
    struct File {
        QString name;
        // Written anew when set; else the folder's file `from` is taken as it
        // is (a renamed or moved playlist), or the file is already in place.
        std::optional<Playlist> content;
        QString from;
    };
    std::vector<File> files;
    QStringList index; // no lines: nothing is kept
    bool writeIndex = true; // false: the folder's index already says this
};

struct CommitOutcome {
    bool ok = false;
    QString error;
    std::vector<FileStamp> stamps; // beside StoreCommit::files
    FileStamp indexStamp;
};

// The index a save of a set writes: the file name of each non-empty playlist
// in tab order, then the selected tab counted among them.
struct IndexPlan {
    QStringList lines;
    std::vector<int> playlists; // the tab of each listed file
};

// Keeps the playlists across restarts: one native file per non-empty playlist
// in the playlists folder, and the index `_indextvl` listing them in tab order
// followed by the selected tab.
//
// A save is all or nothing: the new files and the index are written into a
// private folder, which one rename turns into the pending save; only then are
// they moved into place. A save that stops before that rename leaves the
// previous set as it was; one that stops after it is finished by the next
// load or save.
class PlaylistStore {
public:
    explicit PlaylistStore(QString folder);

    const QString &folder() const { return m_folder; }
    QString indexPath() const;

    // Restores what the last save wrote; creates the folder when it is missing.
    StoredSet load() const;
    // The first half of a load: the folder made whole and the index read;
    // the files it lists are read (with readPlaylistFile) by the caller.
    StoredIndex loadIndex() const;
    QString pathOf(const QString &fileName) const { return m_folder + u'/' + fileName; }

    // Writes every non-empty playlist and the index. With `autosave` off, or
    // nothing to keep, no playlist is kept.
    bool save(const PlaylistSet &set, bool autosave, QString *error = nullptr) const;

    // Puts one save in place. Touches nothing but the folder, so it may run
    // on another thread than the one that built `commit`.
    CommitOutcome commit(const StoreCommit &commit) const;
    // Removes the index and every playlist file.
    bool removeAll(QString *error = nullptr) const;

    static IndexPlan indexFor(const PlaylistSet &set);

    // Tab captions map to file names without loss: "%" and "/" are escaped,
    // and a caption already used by an earlier tab gets a "%~N" suffix.
    static QString fileNameFor(const QString &caption, QSet<QString> &used);
    static QString captionFor(const QString &fileName);

    // The native playlist file: twelve lines per entry, nothing else.
    static std::optional<Playlist> readPlaylistFile(const QString &path);
    static bool writePlaylistFile(const QString &path, const Playlist &playlist, QString *error = nullptr);

private:
    // Moves a pending save into place and removes what its index no longer lists.
    bool finishPending(QString *error) const;
    void removeUnlisted() const;
    QString pendingPath() const;

    QString m_folder;
};

} // namespace tavlo
