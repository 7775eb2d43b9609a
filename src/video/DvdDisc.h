#pragma once

#include <QString>

// What libdvdread tells about a DVD-Video in a drive or a folder, without
// playing it.
namespace tavlo::dvd {

// The folder the navigator reads for `path`: a VIDEO_TS folder's parent, the
// folder of one of its files, or a drive as it is.
QString location(const QString &path);

// The disc's identity (libdvdread's digest of its IFO files) as hex; empty
// when `location` holds no DVD-Video.
QString discId(const QString &location);

// Whether the title video is scrambled: a CSS-protected disc, which cannot be
// read without libdvdcss.
bool isScrambled(const QString &location);

} // namespace tavlo::dvd
