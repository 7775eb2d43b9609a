#pragma once

// Ogg pages as the reader and the comment writer both see them. Kept
// header-only: the fuzzers build each format reader from its own source file
// alone (tests/fuzz/CMakeLists.txt).

#include "metadata/ByteReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <array>

namespace tavlo::ogg {

// A page is at most a 27-byte header, 255 lacing values and 255 × 255 body bytes.
inline constexpr qint64 kHeaderSize = 27;
inline constexpr qint64 kMaxPageSize = kHeaderSize + 255 + 255 * 255;

inline constexpr quint8 kFlagContinued = 0x01;
inline constexpr quint8 kFlagFirst = 0x02;
inline constexpr quint8 kFlagLast = 0x04;

// Eight tables let the checksum take eight bytes a step: a scan checks every
// header page of thousands of files.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
    CrcTables t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        t[0][i] = r;
    }
    for (size_t k = 1; k < 8; ++k)
        for (quint32 i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    return t;
}
inline constexpr CrcTables kCrc = makeCrcTables();

inline quint32 crcUpdate(quint32 crc, QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const quint8 *>(bytes.data());
    qsizetype n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        const quint32 a = crc ^ (quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
        crc = kCrc[7][a >> 24] ^ kCrc[6][(a >> 16) & 0xFF] ^ kCrc[5][(a >> 8) & 0xFF] ^ kCrc[4][a & 0xFF] ^
              kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        crc = (crc << 8) ^ kCrc[0][((crc >> 24) ^ *p) & 0xFF];
    return crc;
}

struct Page {
    qint64 length = 0; // header, lacing values and body
    quint8 flags = 0;
    qint64 granule = -1;
    quint32 serial = 0;
    quint32 sequence = 0;
    QByteArray lacing;
    QByteArray body;

    // The page as stored, under the given sequence number, with its checksum.
    QByteArray bytes(quint32 newSequence) const
    {
        QByteArray out(kHeaderSize, '\0');
        out.replace(0, 4, "OggS");
        out[5] = char(flags);
        qToLittleEndian<quint64>(quint64(granule), out.data() + 6);
        qToLittleEndian<quint32>(serial, out.data() + 14);
        qToLittleEndian<quint32>(newSequence, out.data() + 18);
        out[26] = char(lacing.size());
        out += lacing;
        out += body;
        qToLittleEndian<quint32>(crcUpdate(0, out), out.data() + 22);
        return out;
    }
};

// A page that starts exactly at `offset`, lies wholly inside the file and
// carries the right checksum.
inline bool readPage(ByteReader &src, qint64 offset, Page &page)
{
    const QByteArray head = src.read(offset, kHeaderSize + 255);
    if (head.size() < kHeaderSize || !head.startsWith("OggS") || head[4] != 0)
        return false;
    const int segments = quint8(head[26]);
    if (head.size() < kHeaderSize + segments)
        return false;
    const QByteArray lacing = head.mid(kHeaderSize, segments);
    qint64 bodySize = 0;
    for (const char c : lacing)
        bodySize += quint8(c);
    const qint64 bodyOffset = offset + kHeaderSize + segments;
    if (bodyOffset + bodySize > src.size())
        return false;
    const QByteArray body = src.read(bodyOffset, bodySize);
    if (body.size() != bodySize)
        return false;

    QByteArray zeroedHead = head.left(kHeaderSize);
    const quint32 stored = le32(zeroedHead, 22);
    zeroedHead.replace(22, 4, QByteArray(4, '\0'));
    quint32 crc = crcUpdate(0, zeroedHead);
    crc = crcUpdate(crc, lacing);
    crc = crcUpdate(crc, body);
    if (crc != stored)
        return false;

    page.length = kHeaderSize + segments + bodySize;
    page.flags = quint8(head[5]);
    page.granule = qint64(le64(head, 6));
    page.serial = le32(head, 14);
    page.sequence = le32(head, 18);
    page.lacing = lacing;
    page.body = body;
    return true;
}

// Junk (an ID3 tag, say) may stand before the first page; decoders skip it too.
inline constexpr qint64 kLeadingJunkLimit = 64 * 1024;

// Where the first page starts: at 0, or after junk; -1 when none is found.
inline qint64 firstPageOffset(ByteReader &src)
{
    Page page;
    if (readPage(src, 0, page))
        return 0;
    const QByteArray lead = src.read(0, kLeadingJunkLimit + 4);
    for (qsizetype at = lead.indexOf("OggS"); at >= 0; at = lead.indexOf("OggS", at + 1)) {
        if (readPage(src, at, page))
            return at;
    }
    return -1;
}

} // namespace tavlo::ogg
