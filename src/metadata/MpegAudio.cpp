#include "metadata/MpegAudio.h"

#include "metadata/ByteReader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace tavlo {

namespace {

// Junk between the leading tags and the first frame is normally a few bytes to
// a few KiB (a RIFF wrapper, tag padding a tagger forgot to count, a damaged
// first frame). 64 KiB covers those; a file that is no MPEG audio at all costs
// one bounded read, not a scan of the whole file.
constexpr qint64 kSearchWindow = 64 * 1024;
// The longest frame is 2881 bytes (MPEG-2.5 layer II at 160 kbps, 8 kHz, padded);
// room for a candidate frame and the two frames after it.
constexpr qint64 kLookAhead = 3 * 2881 + 4;
constexpr int kMaxLeadingTags = 16;
constexpr int kMaxTrailingTags = 4;

const uchar *bytes(const QByteArray &a)
{
    return reinterpret_cast<const uchar *>(a.constData());
}

struct FrameHeader {
    int version = 0; // 1, 2, 25
    int layer = 0;
    int bitrateKbps = 0;
    int sampleRate = 0;
    bool mono = false;
    int samplesPerFrame = 0;
    int frameBytes = 0;
};

int frameBytesFor(int layer, int version, int bitrateKbps, int sampleRate, int padding)
{
    if (layer == 1)
        return (12 * bitrateKbps * 1000 / sampleRate + padding) * 4;
    const int perKbps = (layer == 3 && version != 1) ? 72 : 144;
    return perKbps * bitrateKbps * 1000 / sampleRate + padding;
}

// Bitrate index 0 (free format) and 15 (forbidden) are refused along with the
// reserved version, layer and sample-rate codes.
std::optional<FrameHeader> decodeHeader(const uchar *p)
{
    static constexpr short kBitrates[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},    // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},         // MPEG-2/2.5 layer II, III
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};

    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    FrameHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    const int table = h.version == 1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitrateKbps = kBitrates[table][bitrateIndex];
    h.sampleRate = kRates[rateIndex] / (h.version == 1 ? 1 : h.version == 2 ? 2 : 4);
    h.mono = (p[3] >> 6) == 3;
    h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 3 && h.version != 1) ? 576 : 1152;
    h.frameBytes = frameBytesFor(h.layer, h.version, h.bitrateKbps, h.sampleRate, (p[2] >> 1) & 1);
    return h;
}

// Frames of one stream may change bitrate and padding, never these.
bool sameStream(const FrameHeader &a, const FrameHeader &b)
{
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate && a.mono == b.mono;
}

qint64 endOfAudio(ByteReader &src)
{
    qint64 end = src.size();
    if (end >= 128 && src.read(end - 128, 3) == "TAG")
        end -= 128;
    // An APEv2 tag and a Lyrics3 v2 block may both sit before the ID3v1 tag, in either order.
    for (int round = 0; round < kMaxTrailingTags; ++round) {
        if (end >= 32) {
            const QByteArray footer = src.read(end - 32, 32);
            if (footer.size() == 32 && footer.startsWith("APETAGEX")) {
                const qint64 tagSize = le32(footer, 12); // items + footer
                const bool hasHeader = le32(footer, 20) & 0x80000000u;
                const qint64 total = tagSize + (hasHeader ? 32 : 0);
                if (tagSize >= 32 && total <= end) {
                    end -= total;
                    continue;
                }
            }
        }
        if (end >= 15) {
            const QByteArray trailer = src.read(end - 15, 15); // six-digit size, "LYRICS200"
            if (trailer.size() == 15 && trailer.endsWith("LYRICS200")) {
                bool ok = false;
                const qint64 blockSize = trailer.left(6).toLongLong(&ok);
                const qint64 total = blockSize + 15;
                if (ok && blockSize >= 11 && total <= end && src.read(end - total, 11) == "LYRICSBEGIN") {
                    end -= total;
                    continue;
                }
            }
        }
        break;
    }
    return end;
}

// Offset after any ID3v2 tags at the start (some files carry several in a row).
qint64 skipLeadingId3v2(ByteReader &src)
{
    qint64 pos = 0;
    for (int i = 0; i < kMaxLeadingTags; ++i) {
        const QByteArray h = src.read(pos, 10);
        if (h.size() < 10 || !h.startsWith("ID3"))
            break;
        const uchar *p = bytes(h);
        if (p[3] == 0xFF || p[4] == 0xFF || !isSyncSafe(h, 6))
            break;
        const qint64 size = syncSafe(h, 6);
        const bool footer = p[3] >= 4 && (p[5] & 0x10);
        pos += 10 + size + (footer ? 10 : 0);
    }
    return pos;
}

quint16 crc16Arc(const uchar *p, qsizetype n)
{
    quint16 crc = 0;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

struct LengthHeader {
    bool isVbr = false;
    qint64 frames = 0; // 0: not given
    qint64 bytes = 0;  // 0: not given
    int trimSamples = 0; // encoder delay + padding from a LAME tag
};

// Xing/Info (with an optional LAME tag after it) or VBRI in the first frame.
// `frame` holds at least the whole frame.
std::optional<LengthHeader> readLengthHeader(QByteArrayView frame, const FrameHeader &h)
{
    const auto *f = reinterpret_cast<const uchar *>(frame.data());
    const qsizetype n = std::min<qsizetype>(frame.size(), h.frameBytes);
    LengthHeader out;

    const int sideInfo = h.version == 1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    qsizetype p = 4 + sideInfo;
    if (p + 8 <= n && (QByteArrayView(frame.sliced(p, 4)) == "Xing" || QByteArrayView(frame.sliced(p, 4)) == "Info")) {
        out.isVbr = f[p] == 'X';
        const quint32 flags = be32(frame, p + 4);
        p += 8;
        if (flags & 1) {
            if (p + 4 > n)
                return std::nullopt;
            out.frames = be32(frame, p);
            p += 4;
        }
        if (flags & 2) {
            if (p + 4 > n)
                return std::nullopt;
            out.bytes = be32(frame, p);
            p += 4;
        }
        if (flags & 4)
            p += 100; // seek table
        if (flags & 8)
            p += 4; // quality
        // The LAME tag's CRC covers the frame up to the CRC itself; a match tells
        // a real tag from whatever else an encoder left there.
        if (p + 36 <= n && (f[p + 34] << 8 | f[p + 35]) == crc16Arc(f, p + 34)) {
            const int delay = f[p + 21] << 4 | f[p + 22] >> 4;
            const int padding = (f[p + 22] & 0x0F) << 8 | f[p + 23];
            out.trimSamples = delay + padding;
        }
        return out;
    }
    constexpr qsizetype kVbri = 4 + 32;
    if (kVbri + 18 <= n && QByteArrayView(frame.sliced(kVbri, 4)) == "VBRI") {
        out.isVbr = true;
        out.bytes = be32(frame, kVbri + 10);
        out.frames = be32(frame, kVbri + 14);
        return out;
    }
    return std::nullopt;
}

struct FrameCount {
    qint64 frames = 0; // counted, plus an estimate for damaged bytes after them
};

// Follows the frame chain from `start`, reading the file in blocks. Where the
// chain breaks before the end, the rest is estimated at the average frame size
// so far.
FrameCount countFrames(ByteReader &src, qint64 start, qint64 end, const FrameHeader &ref)
{
    constexpr qint64 kBlock = 256 * 1024;
    FrameCount out;
    QByteArray block;
    qint64 blockStart = 0;
    qint64 pos = start;
    while (pos + 4 <= end) {
        if (pos < blockStart || pos + 4 > blockStart + block.size()) {
            blockStart = pos;
            block = src.read(pos, std::min(kBlock, end - pos));
            if (block.size() < 4)
                break;
        }
        const auto h = decodeHeader(bytes(block) + (pos - blockStart));
        if (!h || !sameStream(*h, ref) || pos + h->frameBytes > end)
            break;
        ++out.frames;
        pos += h->frameBytes;
    }
    if (out.frames > 0 && pos < end) {
        const qint64 averageFrame = std::max<qint64>(1, (pos - start) / out.frames);
        out.frames += (end - pos) / averageFrame;
    }
    return out;
}

MpegAudioInfo measure(ByteReader &src)
{
    MpegAudioInfo info;
    const qint64 audioEnd = endOfAudio(src);
    const qint64 searchStart = skipLeadingId3v2(src);
    if (searchStart >= audioEnd)
        return info;

    const QByteArray buf = src.read(searchStart, std::min(kSearchWindow + kLookAhead, audioEnd - searchStart));
    const bool bufReachesEnd = searchStart + buf.size() >= audioEnd;
    const auto *b = bytes(buf);
    const qsizetype n = buf.size();

    // A frame that follows `at` must be there and match, unless the audio ends
    // exactly where the frame ends.
    auto followerFits = [&](qsizetype next, const FrameHeader &ref) -> int {
        if (next == n && bufReachesEnd)
            return 0; // nothing follows
        if (next + 4 > n)
            return -1;
        const auto h = decodeHeader(b + next);
        return h && sameStream(*h, ref) ? 1 : -1;
    };

    std::optional<FrameHeader> first;
    std::optional<FrameHeader> second; // the frame after the first, when there is one
    qsizetype at = 0;
    bool found = false;
    for (; at + 4 <= n && at < kSearchWindow; ++at) {
        if (b[at] != 0xFF)
            continue;
        first = decodeHeader(b + at);
        if (!first)
            continue;
        // One frame header is four likely bytes; two more at the computed
        // distances rule out a chance match in junk or tag data.
        const qsizetype next = at + first->frameBytes;
        const int r1 = followerFits(next, *first);
        if (r1 < 0)
            continue;
        second.reset();
        if (r1 > 0) {
            second = decodeHeader(b + next);
            if (followerFits(next + second->frameBytes, *first) < 0)
                continue;
        }
        found = true;
        break;
    }
    if (!found)
        return {};

    const FrameHeader &h = *first;
    info.version = h.version;
    info.layer = h.layer;
    info.sampleRate = h.sampleRate;
    info.channels = h.mono ? 1 : 2;
    info.audioStart = searchStart + at;
    info.audioBytes = audioEnd - info.audioStart;
    info.bitrateKbps = h.bitrateKbps;

    const auto tag = readLengthHeader(QByteArrayView(buf).sliced(at), h);
    if (tag) {
        info.vbr = tag->isVbr;
        if (second)
            info.bitrateKbps = second->bitrateKbps; // the tag frame's own rate is arbitrary
    }

    const double spf = h.samplesPerFrame;
    bool measured = false;
    if (tag && tag->frames > 0) {
        // The smallest frame this stream can have bounds how many fit in the file.
        const qint64 minFrameBytes =
            frameBytesFor(h.layer, h.version, h.version == 1 ? 32 : 8, h.sampleRate, 0);
        if (tag->frames * minFrameBytes <= info.audioBytes) {
            qint64 samples = tag->frames * h.samplesPerFrame;
            if (tag->trimSamples < samples)
                samples -= tag->trimSamples;
            info.frames = tag->frames;
            info.seconds = double(samples) / h.sampleRate;
            measured = true;
        } else if (tag->bytes >= info.audioBytes) {
            // A cut-off file: the part that is left plays for its share of the whole.
            // (A file cut less deeply keeps the header's length: the byte count some
            // writers give is not reliable enough to scale every file by.)
            const double share = double(info.audioBytes) / double(tag->bytes);
            info.frames = qint64(std::floor(tag->frames * share));
            info.seconds = tag->frames * spf / h.sampleRate * share;
            measured = true;
        }
    }
    if (!measured) {
        // Without a length header only counting the frames gives the length of
        // a stream whose rate changes.
        const FrameCount count = countFrames(src, info.audioStart, audioEnd, h);
        if (count.frames > 0) {
            info.frames = count.frames;
            info.seconds = double(count.frames) * spf / h.sampleRate;
            measured = true;
        }
    }
    if (!measured) {
        info.seconds = double(info.audioBytes) * 8.0 / (info.bitrateKbps * 1000.0);
        // In integers: the floating-point quotient can land just below a whole count.
        const auto bits = static_cast<unsigned __int128>(info.audioBytes) * 8u * unsigned(h.sampleRate);
        info.frames = qint64(bits / (unsigned(info.bitrateKbps) * 1000u * unsigned(h.samplesPerFrame)));
    }
    info.valid = true;
    return info;
}

} // namespace

MpegAudioInfo readMpegAudioInfo(const QString &path)
{
    // Regular files only: opening a FIFO would block.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    ByteReader src(file);
    return measure(src);
}

MpegAudioInfo parseMpegAudio(QByteArrayView file)
{
    ByteReader src(file);
    return measure(src);
}

} // namespace tavlo
