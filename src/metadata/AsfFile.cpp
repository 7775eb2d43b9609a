#include "metadata/AsfFile.h"

#include "metadata/ByteReader.h"

#include <QByteArray>
#include <QFile>

#include <array>
#include <vector>

namespace tavlo {

namespace {

using Guid = std::array<uchar, 16>;

constexpr int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10;
}

// The text form names the first three fields as little-endian numbers.
constexpr Guid guid(const char (&text)[37])
{
    Guid g{};
    std::array<uchar, 16> plain{};
    int n = 0;
    for (int i = 0; i < 36; ++i) {
        if (text[i] == '-')
            continue;
        plain[n / 2] = uchar(plain[n / 2] << 4 | hexDigit(text[i]));
        ++n;
    }
    constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        g[i] = plain[order[i]];
    return g;
}

constexpr Guid kHeader = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
constexpr Guid kFileProperties = guid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
constexpr Guid kContentDescription = guid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
constexpr Guid kExtendedContent = guid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
constexpr Guid kHeaderExtension = guid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
constexpr Guid kMetadata = guid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
constexpr Guid kMetadataLibrary = guid("44231C94-9498-49D1-A141-1D134E457054");

constexpr qint64 kObjectHeader = 24;
// Bodies larger than this are skipped instead of read (a damaged size, or huge pictures).
constexpr qint64 kMaxObjectBytes = 64 * 1024 * 1024;
// Real headers hold a handful of objects; a long run of tiny ones is not worth walking.
constexpr int kMaxObjects = 4096;

enum DataType { Unicode = 0, Bytes = 1, Bool = 2, DWord = 3, QWord = 4, Word = 5 };

bool isGuid(const QByteArray &b, qsizetype at, const Guid &g)
{
    return b.size() - at >= 16 && std::equal(g.begin(), g.end(), reinterpret_cast<const uchar *>(b.constData()) + at);
}

// UTF-16LE up to the first zero character; an odd last byte is dropped.
QString utf16Text(const QByteArray &b, qsizetype at, qsizetype bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        const char16_t unit = char16_t(le16(b, at + i));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QString valueText(const QByteArray &b, qsizetype at, qsizetype bytes, int type)
{
    switch (type) {
    case Unicode:
        return utf16Text(b, at, bytes);
    case Bool:
    case DWord:
    case QWord:
    case Word:
        // Booleans are 32-bit in the extended content description and 16-bit in the
        // metadata objects; the length tells.
        if (bytes == 2)
            return QString::number(le16(b, at));
        if (bytes == 4)
            return QString::number(le32(b, at));
        if (bytes == 8)
            return QString::number(le64(b, at));
        return {};
    default:
        return {}; // byte arrays and GUIDs have no text
    }
}

struct Attribute {
    QString name, value;
};

// Where an attribute came from, in the order a lookup prefers them.
enum Source { ContentDescription, ExtendedContent, Metadata, MetadataLibrary, SourceCount };

struct Collected {
    std::vector<Attribute> bySource[SourceCount];
    qint64 durationSeconds = 0;
};

void parseContentDescription(const QByteArray &body, Collected &out)
{
    if (body.size() < 10)
        return;
    static const char *const names[5] = {"Title", "Author", "Copyright", "Description", "Rating"};
    qsizetype pos = 10;
    for (int i = 0; i < 5; ++i) {
        const qsizetype length = qsizetype(le16(body, 2 * i));
        if (length > body.size() - pos)
            return;
        out.bySource[ContentDescription].push_back({names[i], utf16Text(body, pos, length)});
        pos += length;
    }
}

void parseExtendedContent(const QByteArray &body, Collected &out)
{
    if (body.size() < 2)
        return;
    const int count = int(le16(body, 0));
    qsizetype pos = 2;
    for (int i = 0; i < count; ++i) {
        if (body.size() - pos < 2)
            return;
        const qsizetype nameLength = qsizetype(le16(body, pos));
        pos += 2;
        if (body.size() - pos < nameLength + 4)
            return;
        const QString name = utf16Text(body, pos, nameLength);
        pos += nameLength;
        const int type = int(le16(body, pos));
        const qsizetype valueLength = qsizetype(le16(body, pos + 2));
        pos += 4;
        if (body.size() - pos < valueLength)
            return;
        out.bySource[ExtendedContent].push_back({name, valueText(body, pos, valueLength, type)});
        pos += valueLength;
    }
}

// The metadata object and the metadata library share one record layout; only
// records for the whole file (stream 0) are attributes of the file.
void parseMetadataRecords(const QByteArray &body, std::vector<Attribute> &out)
{
    if (body.size() < 2)
        return;
    const int count = int(le16(body, 0));
    qsizetype pos = 2;
    for (int i = 0; i < count; ++i) {
        if (body.size() - pos < 12)
            return;
        const int stream = int(le16(body, pos + 2));
        const qsizetype nameLength = qsizetype(le16(body, pos + 4));
        const int type = int(le16(body, pos + 6));
        const quint64 dataLength = le32(body, pos + 8);
        pos += 12;
        if (quint64(body.size() - pos) < quint64(nameLength) + dataLength)
            return;
        const QString name = utf16Text(body, pos, nameLength);
        pos += nameLength;
        if (stream == 0)
            out.push_back({name, valueText(body, pos, qsizetype(dataLength), type)});
        pos += qsizetype(dataLength);
    }
}

void parseFileProperties(const QByteArray &body, Collected &out)
{
    // File ID, file size, creation date, packet count, play duration, send duration, preroll.
    if (body.size() < 64)
        return;
    const quint64 play = le64(body, 40);      // 100-ns units
    const quint64 prerollMs = le64(body, 56); // milliseconds
    if (prerollMs > play / 10000)
        return;
    out.durationSeconds = qint64((play - prerollMs * 10000) / 10000000);
}

// Walks the objects in [begin, end) of the file and hands the bodies we want to `visit`.
template<typename Visit>
void walkObjects(ByteReader &reader, qint64 begin, qint64 end, Visit visit)
{
    qint64 pos = begin;
    for (int n = 0; n < kMaxObjects && end - pos >= kObjectHeader; ++n) {
        const QByteArray head = reader.read(pos, kObjectHeader);
        if (head.size() < kObjectHeader)
            return;
        const quint64 size = le64(head, 16);
        if (size < quint64(kObjectHeader) || size > quint64(end - pos))
            return; // a damaged size leaves no way to find the next object
        visit(head, pos, qint64(size));
        pos += qint64(size);
    }
}

QByteArray objectBody(ByteReader &reader, qint64 pos, qint64 size)
{
    if (size - kObjectHeader > kMaxObjectBytes)
        return {};
    return reader.read(pos + kObjectHeader, size - kObjectHeader);
}

void parseHeaderExtension(ByteReader &reader, qint64 pos, qint64 size, Collected &out)
{
    // Reserved GUID, reserved 16-bit field, 32-bit size of the objects that follow.
    constexpr qint64 fixed = kObjectHeader + 22;
    if (size < fixed)
        return;
    const QByteArray fields = reader.read(pos + kObjectHeader, 22);
    if (fields.size() < 22)
        return;
    const qint64 dataSize = qint64(le32(fields, 18));
    const qint64 end = pos + qMin(size, fixed + dataSize);
    walkObjects(reader, pos + fixed, end, [&](const QByteArray &head, qint64 at, qint64 objectSize) {
        if (isGuid(head, 0, kMetadata))
            parseMetadataRecords(objectBody(reader, at, objectSize), out.bySource[Metadata]);
        else if (isGuid(head, 0, kMetadataLibrary))
            parseMetadataRecords(objectBody(reader, at, objectSize), out.bySource[MetadataLibrary]);
    });
}

QString lookup(const Collected &c, const QString &name)
{
    for (const auto &source : c.bySource)
        for (const Attribute &a : source)
            if (!a.value.isEmpty() && a.name.compare(name, Qt::CaseInsensitive) == 0)
                return a.value;
    return {};
}

AsfTags readFrom(ByteReader &reader)
{
    AsfTags tags;
    const QByteArray head = reader.read(0, 30);
    if (head.size() < 30 || !isGuid(head, 0, kHeader))
        return tags;
    const quint64 headerSize = le64(head, 16);
    if (headerSize < 30)
        return tags;
    tags.opened = true;
    // A header that claims more than the file holds is read as far as it goes.
    const qint64 end = qint64(qMin(headerSize, quint64(reader.size())));

    Collected c;
    walkObjects(reader, 30, end, [&](const QByteArray &objectHead, qint64 at, qint64 size) {
        if (isGuid(objectHead, 0, kContentDescription))
            parseContentDescription(objectBody(reader, at, size), c);
        else if (isGuid(objectHead, 0, kExtendedContent))
            parseExtendedContent(objectBody(reader, at, size), c);
        else if (isGuid(objectHead, 0, kFileProperties))
            parseFileProperties(objectBody(reader, at, size), c);
        else if (isGuid(objectHead, 0, kHeaderExtension))
            parseHeaderExtension(reader, at, size, c);
    });

    tags.title = lookup(c, QStringLiteral("Title"));
    tags.author = lookup(c, QStringLiteral("Author"));
    tags.albumTitle = lookup(c, QStringLiteral("WM/AlbumTitle"));
    tags.trackNumber = lookup(c, QStringLiteral("WM/TrackNumber"));
    if (tags.trackNumber.isEmpty()) {
        // The older attribute counts from 0.
        bool ok = false;
        const qlonglong zeroBased = lookup(c, QStringLiteral("WM/Track")).trimmed().toLongLong(&ok);
        if (ok && zeroBased >= 0 && zeroBased < 0x7fffffff)
            tags.trackNumber = QString::number(zeroBased + 1);
    }
    tags.year = lookup(c, QStringLiteral("WM/Year"));
    tags.genre = lookup(c, QStringLiteral("WM/Genre"));
    tags.durationSeconds = c.durationSeconds;
    return tags;
}

} // namespace

AsfTags readAsf(QIODevice &device)
{
    if (!device.isOpen() || device.isSequential())
        return {};
    ByteReader reader(device);
    return readFrom(reader);
}

AsfTags readAsf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readAsf(file);
}

AsfTags readAsfBytes(const QByteArray &bytes)
{
    ByteReader reader(bytes);
    return readFrom(reader);
}

} // namespace tavlo
