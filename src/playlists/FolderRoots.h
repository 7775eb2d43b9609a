#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavlo {

// What a node of the folder tree is, so a view can pick its icon.
enum class FolderNodeKind { Folder, Audio, Video, Home, Removable, Network, Drive };

// One mounted file system, as the system reports it.
struct VolumeInfo {
    QString rootPath;
    QString device;
    QByteArray fsType;
    QString displayName;
    bool ready = true;
    // The block device says it can be taken out (sysfs `removable`).
    bool removableDevice = false;
};

// A top-level node of the tree.
struct FolderRoot {
    QString path;
    QString text;
    FolderNodeKind kind = FolderNodeKind::Folder;
    friend bool operator==(const FolderRoot &, const FolderRoot &) = default;
};

// Where the roots come from.
struct RootPlaces {
    QString home;
    QString userName;
    // The user's folders (desktop, documents, downloads, music, videos), in order.
    QStringList userFolders;
    QList<VolumeInfo> volumes;
};

// Home, the user's folders that are not home itself, the volumes a user
// would browse, then "/".
QList<FolderRoot> folderRoots(const RootPlaces &places);

// Whether a file system type is reached over the network.
bool isNetworkFileSystem(const QByteArray &fsType);

// The volumes a mount table (/proc/self/mountinfo's text) names, with their
// labels from `labels` (device node -> label). Nothing is asked of the file
// systems themselves: a stalled network share cannot hold this up.
QList<VolumeInfo> parseMountTable(const QByteArray &table, const QHash<QString, QString> &labels = {});

// The mounted volumes now, and the places of this user and machine.
QList<VolumeInfo> mountedVolumes();
RootPlaces currentRootPlaces();

} // namespace tavlo
