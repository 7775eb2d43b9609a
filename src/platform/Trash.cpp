/*
 * Moves a file into the freedesktop.org trash. It first claims a free name by exclusively creating
 * a .trashinfo file, then renames the file into files/ under that name. A failure after the claim
 * removes the info file again, so no entry is left without its file.
 */
#include "platform/Trash.h"

#include "platform/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavlo {

QString trashFolder()
{
    return paths::userDataHome() + QLatin1String("/Trash");
}

bool moveToTrash(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    // A dangling symlink does not exist by this test but is still trashed; rename moves the link,
    // not its target.
    if (!info.exists() && !info.isSymLink())
        return fail(QStringLiteral("%1 does not exist").arg(path));
    const QString trash = trashFolder();
    const QString files = trash + QLatin1String("/files");
    const QString infos = trash + QLatin1String("/info");
    if (!QDir().mkpath(files) || !QDir().mkpath(infos))
        return fail(QStringLiteral("the trash folder %1 cannot be made").arg(trash));
    // Owner-only access is applied on every call, also to a trash folder that already existed.
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The info file is made first, exclusively: it claims the name, so two
    // players trashing files of the same name never take each other's.
    const QString absolute = info.absoluteFilePath();
    const QString base = info.fileName();
    // Example: "song.mp3" is tried as "song.mp3", then "song.2.mp3", "song.3.mp3" and so on.
    // "a.tar.gz" becomes "a.tar.2.gz", and a name without a suffix gets ".2". Up to 9999 names are
    // tried.
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base
                                    : QStringLiteral("%1.%2").arg(info.completeBaseName()).arg(n)
                                          + (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
        const QString infoPath = infos + u'/' + name + QLatin1String(".trashinfo");
        const QByteArray infoName = QFile::encodeName(infoPath);
        const int fd = ::open(infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(QStringLiteral("the trash cannot be written: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Path keeps its slashes but percent-encodes everything else; the deletion time is local
        // time in ISO form.
        const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate="
                                + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        ::close(fd);
        const QString target = files + u'/' + name;
        if (written && QFileInfo::exists(target)) {
            // A file without its info file: leave it and take the next name.
            QFile::remove(infoPath);
            continue;
        }
        const int moved = written ? std::rename(QFile::encodeName(absolute).constData(),
                                                QFile::encodeName(target).constData())
                                  : -1;
        if (moved != 0) {
            // errno is read only when the info file was written, because otherwise rename was
            // never called. EXDEV is rename's answer when source and target are on different file
            // systems.
            const bool otherDrive = written && errno == EXDEV;
            QFile::remove(infoPath);
            return fail(otherDrive ? QStringLiteral("%1 is on another drive than the trash").arg(absolute)
                                   : QStringLiteral("%1 cannot be moved to the trash").arg(absolute));
        }
        return true;
    }
    return fail(QStringLiteral("the trash holds too many files named %1").arg(base));
}

} // namespace tavlo
