/*
 * Reads an APEv2 tag backwards from a given end offset and answers lookups on it. readApeTag
 * checks the 32-byte footer, reads the item area before it and splits it into key, value and
 * flags, stopping at the first item that does not fit. readTrailingApeTag tries the end of the
 * file, then the end before a trailing ID3v1 record. Cover-art items are binary items with a
 * "Cover Art (name)" key whose value is a description, a zero, then the image bytes; the helpers
 * here convert them to and from TagPicture.
 */
#include "metadata/ApeTag.h"

#include "metadata/ByteReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tavlo {

namespace {

// A tag larger than this is taken as damage, not read into memory.
constexpr qint64 kMaxTagBytes = 64 * 1024 * 1024;

} // namespace

const ApeItem *ApeTag::textItem(QByteArrayView key) const
{
    // The first match wins, and binary items are skipped even when their key matches.
    for (const ApeItem &item : items)
        if (item.isText() && QByteArrayView(item.key).compare(key, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

QString ApeTag::text(QByteArrayView key) const
{
    const ApeItem *item = textItem(key);
    if (!item)
        return {};
    // Values are zero-separated; empty ones are dropped and the rest are joined, e.g. "A\0B" gives
    // "A; B".
    QStringList values;
    for (const QByteArray &value : item->value.split('\0'))
        if (!value.isEmpty())
            values.append(QString::fromUtf8(value));
    return values.join(QStringLiteral("; "));
}

namespace {

constexpr QByteArrayView kCoverPrefix = "Cover Art (";

// The names taggers give the picture types, in type order.
constexpr const char *kCoverNames[] = {
    "Other", "Icon", "Other Icon", "Front", "Back", "Leaflet", "Media",
    "Lead Artist", "Artist", "Conductor", "Band", "Composer", "Lyricist",
    "Recording Location", "During Recording", "During Performance", "Movie Scene",
    "Colored Fish", "Illustration", "Band Logo", "Publisher Logo",
};

} // namespace

bool isApeCoverKey(QByteArrayView key)
{
    return key.size() > kCoverPrefix.size() && key.endsWith(')')
        && key.first(kCoverPrefix.size()).compare(kCoverPrefix, Qt::CaseInsensitive) == 0;
}

std::optional<TagPicture> apeCoverPicture(QByteArrayView key, const QByteArray &value)
{
    if (!isApeCoverKey(key))
        return std::nullopt;
    const qsizetype nul = value.indexOf('\0');
    // A value with no zero, or nothing after it, holds no image.
    if (nul < 0 || nul + 1 >= value.size())
        return std::nullopt;
    TagPicture picture;
    picture.data = value.sliced(nul + 1);
    picture.mimeType = pictureMimeType(picture.data);
    picture.description = QString::fromUtf8(value.first(nul));
    picture.type = 0;
    const QByteArrayView name = key.sliced(kCoverPrefix.size()).chopped(1);
    // A name outside the list leaves type 0; e.g. "Cover Art (front)" gives type 3.
    for (quint32 type = 0; type < std::size(kCoverNames); ++type)
        if (name.compare(QByteArrayView(kCoverNames[type]), Qt::CaseInsensitive) == 0)
            picture.type = type;
    return picture;
}

QByteArray apeCoverKey(quint32 type)
{
    // Only types 3 and 4 keep their names; any other type is written as Other and reads back as 0.
    return kCoverPrefix.toByteArray() + (type == 3 ? "Front" : type == 4 ? "Back" : "Other") + ')';
}

QByteArray apeCoverValue(const TagPicture &picture)
{
    QString name = picture.description;
    if (name.isEmpty()) {
        // Without a description the name comes from the image type, e.g. "cover.jpg" when the
        // extension is "jpg".
        const QString extension = pictureExtension(picture.mimeType);
        name = extension.isEmpty() ? QStringLiteral("cover") : QStringLiteral("cover.") + extension;
    }
    return name.toUtf8() + '\0' + picture.data;
}

QList<TagPicture> apePictures(const ApeTag &tag)
{
    QList<TagPicture> pictures;
    for (const ApeItem &item : tag.items)
        if (item.isBinary())
            if (auto picture = apeCoverPicture(item.key, item.value))
                pictures.append(std::move(*picture));
    return pictures;
}

std::optional<ApeTag> readApeTag(ByteReader &reader, qint64 end)
{
    if (end < 32)
        return std::nullopt;
    const QByteArray footer = reader.read(end - 32, 32);
    if (footer.size() < 32 || !footer.startsWith("APETAGEX"))
        return std::nullopt;
    // The items start at end - tagSize and fill tagSize - 32 bytes ahead of the footer.
    const quint32 tagSize = le32(footer, 12); // the items and the footer
    const quint32 itemCount = le32(footer, 16);
    // A tagSize beyond end would reach before the first byte.
    if (tagSize < 32 || tagSize > end || tagSize > kMaxTagBytes)
        return std::nullopt;
    const QByteArray area = reader.read(end - tagSize, tagSize - 32);
    if (area.size() != qsizetype(tagSize - 32))
        return std::nullopt;

    ApeTag tag;
    qsizetype pos = 0;
    // Every item takes at least 10 bytes, so the area bounds the loop as well.
    for (quint32 n = 0; n < itemCount && area.size() - pos >= 10; ++n) {
        const quint32 valueSize = le32(area, pos);
        const quint32 flags = le32(area, pos + 4);
        const qsizetype keyStart = pos + 8;
        const qsizetype keyEnd = area.indexOf('\0', keyStart);
        // A missing terminator (-1) or an empty key ends the parse, and the items read so far are
        // kept.
        if (keyEnd <= keyStart)
            break;
        // The comparison is done in quint64 so a huge size cannot wrap; a value running past the
        // area ends the parse.
        if (valueSize > quint64(area.size() - keyEnd - 1))
            break;
        tag.items.append({area.mid(keyStart, keyEnd - keyStart), area.mid(keyEnd + 1, valueSize), flags});
        pos = keyEnd + 1 + qsizetype(valueSize);
    }
    return tag;
}

std::optional<ApeTag> readTrailingApeTag(ByteReader &reader)
{
    const qint64 size = reader.size();
    if (auto tag = readApeTag(reader, size))
        return tag;
    // When an ID3v1 record ends the file, the APEv2 tag is sought just before it.
    if (size >= 128 && reader.read(size - 128, 3) == "TAG")
        return readApeTag(reader, size - 128);
    return std::nullopt;
}

std::optional<ApeTag> readTrailingApeTag(const QString &path)
{
    // Regular files only: opening a FIFO would block.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ByteReader reader(file);
    return readTrailingApeTag(reader);
}

} // namespace tavlo
