#pragma once

#include <QByteArray>
#include <QString>

namespace tavlo {

// True when `path` is where an optical disc is mounted (the root of the disc,
// not a folder on it or a bind mount of one), or an optical drive's device
// node itself (/dev/sr0, or a symlink such as /dev/cdrom). An audio CD has no
// file system to mount, so the device node is how such a drive is named.
bool isOpticalDriveRoot(const QString &path);

// The mount point half of the test, against the text of /proc/self/mountinfo.
// `path` is compared after QDir::cleanPath; the caller resolves symlinks.
bool isOpticalMountPoint(const QString &path, const QByteArray &mountInfo);

} // namespace tavlo
