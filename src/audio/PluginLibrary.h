#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tavlo {

// A shared library opened with dlopen (RTLD_NOW | RTLD_LOCAL): unresolved
// symbols fail the load rather than a later call, and one plug-in's symbols
// never satisfy another's. Closed when the last owner lets go.
class PluginLibrary {
public:
    // Null when the file cannot be loaded; `error` then holds dlerror()'s text.
    static std::shared_ptr<PluginLibrary> open(const QString &path, QString *error = nullptr);
    ~PluginLibrary();

    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    void *symbol(const char *name) const;
    void *handle() const { return m_handle; }
    const QString &path() const { return m_path; }
    QString fileName() const;

private:
    PluginLibrary(void *handle, QString path);
    void *m_handle;
    QString m_path;
};

// Plug-in folders named relative are taken inside the program folder, never
// the working folder: a file dropped next to a document must not be loaded.
QString pluginFolderPath(const QString &folder);

// The absolute paths of the `*.so` files in `folder`, sorted by file name
// (code point order, so the load order is the same on every machine).
QStringList pluginLibraryFiles(const QString &folder);

// The sub-folders of `folder`, sorted the same way.
QStringList pluginBundleFolders(const QString &folder);

} // namespace tavlo
