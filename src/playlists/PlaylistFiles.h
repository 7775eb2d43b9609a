#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

// Turns a path written in a playlist file into one we can open: absolute
// paths and addresses with a scheme stay as they are, relative ones resolve
// against the playlist's folder. Backslashes of playlists written on Windows
// count as folder separators.
QString resolvePlaylistPath(const QString &playlistPath, const QString &text);
// "http://…", "dvd://…": a network or device address, not a file path. A
// one-letter scheme does not count: "C://" is a drive.
bool isAddress(const QString &text);

// The files an M3U / M3U8 list names, resolved, in order.
QStringList readM3u(const QString &path);
// The files of a PLS list ("[playlist]" first, any letter case; File lines).
QStringList readPls(const QString &path);
// The paths of a native playlist file (every entry's Path field), in order.
QStringList readNativePlaylistPaths(const QString &path);

} // namespace tavlo
