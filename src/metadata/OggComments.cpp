#include "OggComments.h"

#include "metadata/ByteReader.h"
#include "metadata/OggPage.h"
#include "platform/AtomicFile.h"
#include "platform/FileReplacement.h"
#include "platform/TextFile.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo {

namespace {

using ogg::Page;
using ogg::firstPageOffset;
using ogg::readPage;

// Header packets hold cover art, so allow plenty, but not a file's worth.
constexpr qint64 kMaxHeaderBytes = 32 * 1024 * 1024;
constexpr int kMaxHeadPages = 20000;
constexpr qsizetype kWriteChunk = 1 << 20;

constexpr QStringView kPictureField = u"METADATA_BLOCK_PICTURE";
constexpr QStringView kOldCoverField = u"COVERART";
constexpr QStringView kOldCoverMimeField = u"COVERARTMIME";

// The header packets of the first Vorbis or Opus stream and the pages they lie on.
struct Headers {
    OggCodec codec = OggCodec::Vorbis;
    quint32 serial = 0;
    quint32 firstSequence = 0;  // of the page holding the identification packet
    QList<QByteArray> packets;  // identification, comments and, for Vorbis, setup
    qint64 start = 0;           // the first page of the file
    qint64 end = 0;             // just past the page that ends the last header packet
    int headerPages = 0;        // the stream's pages after its first, up to `end`
    // Decoders want the sound to start on a page of its own; a file where it
    // does not is read, but not rewritten.
    bool soundOnLastPage = false;
};

// Only headers laid out as decoders require are accepted: the identification
// packet alone on the stream's first page, the others from the next page on.
std::optional<Headers> findHeaders(ByteReader &src)
{
    Headers h;
    h.start = firstPageOffset(src);
    if (h.start < 0)
        return std::nullopt;
    bool found = false;
    int wanted = 0;
    QByteArray partial;
    bool inPacket = false;
    qint64 total = 0;
    qint64 offset = h.start;
    Page page;
    for (int pages = 0; pages < kMaxHeadPages; ++pages) {
        if (!readPage(src, offset, page))
            return std::nullopt;
        offset += page.length;
        if (!found) {
            // Every stream opens with its first page before any stream goes on.
            if (!(page.flags & ogg::kFlagFirst))
                return std::nullopt;
            if (page.body.startsWith("\x01vorbis"))
                h.codec = OggCodec::Vorbis;
            else if (page.body.startsWith("OpusHead"))
                h.codec = OggCodec::Opus;
            else
                continue;
            const QByteArray &lacing = page.lacing;
            if (lacing.isEmpty() || quint8(lacing.back()) == 255)
                return std::nullopt;
            for (qsizetype i = 0; i + 1 < lacing.size(); ++i)
                if (quint8(lacing[i]) != 255)
                    return std::nullopt;
            found = true;
            wanted = h.codec == OggCodec::Vorbis ? 3 : 2;
            h.serial = page.serial;
            h.firstSequence = page.sequence;
            h.packets.append(page.body);
            continue;
        }
        if (page.serial != h.serial)
            continue;
        if ((page.flags & ogg::kFlagFirst) || bool(page.flags & ogg::kFlagContinued) != inPacket)
            return std::nullopt;
        ++h.headerPages;
        qsizetype pos = 0;
        for (qsizetype seg = 0; seg < page.lacing.size(); ++seg) {
            const int len = quint8(page.lacing[seg]);
            total += len;
            if (total > kMaxHeaderBytes)
                return std::nullopt;
            partial += QByteArrayView(page.body).sliced(pos, len);
            pos += len;
            inPacket = len == 255;
            if (inPacket)
                continue;
            h.packets.append(partial);
            partial.clear();
            if (h.packets.size() == wanted) {
                h.soundOnLastPage = seg + 1 != page.lacing.size();
                h.end = offset;
                return h;
            }
        }
        if (page.flags & ogg::kFlagLast)
            return std::nullopt;
    }
    return std::nullopt;
}

QString decodeValue(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Values are UTF-8; some old writers stored 8-bit text regardless.
    if (utf8.hasError())
        return decodeText(bytes.toByteArray());
    return text;
}

struct ParsedComments {
    VorbisComments comments;
    QByteArray kept; // Opus: binary data after the fields that is to be kept
};

// Vendor, field count, then the fields, each led by its byte length.
std::optional<ParsedComments> parseComments(OggCodec codec, QByteArrayView p)
{
    const QByteArrayView magic = codec == OggCodec::Vorbis ? QByteArrayView("\x03vorbis") : QByteArrayView("OpusTags");
    if (!p.startsWith(magic))
        return std::nullopt;
    qsizetype pos = magic.size();
    auto take = [&](QByteArrayView &out) {
        if (p.size() - pos < 4)
            return false;
        const quint32 length = le32(p, pos);
        pos += 4;
        if (length > quint64(p.size() - pos))
            return false;
        out = p.sliced(pos, length);
        pos += length;
        return true;
    };
    ParsedComments parsed;
    QByteArrayView vendor;
    if (!take(vendor) || p.size() - pos < 4)
        return std::nullopt;
    parsed.comments.vendor = decodeValue(vendor);
    const quint32 count = le32(p, pos);
    pos += 4;
    // Each field needs at least its length, so this ends within the packet.
    for (quint32 i = 0; i < count; ++i) {
        QByteArrayView entry;
        if (!take(entry))
            return std::nullopt;
        const qsizetype eq = entry.indexOf('=');
        if (eq < 0)
            continue;
        parsed.comments.fields.append({QString::fromLatin1(entry.first(eq)), decodeValue(entry.sliced(eq + 1))});
    }
    // Opus marks data an editor must keep by the low bit of its first byte;
    // anything else there is padding.
    if (codec == OggCodec::Opus && pos < p.size() && (p[pos] & 1))
        parsed.kept = p.sliced(pos).toByteArray();
    return parsed;
}

bool validName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() > 0x7D || c == u'=')
            return false;
    return true;
}

void appendLength(QByteArray &out, qsizetype length)
{
    char bytes[4];
    qToLittleEndian<quint32>(quint32(length), bytes);
    out.append(bytes, 4);
}

std::optional<QByteArray> commentPacket(OggCodec codec, const VorbisComments &comments, const QByteArray &kept)
{
    QByteArray out = codec == OggCodec::Vorbis ? QByteArray("\x03vorbis") : QByteArray("OpusTags");
    const QByteArray vendor = comments.vendor.toUtf8();
    appendLength(out, vendor.size());
    out += vendor;
    appendLength(out, comments.fields.size());
    for (const auto &[name, value] : comments.fields) {
        if (!validName(name))
            return std::nullopt;
        const QByteArray entry = name.toLatin1() + '=' + value.toUtf8();
        appendLength(out, entry.size());
        out += entry;
        if (out.size() > kMaxHeaderBytes)
            return std::nullopt;
    }
    if (codec == OggCodec::Vorbis)
        out += char(1); // the framing bit
    else
        out += kept;
    return out;
}

// The packets laid on as few pages as the lacing allows; the last page ends
// with the last packet, so the sound keeps starting on a page of its own.
QList<QByteArray> paginate(const QList<QByteArray> &packets, quint32 serial, quint32 firstSequence)
{
    QList<QByteArray> pages;
    Page page;
    page.serial = serial;
    qsizetype packetIndex = 0, pos = 0;
    bool continued = false;
    while (packetIndex < packets.size()) {
        page.flags = continued ? ogg::kFlagContinued : 0;
        page.granule = -1; // no packet ends on this page, so far
        page.lacing.clear();
        page.body.clear();
        while (page.lacing.size() < 255 && packetIndex < packets.size()) {
            const QByteArray &packet = packets[packetIndex];
            const qsizetype len = qMin<qsizetype>(255, packet.size() - pos);
            page.lacing += char(len);
            page.body += QByteArrayView(packet).sliced(pos, len);
            pos += len;
            if (len < 255) {
                page.granule = 0; // header packets come before any sound
                ++packetIndex;
                pos = 0;
            }
        }
        continued = pos > 0;
        pages.append(page.bytes(firstSequence + quint32(pages.size())));
    }
    return pages;
}

// Collects output and writes it in large pieces.
class Output {
public:
    explicit Output(int fd) : m_fd(fd) {}
    bool add(QByteArrayView bytes)
    {
        m_buffer += bytes;
        return m_buffer.size() < kWriteChunk || flush();
    }
    bool flush()
    {
        const bool ok = writeAllToDescriptor(m_fd, m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        return ok;
    }

private:
    int m_fd;
    QByteArray m_buffer;
};

// Where the next whole page starts at or after `from`; the end of the file when none does.
qint64 nextPageOffset(ByteReader &src, qint64 from)
{
    Page page;
    while (from < src.size()) {
        const QByteArray chunk = src.read(from, kWriteChunk);
        for (qsizetype at = chunk.indexOf("OggS"); at >= 0; at = chunk.indexOf("OggS", at + 1))
            if (readPage(src, from + at, page))
                return from + at;
        if (chunk.size() < 4)
            break;
        from += chunk.size() - 3; // a capture pattern may straddle two chunks
    }
    return src.size();
}

bool copyRange(ByteReader &src, Output &out, qint64 from, qint64 to)
{
    while (from < to) {
        const QByteArray chunk = src.read(from, qMin<qint64>(kWriteChunk, to - from));
        if (chunk.isEmpty() || !out.add(chunk))
            return false;
        from += chunk.size();
    }
    return true;
}

// The whole file with new header pages for the stream. Its later pages move
// by the change in the number of header pages; other streams' pages, and
// whatever is no page at all, go over as they are.
bool rebuild(ByteReader &src, const Headers &h, const QList<QByteArray> &headerPages, Output &out)
{
    if (!copyRange(src, out, 0, h.start))
        return false;
    const qint64 shift = qint64(headerPages.size()) - h.headerPages;
    bool placed = false;
    Page page;
    for (qint64 at = h.start; at < h.end; at += page.length) {
        if (!readPage(src, at, page))
            return false;
        const bool ours = page.serial == h.serial && !(page.flags & ogg::kFlagFirst);
        if (!ours) {
            if (!copyRange(src, out, at, at + page.length))
                return false;
        } else if (!placed) {
            for (const QByteArray &p : headerPages)
                if (!out.add(p))
                    return false;
            placed = true;
        }
    }
    if (shift == 0)
        return copyRange(src, out, h.end, src.size()) && out.flush();

    bool streamEnded = false;
    for (qint64 at = h.end; at < src.size();) {
        if (!readPage(src, at, page)) {
            const qint64 next = nextPageOffset(src, at + 1);
            if (!copyRange(src, out, at, next))
                return false;
            at = next;
            continue;
        }
        // A later link may use the same serial number; its pages keep theirs.
        if (page.serial == h.serial && !streamEnded) {
            if (!out.add(page.bytes(quint32(qint64(page.sequence) + shift))))
                return false;
            streamEnded = page.flags & ogg::kFlagLast;
        } else if (!copyRange(src, out, at, at + page.length)) {
            return false;
        }
        at += page.length;
    }
    return out.flush();
}

// Image figures for a picture block; 0 where the header does not give them.
struct ImageFigures {
    quint32 width = 0, height = 0, depth = 0;
};

ImageFigures imageFigures(QByteArrayView data)
{
    ImageFigures f;
    if (data.startsWith("\x89PNG\r\n\x1A\n") && data.size() >= 26 && data.sliced(12, 4) == "IHDR") {
        static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
        const quint8 colourType = quint8(data[25]);
        f.width = be32(data, 16);
        f.height = be32(data, 20);
        if (colourType < std::size(kChannels))
            f.depth = quint32(quint8(data[24])) * kChannels[colourType];
        return f;
    }
    if (!data.startsWith("\xFF\xD8"))
        return f;
    qsizetype pos = 2;
    while (pos + 4 <= data.size()) {
        if (quint8(data[pos]) != 0xFF)
            return f;
        const quint8 marker = quint8(data[pos + 1]);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && pos + 10 <= data.size()) {
            f.height = be16(data, pos + 5);
            f.width = be16(data, pos + 7);
            f.depth = quint32(quint8(data[pos + 4])) * quint8(data[pos + 9]);
            return f;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return f;
        pos += 2 + be16(data, pos + 2);
    }
    return f;
}

void appendBig(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    out.append(bytes, 4);
}

QByteArray pictureBlock(const TagPicture &picture)
{
    const QByteArray mime = picture.mimeType.toLatin1();
    const QByteArray description = picture.description.toUtf8();
    const ImageFigures figures = imageFigures(picture.data);
    QByteArray out;
    appendBig(out, picture.type);
    appendBig(out, quint32(mime.size()));
    out += mime;
    appendBig(out, quint32(description.size()));
    out += description;
    appendBig(out, figures.width);
    appendBig(out, figures.height);
    appendBig(out, figures.depth);
    appendBig(out, 0); // colours: only indexed images have a count, and none is needed
    appendBig(out, quint32(picture.data.size()));
    out += picture.data;
    return out;
}

std::optional<TagPicture> parsePictureBlock(QByteArrayView block)
{
    qsizetype pos = 0;
    auto take = [&](QByteArrayView &out) {
        if (block.size() - pos < 4)
            return false;
        const quint32 length = be32(block, pos);
        pos += 4;
        if (length > quint64(block.size() - pos))
            return false;
        out = block.sliced(pos, length);
        pos += length;
        return true;
    };
    if (block.size() < 4)
        return std::nullopt;
    TagPicture picture;
    picture.type = be32(block, 0);
    pos = 4;
    QByteArrayView mime, description, data;
    if (!take(mime) || !take(description))
        return std::nullopt;
    pos += 16; // width, height, depth, colours
    if (pos > block.size() || !take(data))
        return std::nullopt;
    picture.mimeType = QString::fromLatin1(mime);
    picture.description = QString::fromUtf8(description);
    picture.data = data.toByteArray();
    return picture;
}

std::optional<QByteArray> fromBase64(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool isPictureName(const QString &name)
{
    return name.compare(kPictureField, Qt::CaseInsensitive) == 0
        || name.compare(kOldCoverField, Qt::CaseInsensitive) == 0
        || name.compare(kOldCoverMimeField, Qt::CaseInsensitive) == 0;
}

std::optional<ParsedComments> readParsed(const QString &path, OggCodec *codec)
{
    // Not a FIFO or device: opening one could block or never end.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ByteReader src(file);
    const std::optional<Headers> h = findHeaders(src);
    if (!h)
        return std::nullopt;
    if (h->codec == OggCodec::Vorbis && !h->packets[2].startsWith("\x05vorbis"))
        return std::nullopt;
    *codec = h->codec;
    return parseComments(h->codec, h->packets[1]);
}

} // namespace

QStringList VorbisComments::values(QStringView name) const
{
    QStringList out;
    for (const auto &field : fields)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            out.append(field.second);
    return out;
}

void VorbisComments::setValues(const QString &name, const QStringList &values)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < fields.size();) {
        if (fields[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            if (at < 0)
                at = i;
            fields.removeAt(i);
        } else {
            ++i;
        }
    }
    if (at < 0)
        at = fields.size();
    for (const QString &value : values)
        fields.insert(at++, {name, value});
}

QList<TagPicture> VorbisComments::pictures() const
{
    QList<TagPicture> out;
    const QStringList oldMimes = values(kOldCoverMimeField);
    qsizetype oldCovers = 0;
    for (const auto &[name, value] : fields) {
        if (name.compare(kPictureField, Qt::CaseInsensitive) == 0) {
            if (const auto block = fromBase64(value))
                if (auto picture = parsePictureBlock(*block))
                    out.append(std::move(*picture));
        } else if (name.compare(kOldCoverField, Qt::CaseInsensitive) == 0) {
            // The older way: the bare image, its type in a field of its own.
            const qsizetype index = oldCovers++;
            const auto data = fromBase64(value);
            if (!data || data->isEmpty())
                continue;
            TagPicture picture;
            picture.data = *data;
            picture.mimeType = index < oldMimes.size() ? oldMimes[index] : pictureMimeType(*data);
            out.append(std::move(picture));
        }
    }
    return out;
}

void VorbisComments::setPictures(const QList<TagPicture> &pictures)
{
    // The older fields go too, or the pictures they hold would come back.
    qsizetype at = -1;
    for (qsizetype i = 0; i < fields.size();) {
        if (isPictureName(fields[i].first)) {
            if (at < 0)
                at = i;
            fields.removeAt(i);
        } else {
            ++i;
        }
    }
    if (at < 0)
        at = fields.size();
    for (const TagPicture &picture : pictures)
        fields.insert(at++, {kPictureField.toString(), QString::fromLatin1(pictureBlock(picture).toBase64())});
}

std::optional<OggComments> readOggComments(const QString &path)
{
    OggCodec codec = OggCodec::Vorbis;
    std::optional<ParsedComments> parsed = readParsed(path, &codec);
    if (!parsed)
        return std::nullopt;
    return OggComments{codec, std::move(parsed->comments)};
}

bool writeOggComments(const QString &path, const VorbisComments &comments)
{
    std::optional<FileReplacement> replacement = FileReplacement::of(path);
    if (!replacement)
        return false;
    const QString &target = replacement->target();

    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ByteReader src(file);
    const std::optional<Headers> h = findHeaders(src);
    if (!h || h->soundOnLastPage)
        return false;
    const std::optional<ParsedComments> old = parseComments(h->codec, h->packets[1]);
    if (!old || (h->codec == OggCodec::Vorbis && !h->packets[2].startsWith("\x05vorbis")))
        return false;
    const std::optional<QByteArray> packet = commentPacket(h->codec, comments, old->kept);
    if (!packet)
        return false;
    QList<QByteArray> packets{*packet};
    if (h->codec == OggCodec::Vorbis)
        packets.append(h->packets[2]);
    const QList<QByteArray> pages = paginate(packets, h->serial, h->firstSequence + 1);

    UniqueFd copy(replacement->createCopy(QFileInfo(target).fileName()));
    if (copy.get() < 0)
        return false;
    Output out(copy.get());
    if (!rebuild(src, *h, pages, out))
        return false;
    file.close();
    if (!replacement->matchOriginal(copy.get()) || !copy.close())
        return false;

    OggCodec codec = h->codec;
    const std::optional<ParsedComments> written = readParsed(replacement->copyPath(), &codec);
    if (!written || codec != h->codec || written->comments.vendor != comments.vendor
        || written->comments.fields != comments.fields || written->kept != old->kept)
        return false;
    return replacement->commit();
}

} // namespace tavlo
