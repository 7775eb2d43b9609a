#pragma once

#include "playlists/PlaylistEntry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavlo {

// One audio track of a disc's table of contents. Sectors are CD frames of
// 1/75 s (2352 bytes of 16-bit stereo at 44.1 kHz).
struct DiscTrack {
    int number = 0;
    qint32 startSector = 0; // from the first sector of the disc's program area
    qint32 sectors = 0;
    QString title;     // CD-Text, empty when the disc has none
    QString performer; // CD-Text
    qint64 seconds() const { return sectors / 75; }
};

// What a drive's disc, or a CD image, holds for playing: its audio tracks
// (data tracks are left out) and the disc's own CD-Text.
struct DiscToc {
    QString device; // the drive's device node or the image's cue sheet, absolute
    QString title;
    QString performer;
    std::vector<DiscTrack> tracks;
};

// Reads the table of contents of the disc in `device` (a drive's device node)
// or of a BIN/CUE image (the .cue sheet). Nothing when it cannot be opened or
// holds no audio track.
std::optional<DiscToc> readDiscToc(const QString &device);

// The optical drives of the machine, by device node.
QStringList opticalDrives();

// Whether the cue sheet at `path` describes a CD image: its FILE is BINARY
// and it has an AUDIO track. Such a sheet is a disc, not a cut of an audio file.
bool isCdImageSheet(const QString &path);

// Where a disc track lives, as an entry's Path keeps it: "cdda://N#DEVICE",
// N the track number and DEVICE the absolute device node or cue sheet. The
// device comes last so that it can hold any character, '#' included.
struct CdAddress {
    int track = 0;
    QString device;
};
QString cdAddressText(const CdAddress &address);
// Nothing when `text` is no such address (a number of 1..99 and a device).
std::optional<CdAddress> parseCdAddress(const QString &text);
bool isCdAddress(const QString &text);

// The playlist entries of a disc's tracks: "Track NN" or the CD-Text title,
// the CD-Text performer and album where there are some, the length from the
// table, and the track's address as Path.
std::vector<TrackInfo> discEntries(const DiscToc &toc);
// The entry of the one track an address names; nothing when its disc cannot
// be read or has no such audio track.
std::optional<TrackInfo> discTrackEntry(const QString &address);

} // namespace tavlo
