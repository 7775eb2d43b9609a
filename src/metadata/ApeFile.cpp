/*
 * Reads the stream figures and the tag of a Monkey's Audio file, from a device or a byte array
 * through ByteReader. readFrom finds where the stream starts past any leading ID3v2 tag and checks
 * the magic. It then takes an ID3v1 record from the last 128 bytes and reads an APEv2 tag ending
 * before that record. When the APEv2 tag has items, a fresh ID3v1-layout record is built from it
 * and used instead of the stored one. The header is parsed separately, so a damaged header still
 * leaves the tag, and its lengths are checked against the file size before length and bitrate are
 * derived.
 */
#include "metadata/ApeFile.h"

#include "metadata/ApeTag.h"
#include "metadata/ByteReader.h"
#include "metadata/Id3v1Genres.h"

#include <QFile>

#include <climits>
#include <cstring>
#include <optional>

namespace tavlo {

namespace {

// Zero padding after a leading ID3v2 tag that we step over before giving up.
constexpr qint64 kMaxPadding = 64 * 1024;

constexpr quint16 kFlag8Bit = 1;
constexpr quint16 kFlagPeakLevel = 4;
constexpr quint16 kFlag24Bit = 8;
constexpr quint16 kFlagSeekElements = 16;
constexpr quint16 kFlagCreateWavHeader = 32;
constexpr int kExtraHighCompression = 4000;

// Where the Monkey's Audio stream starts: after an ID3v2 tag and its zero padding.
qint64 streamStart(ByteReader &reader, qint64 fileSize)
{
    const QByteArray id3 = reader.read(0, 10);
    if (id3.size() < 10 || !id3.startsWith("ID3"))
        return 0;
    if (!isSyncSafe(id3, 6))
        return 0; // not a tag we can step over
    // The size in bytes 6 to 9 is sync-safe and excludes the 10-byte tag header; e.g. size 1000
    // puts the stream at 1010, or at 1020 with the footer flag.
    qint64 pos = 10 + qint64(syncSafe(id3, 6));
    if (uchar(id3[5]) & 0x10)
        pos += 10; // footer
    // A tag claiming to reach the end returns that position, and the magic check at it then fails.
    if (pos >= fileSize)
        return pos;
    // Only kMaxPadding bytes are scanned; longer padding leaves the position inside it, where the
    // magic is not found.
    const QByteArray padding = reader.read(pos, qMin(kMaxPadding, fileSize - pos));
    qsizetype skip = 0;
    while (skip < padding.size() && padding[skip] == '\0')
        ++skip;
    return pos + skip;
}

bool isMagic(const QByteArray &b)
{
    // The first four bytes must be "MAC " or "MACF".
    return b.size() >= 4 && b.startsWith("MAC") && (b[3] == ' ' || b[3] == 'F');
}

struct StreamFields {
    int version = 0;
    int compression = 0;
    quint32 blocksPerFrame = 0, finalFrameBlocks = 0, totalFrames = 0;
    int bitsPerSample = 0, channels = 0;
    quint32 sampleRate = 0;
};

std::optional<StreamFields> readHeader(ByteReader &reader, qint64 start, qint64 fileSize)
{
    const QByteArray head = reader.read(start, 32);
    if (head.size() < 32)
        return std::nullopt;
    StreamFields f;
    f.version = le16(head, 4);
    // From version 3980 the header follows a descriptor whose length is stored in the descriptor
    // itself, so the header is read at start + descriptorBytes.
    if (f.version >= 3980) {
        const QByteArray descriptor = reader.read(start, 52);
        if (descriptor.size() < 52)
            return std::nullopt;
        const quint32 descriptorBytes = le32(descriptor, 8);
        const quint32 headerBytes = le32(descriptor, 12);
        // Descriptor, header, seek table and stored WAV header must all be in the file.
        const quint64 leadIn = quint64(descriptorBytes) + headerBytes + le32(descriptor, 16) + le32(descriptor, 20);
        // The four lengths are summed as quint64 so they cannot wrap, and lengths smaller than the
        // bytes read above are rejected.
        if (descriptorBytes < 52 || headerBytes < 24 || leadIn > quint64(fileSize - start))
            return std::nullopt;
        const QByteArray header = reader.read(start + descriptorBytes, 24);
        if (header.size() < 24)
            return std::nullopt;
        f.compression = le16(header, 0);
        f.blocksPerFrame = le32(header, 4);
        f.finalFrameBlocks = le32(header, 8);
        f.totalFrames = le32(header, 12);
        f.bitsPerSample = le16(header, 16);
        f.channels = le16(header, 18);
        f.sampleRate = le32(header, 20);
    } else {
        f.compression = le16(head, 6);
        const quint16 flags = le16(head, 8);
        f.channels = le16(head, 10);
        f.sampleRate = le32(head, 12);
        f.totalFrames = le32(head, 24);
        f.finalFrameBlocks = le32(head, 28);
        // Old headers store no bit depth: the flags choose 8 or 24 bits, otherwise 16.
        f.bitsPerSample = (flags & kFlag8Bit) ? 8 : (flags & kFlag24Bit) ? 24 : 16;
        // The frame length is not stored either; it follows from the version and, from 3800 up to
        // 3899, also from extra-high compression.
        if (f.version >= 3950)
            f.blocksPerFrame = 73728 * 4;
        else if (f.version >= 3900 || (f.version >= 3800 && f.compression == kExtraHighCompression))
            f.blocksPerFrame = 73728;
        else
            f.blocksPerFrame = 9216;
        // The optional words, the stored WAV header and the seek table must all be in the file.
        const QByteArray words = reader.read(start + 32, 8);
        // After the 32 bytes come a 4-byte peak level if flagged, then a seek element count if
        // flagged; without that count, one element per frame is assumed.
        const int peakBytes = (flags & kFlagPeakLevel) ? 4 : 0;
        quint64 seekElements = f.totalFrames;
        if (flags & kFlagSeekElements) {
            if (words.size() < peakBytes + 4)
                return std::nullopt;
            seekElements = le32(words, peakBytes);
        }
        // A stored WAV header is counted only when the flags do not ask for one to be created.
        const quint64 wavBytes = (flags & kFlagCreateWavHeader) ? 0 : le32(head, 16);
        // Each seek element takes 4 bytes; e.g. 100 frames, no flags and a 44-byte WAV header need
        // 32 + 44 + 400 = 476 bytes after start.
        const quint64 leadIn = 32 + peakBytes + ((flags & kFlagSeekElements) ? 4 : 0) + wavBytes + seekElements * 4;
        if (leadIn > quint64(fileSize - start))
            return std::nullopt;
    }
    const bool bitsOk = f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24
                        || f.bitsPerSample == 32;
    if (!bitsOk || f.channels < 1 || f.channels > 32 || f.sampleRate == 0 || f.blocksPerFrame == 0)
        return std::nullopt;
    // A final frame longer than a full frame is rejected.
    if (f.totalFrames > 0 && f.finalFrameBlocks > f.blocksPerFrame)
        return std::nullopt;
    return f;
}

ApeInfo figures(const StreamFields &f, qint64 fileSize)
{
    ApeInfo info;
    // readHeader has rejected a zero sample rate, so the division below is defined.
    info.sampleRate = f.sampleRate > quint32(INT_MAX) ? INT_MAX : int(f.sampleRate);
    info.bitsPerSample = f.bitsPerSample;
    info.channels = f.channels;
    // All frames but the last are full; e.g. 10 frames of 73728 blocks with 1000 in the last give
    // 9 * 73728 + 1000 = 664552 blocks, which is 15069 ms at 44100 Hz.
    const quint64 blocks = f.totalFrames == 0
                               ? 0
                               : quint64(f.totalFrames - 1) * f.blocksPerFrame + f.finalFrameBlocks;
    // blocks * 1000 can pass 2^64 for absurd headers.
    const unsigned __int128 ms = (unsigned __int128)blocks * 1000u / f.sampleRate;
    info.lengthMs = ms > (unsigned __int128)LLONG_MAX ? LLONG_MAX : qint64(ms);
    // The bitrate stays 0 below 1 ms; e.g. a 2,000,000-byte file of 15069 ms gives 16,000,000 /
    // 15069 = 1061 kbps.
    if (info.lengthMs > 0) {
        const unsigned __int128 kbps = (unsigned __int128)quint64(fileSize) * 8u / quint64(info.lengthMs);
        info.averageBitrateKbps = kbps > INT_MAX ? INT_MAX : int(kbps);
    }
    return info;
}

// A text value up to its first zero (APEv2 lists are zero-separated).
QByteArray firstValue(const QByteArray &value)
{
    const qsizetype zero = value.indexOf('\0');
    return zero < 0 ? value : value.left(zero);
}

// Cuts UTF-8 to at most `width` bytes without splitting a character.
QByteArray fitUtf8(const QByteArray &text, int width)
{
    if (text.size() <= width)
        return text;
    qsizetype cut = width;
    // Steps back over continuation bytes so the cut lands on a character's first byte; text[cut]
    // is in range because the size exceeds width.
    while (cut > 0 && (uchar(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.left(cut);
}

// The leading number of a track text ("3/12" is 3); 0 when it does not fit a byte.
uchar trackByte(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    int value = 0;
    bool any = false;
    // Stops at the first non-digit, e.g. " +7" gives 7, and returns 0 as soon as the value passes
    // 255, e.g. for "300".
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        any = true;
        if (value > 255)
            return 0;
    }
    return any ? uchar(value) : 0;
}

uchar genreByte(const QByteArray &text)
{
    // 255 is the byte returned when there is no text or no case-insensitive match; indices are
    // limited to below 255.
    if (text.isEmpty())
        return 255;
    const QString name = QString::fromUtf8(text);
    const QStringList &genres = id3v1Genres();
    for (qsizetype i = 0; i < genres.size() && i < 255; ++i)
        if (genres[i].compare(name, Qt::CaseInsensitive) == 0)
            return uchar(i);
    return 255;
}

QByteArray id3v1Layout(const ApeTag &tag)
{
    const auto field = [&tag](const char *key) {
        const ApeItem *item = tag.textItem(key);
        return item ? firstValue(item->value) : QByteArray();
    };
    // The record starts zeroed, so short texts stay zero-padded and byte 125 stays 0 ahead of the
    // track byte.
    QByteArray record(128, '\0');
    std::memcpy(record.data(), "TAG", 3);
    const auto put = [&record](int offset, int width, const QByteArray &text) {
        const QByteArray fitted = fitUtf8(text, width);
        std::memcpy(record.data() + offset, fitted.constData(), size_t(fitted.size()));
    };
    put(3, 30, field("title"));
    put(33, 30, field("artist"));
    put(63, 30, field("album"));
    put(93, 4, field("year"));
    put(97, 28, field("comment"));
    record[126] = char(trackByte(field("track")));
    record[127] = char(genreByte(field("genre")));
    return record;
}

ApeRead readFrom(ByteReader &reader)
{
    ApeRead result;
    const qint64 fileSize = reader.size();
    const qint64 start = streamStart(reader, fileSize);
    if (!isMagic(reader.read(start, 4)))
        return result;

    qint64 tagEnd = fileSize;
    QByteArray id3v1;
    // The file must leave room for the 4 magic bytes before the last 128, so a very small stream
    // is not read as a tag.
    if (fileSize - start >= 128 + 4) {
        id3v1 = reader.read(fileSize - 128, 128);
        if (id3v1.size() == 128 && id3v1.startsWith("TAG"))
            tagEnd = fileSize - 128;
        else
            id3v1.clear();
    }
    // The APEv2 tag is sought ending before the ID3v1 record when there is one, otherwise at the
    // end of the file.
    const std::optional<ApeTag> tag = readApeTag(reader, tagEnd);
    // When the APEv2 tag has items, the record built from it wins even when a stored one exists;
    // otherwise the stored record is used, which is empty when there is none.
    if (tag && !tag->items.isEmpty())
        result.id3v1Record = id3v1Layout(*tag);
    else
        result.id3v1Record = id3v1;

    if (const std::optional<StreamFields> fields = readHeader(reader, start, fileSize)) {
        result.info = figures(*fields, fileSize);
        result.opened = true;
    }
    return result;
}

} // namespace

ApeRead readApe(QIODevice &device)
{
    // readFrom reads at arbitrary offsets, so a closed or sequential device yields an empty
    // result.
    if (!device.isOpen() || device.isSequential())
        return {};
    ByteReader reader(device);
    return readFrom(reader);
}

ApeRead readApe(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readApe(file);
}

ApeRead readApeBytes(const QByteArray &bytes)
{
    ByteReader reader(bytes);
    return readFrom(reader);
}

} // namespace tavlo
