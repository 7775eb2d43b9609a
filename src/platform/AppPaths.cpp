/*
 * Builds the player's folder paths from the XDG environment variables, falling back to the home
 * folder, and finds the executable's folder with or without a running application object.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace tavlo::paths {

QString userDataHome()
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty or relative value falls back to ~/.local/share.
    if (base.isEmpty() || QDir::isRelativePath(base))
        return QDir::homePath() + QLatin1String("/.local/share");
    return base;
}

QString dataFolder()
{
    return userDataHome() + QLatin1String("/TavloMediaPlayer");
}

QString optionsFile()
{
    return dataFolder() + QLatin1String("/options.ini");
}

QString playlistsFolder()
{
    return dataFolder() + QLatin1String("/Playlistsdata");
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists, the executable's resolved path is cut at its last
    // slash, so /usr/bin/tavlo gives /usr/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    // No session folder (a bare root shell, CI): a folder only this user may enter.
    const QString fallback = QStringLiteral("/tmp/tavlo-runtime-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    struct stat st {};
    // lstat does not follow links, so the fallback is used only if it is a real directory owned by
    // this user with no group or other permission bits; otherwise the home folder is returned.
    if (::lstat(QFile::encodeName(fallback).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return fallback;
    return QDir::homePath();
}

} // namespace tavlo::paths
