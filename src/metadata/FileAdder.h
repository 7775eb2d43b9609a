#pragma once

#include <QSet>
#include <QString>

namespace tavlo {

class Options;
class PlaylistSet;

// Turns files and folders into entries of the displayed playlist.
// For now an entry carries what the file name tells (title = name, "-" tags,
// no duration); the tag readers fill in the rest.
class FileAdder {
public:
    FileAdder(PlaylistSet &set, const Options &options);

    // Adds one existing regular file; false (and nothing added) for anything
    // else, or for a duplicate while "Do not add duplicate files" is on.
    bool addFile(const QString &path);
    // Adds every media file below the folder, in name order, folders first.
    // Returns how many were added.
    int addFolder(const QString &folder);

private:
    int walk(const QString &folder, int depth, QSet<QString> &visited);

    PlaylistSet &m_set;
    const Options &m_options;
};

} // namespace tavlo
