#pragma once

#include "metadata/TagPicture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tavlo {

class ByteReader;

// One item of an APE tag: a key and a value of text, binary data or a link.
struct ApeItem {
    QByteArray key;
    QByteArray value;
    quint32 flags = 0;
    bool isText() const { return ((flags >> 1) & 3) == 0; }
    bool isBinary() const { return ((flags >> 1) & 3) == 1; }
};

// An APE tag (version 1 or 2), as Monkey's Audio, WavPack and loudness taggers
// leave at the end of a file.
struct ApeTag {
    QList<ApeItem> items; // in file order

    // The first text item with that key (keys ignore letter case), or null.
    const ApeItem *textItem(QByteArrayView key) const;
    // That item's values as UTF-8 text, several joined with "; "; empty when missing.
    QString text(QByteArrayView key) const;
};

// Pictures live in binary items named "Cover Art (Front)", "Cover Art (Back)"
// and so on, each holding a file name, a NUL and the image.
bool isApeCoverKey(QByteArrayView key);
// The picture of such an item: the type its key names (0, "other", for a name
// we do not know), the file name as description, the MIME type from the
// image's bytes. Nothing for another key or an item without an image.
std::optional<TagPicture> apeCoverPicture(QByteArrayView key, const QByteArray &value);
// Where a picture is stored: "Front" for type 3, "Back" for 4, "Other" for the rest.
QByteArray apeCoverKey(quint32 type);
// The value stored for it: the description as file name, else "cover" and
// the image's extension.
QByteArray apeCoverValue(const TagPicture &picture);
// Every picture among the tag's binary items, in tag order.
QList<TagPicture> apePictures(const ApeTag &tag);

// The tag whose footer ends at `end`, or nothing when there is none there.
std::optional<ApeTag> readApeTag(ByteReader &reader, qint64 end);
// The tag at the end of a file, or right before its ID3v1 tag.
std::optional<ApeTag> readTrailingApeTag(ByteReader &reader);
std::optional<ApeTag> readTrailingApeTag(const QString &path);

} // namespace tavlo
