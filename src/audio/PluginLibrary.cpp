/*
 * Keeps a dlopen handle open for as long as any shared owner holds it, and looks symbols up in
 * that one library. It also turns a plug-in folder name into a path under the program folder, and
 * lists that folder's "*.so" files or sub-folders as absolute paths in one fixed order.
 */
#include "PluginLibrary.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dlfcn.h>

namespace tavlo {

PluginLibrary::PluginLibrary(void *handle, QString path)
    : m_handle(handle)
    , m_path(std::move(path))
{
}

std::shared_ptr<PluginLibrary> PluginLibrary::open(const QString &path, QString *error)
{
    // A name without a slash would make dlopen search the library path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    void *handle = dlopen(QFile::encodeName(absolute).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it; the shared_ptr is built from a
    // plain new instead.
    return std::shared_ptr<PluginLibrary>(new PluginLibrary(handle, absolute));
}

PluginLibrary::~PluginLibrary()
{
    // Runs when the last shared owner lets go. Any pointer taken from symbol() may stop being
    // valid after this.
    dlclose(m_handle);
}

void *PluginLibrary::symbol(const char *name) const
{
    return dlsym(m_handle, name);
}

QString PluginLibrary::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QString pluginFolderPath(const QString &folder)
{
    if (QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    return QDir::cleanPath(paths::programFolder() + u'/' + folder);
}

namespace {

QStringList sortedEntries(const QString &folder, QDir::Filters filters, const QStringList &nameFilters)
{
    QDir dir(pluginFolderPath(folder));
    // A missing folder gives an empty list, not an error.
    if (!dir.exists())
        return {};
    dir.setFilter(filters);
    dir.setNameFilters(nameFilters);
    // QDir is told not to sort, because the order comes from the case-sensitive compare below and
    // so does not depend on QDir's sort flags.
    dir.setSorting(QDir::Unsorted);
    QStringList names = dir.entryList();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths << dir.absoluteFilePath(name);
    return paths;
}

} // namespace

QStringList pluginLibraryFiles(const QString &folder)
{
    // QDir::CaseSensitive makes the "*.so" filter match only a lowercase suffix.
    return sortedEntries(folder, QDir::Files | QDir::CaseSensitive, {QStringLiteral("*.so")});
}

QStringList pluginBundleFolders(const QString &folder)
{
    // An empty name filter lets every sub-folder through; NoDotAndDotDot drops "." and "..".
    return sortedEntries(folder, QDir::Dirs | QDir::NoDotAndDotDot, {});
}

} // namespace tavlo
