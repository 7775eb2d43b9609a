/*
 * Carries out Load, Open and Save once a file is chosen, using the playlists, file adder, command
 * dispatcher and prompts reached through Services. New tabs come from performing NewPlaylist, and
 * the playlist count before and after tells whether one was made.
 */
#include "app/PlaylistFileCommands.h"

#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "metadata/FileAdder.h"
#include "playlists/PlaylistFiles.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QFileInfo>

namespace tavlo {

bool savePlaylistFile(Services &services, const QString &file, PlaylistFileFormat format)
{
    PlaylistSet &set = services.playlists();
    if (set.current() < 0)
        return false;
    QString error;
    if (savePlaylistAs(set.at(set.current()), file, format, &error))
        return true;
    // The reason from savePlaylistAs is shown to the user together with the file name.
    services.prompts().error(QStringLiteral("The playlist could not be saved to %1: %2").arg(file, error));
    return false;
}

void openFilesInNewPlaylist(Services &services, const QStringList &files)
{
    if (files.isEmpty())
        return;
    PlaylistSet &set = services.playlists();
    const int before = set.count();
    services.commands().perform(Command::NewPlaylist);
    if (set.count() == before)
        return; // the name was not given
    // Playback starts only if addFiles reports at least one file added.
    if (services.adder().addFiles(files) > 0)
        services.commands().perform(Command::Play);
}

void loadPlaylistFile(Services &services, const QString &file, PlaylistReading reading)
{
    PlaylistSet &set = services.playlists();
    if (!QFileInfo(file).isFile()) {
        services.prompts().error(QStringLiteral("The playlist %1 cannot be read.").arg(file));
        return;
    }
    if (reading == PlaylistReading::Cue) {
        // A cue sheet goes into the displayed playlist. A playlist is created first when none is
        // shown.
        if (set.current() < 0)
            set.createPlaylist();
        services.adder().addFile(file);
        return;
    }
    QStringList paths;
    if (reading == PlaylistReading::Tvl) {
        // Only files still there; their tags are read again.
        for (const QString &path : readNativePlaylistPaths(file))
            if (QFileInfo(path).isFile())
                paths << path;
    } else {
        paths = reading == PlaylistReading::M3u ? readM3u(file) : readPls(file);
    }
    // An empty M3U or PLS opens nothing, but an empty native list still opens an empty tab.
    if (paths.isEmpty() && reading != PlaylistReading::Tvl)
        return;
    const int before = set.count();
    services.commands().perform(Command::NewPlaylist);
    if (set.count() == before)
        return; // the name was not given
    services.adder().addFiles(paths);
    // A native list never starts playback here, whatever the option says.
    if (reading != PlaylistReading::Tvl && services.options().flag(opt::Playlist_AutoLpb))
        services.commands().perform(Command::Play);
}

} // namespace tavlo
