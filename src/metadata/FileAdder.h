#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavlo {

class FolderScanner;
class Options;
class PlaylistSet;
struct ScanRequest;

// The files of one adding that gave no entry, by why.
struct NotAdded {
    QStringList unsupported; // no reader is meant for their type
    QStringList unreadable;  // their reader found nothing it could use
    QStringList missing;     // no such file
    // Files and folders whose names are no valid UTF-8: no text can name them,
    // so nothing can open them. Files whose names hold a line break count
    // with them: a playlist file cannot keep such a name.
    int badFileNames = 0;
    int badFolderNames = 0;
    bool isEmpty() const
    {
        return unsupported.isEmpty() && unreadable.isEmpty() && missing.isEmpty() && badFileNames == 0 &&
               badFolderNames == 0;
    }
};

// What the status line says of them: the name when one file, else a count.
QString notAddedText(const NotAdded &notAdded);

// How every folder scan of this run walks, whoever starts it. Kept for the
// session only: each start of the player begins with these.
struct ScanDefaults {
    bool includeSubfolders = true;
    // Leave out files the displayed playlist already holds.
    bool skipKnownFiles = false;
    bool operator==(const ScanDefaults &) const = default;
};

// The one way files reach a playlist: each file becomes an entry of the
// displayed playlist with what its format tells; a playlist file adds the
// files it lists; a cue sheet adds its tracks; a folder is scanned.
class FileAdder : public QObject {
    Q_OBJECT
public:
    FileAdder(PlaylistSet &set, const Options &options, QObject *parent = nullptr);
    ~FileAdder() override;

    // Adds one file (or the files a playlist file lists) to the displayed
    // playlist. Returns the number of entries added; when that playlist is
    // still loading, 0, and the files follow once it is in.
    int addFile(const QString &path);
    // The same for files handed over together; one notice covers them all.
    int addFiles(const QStringList &paths);
    // Scans the folder in the background with every supported file into the
    // displayed playlist.
    void addFolder(const QString &folder);
    // Every scan takes the scan defaults: subfolders only while they are
    // included, known files left out while either the defaults or the
    // duplicate option say so.
    void scan(const ScanRequest &request);

    ScanDefaults scanDefaults() const { return m_defaults; }
    void setScanDefaults(const ScanDefaults &defaults) { m_defaults = defaults; }

    FolderScanner &scanner() { return *m_scanner; }

signals:
    // Files the user gave that were left out, in words for the status line.
    void notice(const QString &text);

private:
    int addTo(int playlist, const QStringList &paths);
    int add(int playlist, const QString &path, QSet<QString> &expanding, int depth, NotAdded *notAdded);
    int addListed(int playlist, const QStringList &paths, bool onlyExisting, QSet<QString> &expanding, int depth);
    int addCueSheet(int playlist, const QString &path);

    PlaylistSet &m_set;
    const Options &m_options;
    std::unique_ptr<FolderScanner> m_scanner;
    ScanDefaults m_defaults;
};

} // namespace tavlo
