#include "Drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tavlo {

namespace {

// The block major of SCSI CD-ROM drives; every optical drive (SATA, USB, IDE
// through libata) shows up under it as /dev/srN.
constexpr unsigned kOpticalMajor = 11;

// Mount points in mountinfo escape space, tab, newline and backslash as \ooo.
QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            const bool octal = std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return c >= '0' && c <= '7'; });
            if (octal && digits[0] <= '3') {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

bool isOpticalMount(const QByteArray &deviceNumber, const QByteArray &source)
{
    bool ok = false;
    const unsigned major = deviceNumber.left(deviceNumber.indexOf(':')).toUInt(&ok);
    if (ok && major == kOpticalMajor)
        return true;
    return source.startsWith("/dev/sr");
}

} // namespace

bool isOpticalMountPoint(const QString &path, const QByteArray &mountInfo)
{
    if (path.isEmpty())
        return false;
    const QByteArray target = QFile::encodeName(QDir::cleanPath(path));
    bool optical = false;
    // A later line for the same mount point is a mount stacked on top: it wins.
    for (const QByteArray &line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        // id parent major:minor root mount-point options [optional...] - type source options
        if (separator < 6 || separator + 2 >= fields.size())
            continue;
        if (unescapeMountField(fields[4]) != target)
            continue;
        const bool wholeFileSystem = fields[3] == "/";
        optical = wholeFileSystem && isOpticalMount(fields[2], fields[separator + 2]);
    }
    return optical;
}

bool isOpticalDriveRoot(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0)
        return false;
    if (S_ISBLK(st.st_mode))
        return major(st.st_rdev) == kOpticalMajor;
    if (!S_ISDIR(st.st_mode))
        return false;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    return isOpticalMountPoint(real, table.readAll());
}

} // namespace tavlo
