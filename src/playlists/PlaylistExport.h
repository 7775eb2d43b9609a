#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

class Playlist;

// The files a playlist can be saved as: the native file and the common
// playlist formats, which read back as the same list of files, and two
// exports for people (a web page of the file names, a spreadsheet of every
// field), which do not.
enum class PlaylistFileFormat { Tvl, M3u, M3u8, Pls, Html, Csv };

// The lines of each format. An entry whose path holds a line break cannot
// stand in a line-based list and is left out of M3U and PLS.
QStringList m3uLines(const Playlist &playlist);
QStringList plsLines(const Playlist &playlist);
// File names escaped, the page declares its encoding.
QStringList htmlLines(const Playlist &playlist);
// Cells quoted where a separator, a quote or a line break would split them,
// and a formula's leading sign neutralised, so a spreadsheet shows the text.
QStringList csvLines(const Playlist &playlist);
QString csvCell(const QString &text);

// Writes the file whole or not at all.
bool savePlaylistAs(const Playlist &playlist, const QString &path, PlaylistFileFormat format,
                    QString *error = nullptr);

} // namespace tavlo
