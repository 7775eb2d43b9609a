#include "FolderRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace tavlo {

namespace {

// Kernel and helper file systems nobody browses for media.
bool isSystemFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> types{
        "proc",       "sysfs",      "tmpfs",     "devtmpfs",     "devpts",      "cgroup",   "cgroup2",
        "squashfs",   "securityfs", "pstore",    "efivarfs",     "bpf",         "debugfs",  "tracefs",
        "configfs",   "fusectl",    "hugetlbfs", "mqueue",       "autofs",      "binfmt_misc",
        "rpc_pipefs", "nsfs",       "ramfs",     "selinuxfs",    "nfsd",        "devfs",    "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "fuse.xdg-document-portal"};
    return types.contains(type);
}

bool isUnder(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// Mount points the system keeps for itself: containers' overlay roots live
// under /var/lib, snaps under /snap, the boot partitions under /boot.
bool isSystemMountPoint(const QString &path)
{
    if (path == QLatin1String("/"))
        return true;
    if (isUnder(path, QStringLiteral("/run")))
        return !isUnder(path, QStringLiteral("/run/media"));
    static const QStringList system{"/boot", "/efi", "/proc", "/sys", "/dev", "/snap", "/var/lib", "/var/snap"};
    return std::any_of(system.begin(), system.end(), [&](const QString &folder) { return isUnder(path, folder); });
}

QString lastName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// sysfs keeps `removable` on the whole disk; a partition's folder sits inside it.
bool isRemovableBlockDevice(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString node = QFileInfo(device).canonicalFilePath();
    if (node.isEmpty())
        return false;
    const QString folder = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(node).fileName())
                               .canonicalFilePath();
    if (folder.isEmpty())
        return false;
    for (const QString &dir : {folder, QFileInfo(folder).path()}) {
        QFile flag(dir + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

bool isNetworkFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> types{"nfs",   "nfs4",       "cifs",      "smb3",           "smbfs",
                                        "sshfs", "fuse.sshfs", "davfs",     "fuse.davfs2",    "9p",
                                        "afs",   "ceph",       "glusterfs", "fuse.glusterfs", "fuse.rclone",
                                        "lustre", "ncpfs",     "coda",      "fuse.s3fs"};
    return types.contains(type);
}

QList<FolderRoot> folderRoots(const RootPlaces &places)
{
    QList<FolderRoot> roots;
    QSet<QString> taken;
    const QString home = QDir::cleanPath(places.home);
    if (!home.isEmpty()) {
        roots.append({home, places.userName.isEmpty() ? QStringLiteral("Home") : places.userName,
                      FolderNodeKind::Home});
        taken.insert(home);
    }
    for (const QString &folder : places.userFolders) {
        const QString path = QDir::cleanPath(folder);
        if (path.isEmpty() || taken.contains(path))
            continue;
        roots.append({path, lastName(path), FolderNodeKind::Folder});
        taken.insert(path);
    }
    taken.insert(QStringLiteral("/"));
    for (const VolumeInfo &volume : places.volumes) {
        const QString path = QDir::cleanPath(volume.rootPath);
        if (!volume.ready || path.isEmpty() || taken.contains(path) || isSystemFileSystem(volume.fsType)
            || isSystemMountPoint(path))
            continue;
        FolderNodeKind kind = FolderNodeKind::Drive;
        if (isNetworkFileSystem(volume.fsType))
            kind = FolderNodeKind::Network;
        else if (volume.removableDevice || isUnder(path, QStringLiteral("/media"))
                 || isUnder(path, QStringLiteral("/run/media")))
            kind = FolderNodeKind::Removable;
        roots.append({path, volume.displayName.isEmpty() ? lastName(path) : volume.displayName, kind});
        taken.insert(path);
    }
    roots.append({QStringLiteral("/"), QStringLiteral("/"), FolderNodeKind::Drive});
    return roots;
}

QList<VolumeInfo> mountedVolumes()
{
    QList<VolumeInfo> out;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        VolumeInfo volume;
        volume.rootPath = storage.rootPath();
        volume.device = QFile::decodeName(storage.device());
        volume.fsType = storage.fileSystemType();
        volume.displayName = storage.displayName();
        volume.ready = storage.isValid() && storage.isReady();
        volume.removableDevice = isRemovableBlockDevice(volume.device);
        out.append(volume);
    }
    return out;
}

RootPlaces currentRootPlaces()
{
    RootPlaces places;
    places.home = QDir::homePath();
    places.userName = qEnvironmentVariable("USER");
    if (places.userName.isEmpty()) {
        if (const passwd *user = ::getpwuid(::getuid()))
            places.userName = QString::fromLocal8Bit(user->pw_name);
    }
    for (auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                          QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                          QStandardPaths::MoviesLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()
            && QDir::cleanPath(folder) != QDir::cleanPath(places.home))
            places.userFolders.append(folder);
    }
    places.volumes = mountedVolumes();
    return places;
}

} // namespace tavlo
