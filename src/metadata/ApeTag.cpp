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
    QStringList values;
    for (const QByteArray &value : item->value.split('\0'))
        if (!value.isEmpty())
            values.append(QString::fromUtf8(value));
    return values.join(QStringLiteral("; "));
}

std::optional<ApeTag> readApeTag(ByteReader &reader, qint64 end)
{
    if (end < 32)
        return std::nullopt;
    const QByteArray footer = reader.read(end - 32, 32);
    if (footer.size() < 32 || !footer.startsWith("APETAGEX"))
        return std::nullopt;
    const quint32 tagSize = le32(footer, 12); // the items and the footer
    const quint32 itemCount = le32(footer, 16);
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
        if (keyEnd <= keyStart)
            break;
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
