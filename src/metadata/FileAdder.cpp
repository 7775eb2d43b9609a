#include "FileAdder.h"

#include "MediaKinds.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace tavlo {

namespace {
constexpr int kMaxDepth = 64;
}

FileAdder::FileAdder(PlaylistSet &set, const Options &options) : m_set(set), m_options(options) {}

bool FileAdder::addFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const Playlist *current = m_set.currentPlaylist();
    if (!current)
        return false;
    const QString absolute = info.absoluteFilePath();
    if (m_options.flag(opt::Playlist_DotAD) && current->containsPath(absolute))
        return false;
    return m_set.addEntry(TrackInfo::forFile(absolute)) >= 0;
}

int FileAdder::addFolder(const QString &folder)
{
    QSet<QString> visited;
    return walk(folder, 0, visited);
}

int FileAdder::walk(const QString &folder, int depth, QSet<QString> &visited)
{
    // Symlinked folders may loop back on themselves.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || depth > kMaxDepth || visited.contains(real))
        return 0;
    visited.insert(real);
    int added = 0;
    const QDir dir(folder);
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        added += walk(sub.filePath(), depth + 1, visited);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
        if (isMediaExtension(extensionText(file.fileName())) && addFile(file.filePath()))
            ++added;
    return added;
}

} // namespace tavlo
