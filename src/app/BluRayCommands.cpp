#include "BluRayCommands.h"

#include "app/CommandDispatcher.h"
#include "app/DisplayedEntry.h"
#include "app/UserPrompts.h"
#include "playlists/PlaylistSet.h"

#include <QDir>
#include <QFileInfo>

namespace tavlo {

BluRayCommands::BluRayCommands(Parts parts, QObject *parent) : QObject(parent), m_(std::move(parts))
{
    m_.commands.setHandler(Command::BluRayFromFolder, [this] { fromFolder(); });
    m_.commands.setHandler(Command::BluRayOpenFile, [this] { openFile(); });
}

QString BluRayCommands::indexIn(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QDir root(folder);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.compare(QLatin1String("BDMV"), Qt::CaseInsensitive) != 0)
            continue;
        const QFileInfo index(root.filePath(name + QStringLiteral("/index.bdmv")));
        if (index.isFile())
            return index.absoluteFilePath();
    }
    return {};
}

bool BluRayCommands::fromFolder()
{
    const QString folder = m_.prompts->chooseFolder(QStringLiteral("Open BD from Folder"));
    const QString index = indexIn(folder);
    if (index.isEmpty())
        return false;
    // The disc is known by its folder's name, not by its index file's.
    return play(index, QDir(folder).dirName());
}

bool BluRayCommands::openFile()
{
    const QString file = m_.prompts->chooseFile(QStringLiteral("Open BD File"),
                                                QStringLiteral("Blu-ray (*.bdmv *.m2ts *.mts);;All Files (*)"));
    if (file.isEmpty())
        return false;
    return play(QFileInfo(file).absoluteFilePath(), {});
}

bool BluRayCommands::play(const QString &path, const QString &title)
{
    TrackInfo info = TrackInfo::forFile(path);
    if (!title.isEmpty())
        info.title = title;
    return playAsDisplayedEntry(m_.playlists, *m_.prompts, info, m_.playEntry);
}

} // namespace tavlo
