#pragma once

#include <QByteArray>
#include <QString>

namespace tavlo {

// A picture stored inside a file's tag, whatever the tag format.
struct TagPicture {
    QByteArray data;  // the encoded image, as stored
    QString mimeType; // "image/jpeg", "image/png", ...
    quint32 type = 3; // the ID3v2 / FLAC picture type; 3 is the front cover
    QString description;

    friend bool operator==(const TagPicture &, const TagPicture &) = default;
};

// The MIME type the image's first bytes announce (JPEG, PNG, GIF, BMP, WebP);
// empty when they announce none of these.
QString pictureMimeType(const QByteArray &data);

// "png" for "image/png", "jpg" for JPEG; empty for a type we cannot name.
QString pictureExtension(const QString &mimeType);

} // namespace tavlo
