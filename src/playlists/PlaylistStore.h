#pragma once

#include "Playlist.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tavlo {

class PlaylistSet;

struct StoredSet {
    std::vector<Playlist> playlists;
    int selected = 0;
};

// Keeps the playlists across restarts: one native file per non-empty playlist
// in the playlists folder, and the index `_indextvl` listing them in tab order
// followed by the selected tab.
class PlaylistStore {
public:
    explicit PlaylistStore(QString folder);

    const QString &folder() const { return m_folder; }
    QString indexPath() const;

    // Restores what the last save wrote; creates the folder when it is missing.
    StoredSet load() const;

    // Writes every file to a temporary copy first; only when all of them are
    // complete are they renamed into place, the index last, and then files of
    // playlists that no longer exist are removed. A failure before the renames
    // leaves the previous set untouched. With `autosave` off nothing is kept.
    bool save(const PlaylistSet &set, bool autosave, QString *error = nullptr) const;

    // Tab captions map to file names without loss: "%" and "/" are escaped,
    // and a caption already used by an earlier tab gets a "%~N" suffix.
    static QString fileNameFor(const QString &caption, QSet<QString> &used);
    static QString captionFor(const QString &fileName);

    // The native playlist file: twelve lines per entry, nothing else.
    static std::optional<Playlist> readPlaylistFile(const QString &path);
    static bool writePlaylistFile(const QString &path, const Playlist &playlist, QString *error = nullptr);

private:
    QString m_folder;
};

} // namespace tavlo
