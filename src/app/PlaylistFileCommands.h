#pragma once

#include "playlists/PlaylistExport.h"

#include <QString>

namespace tavlo {

class Services;

// Load Playlist and Save Playlist once the user has picked a file: what the
// windows' dialogs hand over, with no window of their own.
enum class PlaylistReading { Tvl, M3u, Pls, Cue };

// A list opens in a new tab (and plays with "Start playback on playlist
// open"); a cue sheet's tracks join the playlist on show.
void loadPlaylistFile(Services &services, const QString &file, PlaylistReading reading);
// "Open File(s)": the files go to a new playlist, which then plays.
void openFilesInNewPlaylist(Services &services, const QStringList &files);
// The displayed playlist; a failure is told to the user.
bool savePlaylistFile(Services &services, const QString &file, PlaylistFileFormat format);

} // namespace tavlo
