#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tavlo {

// The 128-byte tag at the end of MP3 files (ID3v1.0 and 1.1).
struct Id3v1Tag {
    QString title, artist, album, year, comment;
    int track = -1;  // ID3v1.1 only; -1 when the tag carries none
    int genre = 255; // the raw byte; 255 means none

    // Empty for 255 and for other bytes outside the known list.
    QString genreName() const;
};

// The tag in the file's last 128 bytes, if they start with "TAG".
std::optional<Id3v1Tag> readId3v1(const QString &path);

// `record` must be exactly 128 bytes starting with "TAG".
std::optional<Id3v1Tag> parseId3v1(QByteArrayView record);

} // namespace tavlo
