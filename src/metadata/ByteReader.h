#pragma once

// Kept header-only: the fuzzers build each format reader from its own source
// file alone (tests/fuzz/CMakeLists.txt).

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace tavlo {

// Random access to a file's bytes, in an open file or already in memory. A
// read never goes past the end: near it, or when the file fails, it gives
// fewer bytes or none.
class ByteReader {
public:
    // The bytes must outlive the reader.
    explicit ByteReader(QByteArrayView bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    // An open, seekable device; its size is taken once, here.
    explicit ByteReader(QIODevice &device) : m_device(&device), m_size(device.size()) {}

    qint64 size() const { return m_size; }

    QByteArray read(qint64 offset, qint64 length)
    {
        if (offset < 0 || length <= 0 || offset >= m_size)
            return {};
        length = std::min(length, m_size - offset);
        if (!m_device)
            return m_bytes.sliced(offset, length).toByteArray();
        if (!m_device->seek(offset))
            return {};
        return m_device->read(length);
    }

private:
    QIODevice *m_device = nullptr; // not owned; null for bytes in memory
    QByteArrayView m_bytes;
    qint64 m_size = 0;
};

// Unsigned integers stored at `at`. One that does not lie wholly inside
// `bytes` reads as 0: a check a caller missed costs a wrong figure, never a
// read past the end.
template<typename T>
T littleEndianAt(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || bytes.size() - at < qsizetype(sizeof(T)))
        return 0;
    return qFromLittleEndian<T>(bytes.data() + at);
}

template<typename T>
T bigEndianAt(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || bytes.size() - at < qsizetype(sizeof(T)))
        return 0;
    return qFromBigEndian<T>(bytes.data() + at);
}

inline quint16 le16(QByteArrayView bytes, qsizetype at) { return littleEndianAt<quint16>(bytes, at); }
inline quint32 le32(QByteArrayView bytes, qsizetype at) { return littleEndianAt<quint32>(bytes, at); }
inline quint64 le64(QByteArrayView bytes, qsizetype at) { return littleEndianAt<quint64>(bytes, at); }
inline quint16 be16(QByteArrayView bytes, qsizetype at) { return bigEndianAt<quint16>(bytes, at); }
inline quint32 be32(QByteArrayView bytes, qsizetype at) { return bigEndianAt<quint32>(bytes, at); }

// ID3v2 sizes: four bytes of seven bits each, most significant first.
inline bool isSyncSafe(QByteArrayView bytes, qsizetype at)
{
    return at >= 0 && bytes.size() - at >= 4 && (be32(bytes, at) & 0x80808080u) == 0;
}

// The top bit of each byte is ignored; callers check it with isSyncSafe where it matters.
inline quint32 syncSafe(QByteArrayView bytes, qsizetype at)
{
    const quint32 v = be32(bytes, at);
    return (v & 0x7F000000u) >> 3 | (v & 0x007F0000u) >> 2 | (v & 0x00007F00u) >> 1 | (v & 0x7Fu);
}

} // namespace tavlo
