#pragma once

#include <QSet>
#include <QString>

#include <memory>

namespace tavlo {

class FolderScanner;
class Options;
class PlaylistSet;
struct ScanRequest;

// The one way files reach a playlist: each file becomes an entry of the
// displayed playlist with what its format tells; a playlist file adds the
// files it lists; a cue sheet adds its tracks; a folder is scanned.
class FileAdder {
public:
    FileAdder(PlaylistSet &set, const Options &options);
    ~FileAdder();

    // Adds one file (or the files a playlist file lists) to the displayed
    // playlist. Returns the number of entries added.
    int addFile(const QString &path);
    // Scans the folder in the background with every supported file,
    // subfolders included, into the displayed playlist.
    void addFolder(const QString &folder);
    void scan(const ScanRequest &request);

    FolderScanner &scanner() { return *m_scanner; }

private:
    int add(const QString &path, QSet<QString> &expanding, int depth);
    int addListed(const QStringList &paths, bool onlyExisting, QSet<QString> &expanding, int depth);
    int addCueSheet(const QString &path);

    PlaylistSet &m_set;
    const Options &m_options;
    std::unique_ptr<FolderScanner> m_scanner;
};

} // namespace tavlo
