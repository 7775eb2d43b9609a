#include "metadata/Id3v1Tag.h"

#include "metadata/Id3v1Genres.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace tavlo {

namespace {

constexpr qsizetype kRecordSize = 128;

// A field ends at its first zero byte; writers pad with zeros or with spaces.
QString field(QByteArrayView record, qsizetype offset, qsizetype width)
{
    QByteArrayView raw = record.sliced(offset, width);
    const qsizetype zero = raw.indexOf('\0');
    if (zero >= 0)
        raw = raw.first(zero);
    while (!raw.isEmpty() && raw.back() == ' ')
        raw.chop(1);
    return decodeText(raw.toByteArray());
}

} // namespace

QString Id3v1Tag::genreName() const
{
    return id3v1GenreName(genre);
}

std::optional<Id3v1Tag> parseId3v1(QByteArrayView record)
{
    if (record.size() != kRecordSize || !record.startsWith("TAG"))
        return std::nullopt;
    const auto byteAt = [&](qsizetype i) { return int(static_cast<uchar>(record[i])); };

    Id3v1Tag tag;
    tag.title = field(record, 3, 30);
    tag.artist = field(record, 33, 30);
    tag.album = field(record, 63, 30);
    tag.year = field(record, 93, 4);
    // ID3v1.1 takes the comment's last two bytes for a zero and the track number;
    // a zero track byte means the tag has no track.
    if (byteAt(125) == 0 && byteAt(126) != 0) {
        tag.comment = field(record, 97, 28);
        tag.track = byteAt(126);
    } else {
        tag.comment = field(record, 97, 30);
    }
    tag.genre = byteAt(127);
    return tag;
}

std::optional<Id3v1Tag> readId3v1(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kRecordSize || !file.seek(file.size() - kRecordSize))
        return std::nullopt;
    return parseId3v1(file.read(kRecordSize));
}

} // namespace tavlo
