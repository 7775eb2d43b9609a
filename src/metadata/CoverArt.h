#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavlo {

// The picture file that stands for the album a track's folder holds.
//
// First pass: for each extension in order, the first name (sorted, as the
// file system gives no meaningful order) that names a cover: its lower-cased
// name holds "cover" or "front" and not "back". Second pass, when none
// qualifies: the first file of each extension in the same order whose name
// does not hold "back"; a back picture only when there is nothing else.
// Extensions compare caselessly. An empty result means no picture.
QString findCoverFile(const QString &folder);

// The picture stored in a track's own tag (ID3v2, FLAC, WavPack or a trailing
// APE tag), as the encoded image bytes: the front cover, else the first
// picture; empty when it has none.
QByteArray embeddedCoverPicture(const QString &trackFile);

// The extensions searched, in order.
const QStringList &coverExtensions();

} // namespace tavlo
