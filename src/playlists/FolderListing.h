#pragma once

#include "FolderNodes.h"
#include "FolderRoots.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace tavlo {

// One entry of a folder as the file system gives it.
struct FolderEntry {
    QString name;
    bool folder = false;
};

struct FolderContents {
    bool ok = false;
    QList<FolderEntry> entries;
};

// Reads one folder; runs on a worker thread, so it must not touch the model.
using FolderLister = std::function<FolderContents(const QString &folder)>;

// The entries of a folder on disk; symbolic links count as what they point to.
FolderContents listFolderOnDisk(const QString &folder);

// The bare lower-case extensions of a list written as "*.mp3; *.flac".
QSet<QString> extensionSet(const QString &list);

// What decides which entries a folder shows.
struct ChildRules {
    FolderFilter filter;
    QSet<QString> audio;
    QSet<QString> video;
};

struct FolderChild {
    QString name;
    FolderNodeKind kind = FolderNodeKind::Folder;
    friend bool operator==(const FolderChild &, const FolderChild &) = default;
};

// The children a folder shows: the sub-folders the filter lets through, then
// the audio and video files, each part in natural name order. Hidden entries
// and other files are left out.
QList<FolderChild> folderChildren(const QString &folder, const QList<FolderEntry> &entries, const ChildRules &rules);

// `child` inside `folder`.
QString childPath(const QString &folder, const QString &child);

} // namespace tavlo
