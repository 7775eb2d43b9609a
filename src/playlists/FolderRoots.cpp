/*
 * Builds the folder pane's top-level roots: the home folder, the user's standard folders, the
 * mounted volumes worth browsing, and last "/". currentRootPlaces() gathers the inputs from the
 * environment, QStandardPaths and /proc/self/mountinfo, parsed by parseMountTable() with labels
 * from /dev/disk/by-label. folderRoots() works only on the RootPlaces it is given: it skips paths
 * already taken, drops system file systems and mount points, and sorts each volume into network,
 * removable or plain drive.
 */
#include "FolderRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QDirIterator>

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
    // The "/" keeps longer sibling names out: "/media2" is not under "/media".
    return path == folder || path.startsWith(folder + u'/');
}

// Mount points the system keeps for itself: containers' overlay roots live
// under /var/lib, snaps under /snap, the boot partitions under /boot.
bool isSystemMountPoint(const QString &path)
{
    // folderRoots() adds "/" by itself as the last root.
    if (path == QLatin1String("/"))
        return true;
    // Under /run only /run/media counts as a place to browse.
    if (isUnder(path, QStringLiteral("/run")))
        return !isUnder(path, QStringLiteral("/run/media"));
    static const QStringList system{"/boot", "/efi", "/proc", "/sys", "/dev", "/snap", "/var/lib", "/var/snap"};
    return std::any_of(system.begin(), system.end(), [&](const QString &folder) { return isUnder(path, folder); });
}

QString lastName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // fileName() of "/" is empty, so the path itself is the name.
    return name.isEmpty() ? path : name;
}

// sysfs keeps `removable` on the whole disk; a partition's folder sits inside it.
bool isRemovableBlockDevice(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolves a link to the real node, such as /dev/sda1, whose name "sda1" names its folder
    // under /sys/class/block.
    const QString node = QFileInfo(device).canonicalFilePath();
    if (node.isEmpty())
        return false;
    const QString folder = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(node).fileName())
                               .canonicalFilePath();
    if (folder.isEmpty())
        return false;
    // A partition's folder holds no flag, so its parent, the whole disk's folder, is tried next;
    // the first flag file that opens decides.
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
    // cleanPath makes "/home/u/" and "/home/u" one key in `taken`, so a standard folder equal to
    // home is not listed twice.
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
    // Reserving "/" before the volumes skips the root mount there; it is added once at the end.
    taken.insert(QStringLiteral("/"));
    for (const VolumeInfo &volume : places.volumes) {
        const QString path = QDir::cleanPath(volume.rootPath);
        if (!volume.ready || path.isEmpty() || taken.contains(path) || isSystemFileSystem(volume.fsType)
            || isSystemMountPoint(path))
            continue;
        FolderNodeKind kind = FolderNodeKind::Drive;
        // Network wins over removable: an NFS share mounted under /media is Network.
        if (isNetworkFileSystem(volume.fsType))
            kind = FolderNodeKind::Network;
        else if (volume.removableDevice || isUnder(path, QStringLiteral("/media"))
                 || isUnder(path, QStringLiteral("/run/media")))
            kind = FolderNodeKind::Removable;
        // Without a label the mount point's last name is shown: "/media/u/DISK" shows "DISK".
        roots.append({path, volume.displayName.isEmpty() ? lastName(path) : volume.displayName, kind});
        taken.insert(path);
    }
    roots.append({QStringLiteral("/"), QStringLiteral("/"), FolderNodeKind::Drive});
    return roots;
}

namespace {

// The mount table writes a space, tab, newline or backslash as \ooo (octal);
// udev's label links write such bytes as \xhh (hex).
QString unescaped(const QByteArray &field, bool hex)
{
    // Octal escapes are "\" plus three digits ("\040" is a space); hex ones are "\x" plus two
    // ("\x20").
    const int digits = hex ? 2 : 3;
    const int lead = hex ? 2 : 1; // "\x" or "\"
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + lead + digits <= field.size() && (!hex || field[i + 1] == 'x')) {
            bool ok = false;
            const int code = field.mid(i + lead, digits).toInt(&ok, hex ? 16 : 8);
            // Rejects octal values above a byte, such as "\777" (511); that backslash is then
            // copied as it is.
            if (ok && code < 256) {
                out.append(char(code));
                // Skips the rest of the escape; the loop's ++i steps past its last digit.
                i += lead + digits - 1;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoding the whole byte string at once keeps a multi-byte name that was split into escapes
    // whole.
    return QFile::decodeName(out);
}

// Device node -> label, from the links udev keeps.
QHash<QString, QString> deviceLabels()
{
    QHash<QString, QString> labels;
    QDirIterator links(QStringLiteral("/dev/disk/by-label"), QDir::Files | QDir::System);
    while (links.hasNext()) {
        links.next();
        // The resolved device node keys the label, the same form parseMountTable() looks up.
        const QString node = links.fileInfo().canonicalFilePath();
        if (!node.isEmpty())
            labels.insert(node, unescaped(QFile::encodeName(links.fileName()), true));
    }
    return labels;
}

} // namespace

QList<VolumeInfo> parseMountTable(const QByteArray &table, const QHash<QString, QString> &labels)
{
    QList<VolumeInfo> out;
    for (const QByteArray &line : table.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // The optional fields vary in number, so the lone "-" locates type and source; six fixed
        // fields precede it, hence index 6 or later. Short lines, the empty one after the last
        // newline included, are skipped.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        VolumeInfo volume;
        // fields[4] is the mount point; fields[3] is the root inside the file system.
        volume.rootPath = unescaped(fields[4], false);
        volume.fsType = fields[dash + 1];
        volume.device = unescaped(fields[dash + 2], false);
        if (volume.device.startsWith(QLatin1String("/dev/"))) {
            const QString node = QFileInfo(volume.device).canonicalFilePath();
            // Labels are keyed by resolved node; a device that cannot be resolved is looked up as
            // written.
            volume.displayName = labels.value(node.isEmpty() ? volume.device : node);
        }
        out.append(volume);
    }
    return out;
}

QList<VolumeInfo> mountedVolumes()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QList<VolumeInfo> out = parseMountTable(table.readAll(), deviceLabels());
    for (VolumeInfo &volume : out)
        volume.removableDevice = isRemovableBlockDevice(volume.device);
    return out;
}

RootPlaces currentRootPlaces()
{
    RootPlaces places;
    places.home = QDir::homePath();
    // The password database is asked only when $USER is unset or empty.
    places.userName = qEnvironmentVariable("USER");
    if (places.userName.isEmpty()) {
        if (const passwd *user = ::getpwuid(::getuid()))
            places.userName = QString::fromLocal8Bit(user->pw_name);
    }
    for (auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                          QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                          QStandardPaths::MoviesLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Missing folders and one equal to home after cleanPath are left out.
        if (!folder.isEmpty() && QFileInfo(folder).isDir()
            && QDir::cleanPath(folder) != QDir::cleanPath(places.home))
            places.userFolders.append(folder);
    }
    places.volumes = mountedVolumes();
    return places;
}

} // namespace tavlo
