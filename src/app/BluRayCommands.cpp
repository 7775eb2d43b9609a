/*
 * Registers handlers for two dispatcher commands that ask the user for a Blu-ray folder or file
 * and hand the path to play. play finds or adds an entry for that path in the current playlist and
 * starts it through the playEntry callback. prompts is a reference to a pointer, so each call uses
 * whatever prompts object the pointer holds at that moment.
 */
#include "BluRayCommands.h"

#include "app/CommandDispatcher.h"
#include "app/UserPrompts.h"
#include "playlists/PlaylistSet.h"

#include <QDir>
#include <QFileInfo>

namespace tavlo {

namespace {

// A linear scan with an exact, case-sensitive comparison of the Path field; -1 for an out-of-range
// playlist or when no row matches.
int rowOf(const PlaylistSet &set, int playlist, const QString &path)
{
    if (playlist < 0 || playlist >= set.count())
        return -1;
    const Playlist &p = set.at(playlist);
    for (int row = 0; row < p.entryCount(); ++row)
        if (p.field(row, Field::Path) == path)
            return row;
    return -1;
}

} // namespace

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
    // Only subfolders are listed, and the name is compared case-insensitively, so "bdmv" or "Bdmv"
    // match too; the first such folder that holds an index.bdmv file wins.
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
    // A cancelled dialog gives an empty folder, which indexIn turns into an empty index, so
    // nothing plays.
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
    // An empty title keeps whatever title TrackInfo::forFile gave the entry.
    return play(QFileInfo(file).absoluteFilePath(), {});
}

bool BluRayCommands::play(const QString &path, const QString &title)
{
    PlaylistSet &set = m_.playlists;
    if (set.count() == 0)
        set.createPlaylist();
    const int playlist = set.current();
    // Refused before the row search, because a loading playlist's rows are not yet complete.
    if (set.isLoading(playlist)) {
        m_.prompts->refuse(QStringLiteral("The playlist is still loading; try again in a moment."));
        return false;
    }
    int entry = rowOf(set, playlist, path);
    // Recorded before adding, so that only an entry this call created is removed again on failure.
    const bool added = entry < 0;
    if (added) {
        TrackInfo info = TrackInfo::forFile(path);
        if (!title.isEmpty())
            info.title = title;
        entry = set.addEntry(info);
    }
    // A negative row from addEntry means no entry could be added, and nothing is played.
    if (entry < 0)
        return false;
    if (m_.playEntry(playlist, entry))
        return true;
    // The list may have changed while the disc was opening: the entry is looked for again.
    if (added) {
        const int row = rowOf(set, playlist, path);
        // The entry is removed only if it is still in the list.
        if (row >= 0)
            set.takeRows(playlist, {row});
    }
    return false;
}

} // namespace tavlo
