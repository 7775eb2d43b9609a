#include "OggVorbis.h"

#include "metadata/ByteReader.h"
#include "metadata/OggPage.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <climits>

namespace tavlo {

namespace {

// The two header packets we need; a comment packet may carry cover art, so allow plenty.
constexpr qint64 kMaxHeaderBytes = 32 * 1024 * 1024;
constexpr int kMaxHeadPages = 20000;
// How far back from the end the last page of the stream is looked for.
constexpr qint64 kTailWindows[] = {128 * 1024, 1024 * 1024};

using ogg::kFlagContinued;
using ogg::kFlagFirst;
using ogg::kHeaderSize;
using ogg::Page;
using ogg::firstPageOffset;
using ogg::readPage;

enum class Codec { None, Vorbis, Opus, Flac };

Codec codecOfFirstPacket(const QByteArray &packet)
{
    if (packet.startsWith("\x01vorbis"))
        return Codec::Vorbis;
    if (packet.startsWith("OpusHead"))
        return Codec::Opus;
    if (packet.startsWith("\x7F" "FLAC"))
        return Codec::Flac;
    return Codec::None;
}

// The first two packets (identification and comments) of the first Vorbis,
// Opus or FLAC stream, and that stream's serial number.
struct Headers {
    Codec codec = Codec::None;
    quint32 serial = 0;
    QList<QByteArray> packets;
    qint64 end = 0; // just past the page that completes the comments
};

Headers readHeaders(ByteReader &src)
{
    Headers h;
    qint64 offset = firstPageOffset(src);
    if (offset < 0)
        return h;
    QByteArray partial;
    bool inPacket = false;
    qint64 total = 0;
    Page page;
    for (int pages = 0; pages < kMaxHeadPages && h.packets.size() < 2; ++pages) {
        if (!readPage(src, offset, page))
            break;
        offset += page.length;
        if (h.codec == Codec::None) {
            // Every stream opens with its first page before any stream goes on.
            if (!(page.flags & kFlagFirst))
                break;
            if (page.flags & kFlagContinued)
                continue;
            qsizetype firstLength = 0;
            qsizetype i = 0;
            for (; i < page.lacing.size() && quint8(page.lacing[i]) == 255; ++i)
                firstLength += 255;
            if (i == page.lacing.size())
                continue;
            firstLength += quint8(page.lacing[i]);
            h.codec = codecOfFirstPacket(page.body.left(firstLength));
            if (h.codec == Codec::None)
                continue;
            h.serial = page.serial;
        } else if (page.serial != h.serial) {
            continue;
        }

        qsizetype pos = 0;
        qsizetype seg = 0;
        if (page.flags & kFlagContinued) {
            if (!inPacket) {
                // The tail of a packet whose start we never saw.
                for (; seg < page.lacing.size() && quint8(page.lacing[seg]) == 255; ++seg)
                    pos += 255;
                if (seg < page.lacing.size())
                    pos += quint8(page.lacing[seg++]);
            }
        } else if (inPacket) {
            return {}; // a packet broken off: the headers are damaged
        }
        for (; seg < page.lacing.size() && h.packets.size() < 2; ++seg) {
            const int len = quint8(page.lacing[seg]);
            total += len;
            if (total > kMaxHeaderBytes)
                return {};
            partial += QByteArrayView(page.body).sliced(pos, len);
            pos += len;
            inPacket = true;
            if (len < 255) {
                h.packets.append(partial);
                partial.clear();
                inPacket = false;
                h.end = offset;
            }
        }
    }
    return h;
}

struct StreamFigures {
    int sampleRate = 0;
    int channels = 0;
    int preSkip = 0; // samples at the start that are not played
};

bool parseIdentification(Codec codec, const QByteArray &p, StreamFigures &f)
{
    if (codec == Codec::Vorbis) {
        if (p.size() < 30 || le32(p, 7) != 0)
            return false;
        const quint32 rate = le32(p, 12);
        f.channels = quint8(p[11]);
        if (f.channels == 0 || rate == 0 || rate > quint32(INT_MAX))
            return false;
        f.sampleRate = int(rate);
        return true;
    }
    if (codec == Codec::Opus) {
        // Only the major version (upper four bits) must be 0.
        if (p.size() < 19 || (quint8(p[8]) >> 4) != 0)
            return false;
        f.channels = quint8(p[9]);
        if (f.channels == 0)
            return false;
        f.preSkip = quint8(p[10]) | quint8(p[11]) << 8;
        f.sampleRate = 48000; // Opus always decodes at 48 kHz; granules count in it
        return true;
    }
    if (codec == Codec::Flac) {
        // Mapping header, "fLaC", then the stream information block with its header.
        if (p.size() < 51 || quint8(p[5]) != 1 || !QByteArrayView(p).sliced(9).startsWith("fLaC") || (p[13] & 0x7F) != 0)
            return false;
        const quint8 *info = reinterpret_cast<const quint8 *>(p.constData()) + 17;
        f.sampleRate = info[10] << 12 | info[11] << 4 | info[12] >> 4;
        f.channels = ((info[12] >> 1) & 0x07) + 1;
        return f.sampleRate > 0;
    }
    return false;
}

QString *fieldFor(OggInfo &info, QByteArrayView name)
{
    const struct {
        const char *name;
        QString OggInfo::*field;
    } fields[] = {
        {"TITLE", &OggInfo::title},
        {"ARTIST", &OggInfo::artist},
        {"ALBUM", &OggInfo::album},
        {"TRACKNUMBER", &OggInfo::trackNumber},
        {"DATE", &OggInfo::date},
        {"GENRE", &OggInfo::genre},
        {"COMMENT", &OggInfo::comment},
        {"PERFORMER", &OggInfo::performer},
        {"DESCRIPTION", &OggInfo::description},
    };
    for (const auto &f : fields) {
        if (QByteArrayView(f.name).compare(name, Qt::CaseInsensitive) == 0)
            return &(info.*f.field);
    }
    return nullptr;
}

// Vendor string, entry count, then the entries, each led by its byte length.
// A header whose lengths run past its end is not trusted at all.
bool parseComments(QByteArrayView p, qsizetype pos, OggInfo &out)
{
    OggInfo texts;
    auto take32 = [&](quint32 &v) {
        if (p.size() - pos < 4)
            return false;
        v = le32(p, pos);
        pos += 4;
        return true;
    };
    quint32 vendorLength = 0;
    if (!take32(vendorLength) || vendorLength > quint64(p.size() - pos))
        return false;
    pos += vendorLength;
    quint32 count = 0;
    if (!take32(count))
        return false;
    // Each entry needs at least its length field, so this ends within the packet.
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!take32(length) || length > quint64(p.size() - pos))
            return false;
        const QByteArrayView entry = p.sliced(pos, length);
        pos += length;
        const qsizetype eq = entry.indexOf('=');
        if (eq < 0)
            continue;
        if (QString *field = fieldFor(texts, entry.first(eq)))
            *field = decodeText(entry.sliced(eq + 1).toByteArray());
    }
    out.title = texts.title;
    out.artist = texts.artist;
    out.album = texts.album;
    out.date = texts.date;
    out.genre = texts.genre;
    out.trackNumber = texts.trackNumber;
    out.comment = texts.comment;
    out.performer = texts.performer;
    out.description = texts.description;
    return true;
}

// The granule position of the stream's last page, or -1.
qint64 lastGranule(ByteReader &src, quint32 serial)
{
    const qint64 size = src.size();
    qint64 searched = 0; // bytes at the end already looked through
    for (const qint64 window : kTailWindows) {
        const qint64 start = qMax<qint64>(0, size - window);
        const QByteArray bytes = src.read(start, size - start);
        ByteReader tail(bytes);
        Page page;
        // Pages starting in the part already searched were rejected before.
        qsizetype at = qMin<qsizetype>(bytes.size() - kHeaderSize, bytes.size() - searched - 1);
        while (at >= 0) {
            at = bytes.lastIndexOf("OggS", at);
            if (at < 0)
                break;
            if (readPage(tail, at, page) && page.serial == serial && page.granule != -1)
                return page.granule;
            --at;
        }
        searched = bytes.size();
        if (start == 0)
            break;
    }
    return -1;
}

OggInfo readFrom(ByteReader &src)
{
    const Headers h = readHeaders(src);
    StreamFigures figures;
    if (h.packets.isEmpty() || !parseIdentification(h.codec, h.packets[0], figures))
        return {};

    OggInfo info;
    info.sampleRate = figures.sampleRate;
    info.channels = figures.channels;
    if (h.packets.size() > 1) {
        const QByteArray &c = h.packets[1];
        if (h.codec == Codec::Vorbis && c.startsWith("\x03vorbis"))
            parseComments(c, 7, info);
        else if (h.codec == Codec::Opus && c.startsWith("OpusTags"))
            parseComments(c, 8, info);
        else if (h.codec == Codec::Flac && !c.isEmpty() && (c[0] & 0x7F) == 4)
            parseComments(c, 4, info); // a FLAC comment block after its 4-byte header
    }

    const qint64 granule = lastGranule(src, h.serial);
    if (granule > figures.preSkip) {
        info.duration = float(double(granule - figures.preSkip) / figures.sampleRate);
        if (info.duration > 0) {
            // The header pages (the comments with any picture in them, Vorbis's
            // setup) are no part of the rate: the sound starts at the first page
            // that has a playing position.
            qint64 audioStart = h.end;
            Page page;
            for (int pages = 0; pages < kMaxHeadPages && readPage(src, audioStart, page) && page.granule <= 0; ++pages)
                audioStart += page.length;
            const double kbps = double(src.size() - audioStart) / (125.0 * double(info.duration)) + 0.5;
            info.bitrateKbps = kbps < double(INT_MAX) ? int(kbps) : INT_MAX;
        }
    }
    return info;
}

} // namespace

OggInfo readOgg(const QString &path)
{
    // Not a FIFO or device: opening one could block or never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    ByteReader src(file);
    return readFrom(src);
}

OggInfo readOggData(const QByteArray &data)
{
    ByteReader src(data);
    return readFrom(src);
}

} // namespace tavlo
