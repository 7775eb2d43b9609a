#pragma once

#include <QString>
#include <QtGlobal>

class QByteArray;
class QIODevice;

namespace tavlo {

struct AsfTags {
    bool opened = false; // an ASF header object was found
    QString title, author, albumTitle, trackNumber, year, genre;
    qint64 durationSeconds = 0; // play duration less preroll, truncated
};

// Reads the tags and the duration from the header of an ASF file (.wma, .wmv, .asf).
// Attributes are looked up by their ASF names: Title and Author from the
// content description, WM/AlbumTitle, WM/TrackNumber (else WM/Track + 1), WM/Year and
// WM/Genre from the extended content description, then the metadata objects of the
// header extension (stream 0). Numbers are given as decimal text.
AsfTags readAsf(const QString &path);
// `device` must be open for reading and seekable.
AsfTags readAsf(QIODevice &device);
AsfTags readAsfBytes(const QByteArray &bytes);

} // namespace tavlo
