#pragma once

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

// The tag whose footer ends at `end`, or nothing when there is none there.
std::optional<ApeTag> readApeTag(ByteReader &reader, qint64 end);
// The tag at the end of a file, or right before its ID3v1 tag.
std::optional<ApeTag> readTrailingApeTag(ByteReader &reader);
std::optional<ApeTag> readTrailingApeTag(const QString &path);

} // namespace tavlo
