#include "metadata/WavFile.h"

#include "metadata/ByteReader.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace tavlo {

std::optional<WavFigures> readWavFigures(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = f.read(36);
    if (head.size() < 36)
        return WavFigures{};
    const bool rf64 = head.startsWith("RF64");
    const qint64 fileSize = f.size();

    // Chunks come in any order: JUNK and bext often precede the format, LIST
    // often sits between the format and the sound. RF64 keeps its sizes past
    // 4 GiB in ds64.
    std::optional<QByteArray> format;
    std::optional<quint64> dataSize;
    std::optional<quint64> ds64DataSize;
    qint64 at = 12;
    for (int chunks = 0; chunks < 64 && at + 8 <= fileSize && !(format && dataSize); ++chunks) {
        if (!f.seek(at))
            break;
        const QByteArray header = f.read(8);
        if (header.size() < 8)
            break;
        quint64 size = le32(header, 4);
        if (header.startsWith("fmt ") && size >= 16) {
            format = f.read(16);
            if (format->size() < 16)
                format.reset();
        } else if (header.startsWith("ds64") && rf64 && size >= 16) {
            ds64DataSize = le64(f.read(16), 8);
        } else if (header.startsWith("data")) {
            dataSize = (size == 0xFFFFFFFFu && ds64DataSize) ? *ds64DataSize : size;
            break; // the sound runs to the end: nothing after it to look at
        }
        at += 8 + qint64(size) + qint64(size & 1);
    }
    // Without a named format chunk, the canonical place.
    const QByteArray fmt = format ? *format : head.mid(20, 16);
    const quint32 byteRate = le32(fmt, 8);
    const quint16 blockAlign = le16(fmt, 12);
    WavFigures w;
    w.bitrateKbps = int(quint64(byteRate) * 8 / 1000);
    if (blockAlign == 0 || byteRate == 0)
        return w;
    if (dataSize) {
        // A size no file can have (an RF64 claim past 2^63 seconds) is no length.
        const quint64 seconds = *dataSize / byteRate;
        if (*dataSize % blockAlign == 0 && seconds <= quint64(std::numeric_limits<qint64>::max()))
            w.durationSeconds = qint64(seconds);
        return w;
    }

    // No data chunk found: the header's own length as the RIFF size gives it.
    const quint64 riffEnd = quint64(le32(head, 4)) + 8;
    const quint64 formatSize = le32(head, 16);
    quint32 nextChunkSize = 0;
    if (formatSize + 24 < quint64(fileSize) && f.seek(qint64(formatSize + 24))) {
        const QByteArray size = f.read(4);
        if (size.size() == 4)
            nextChunkSize = le32(size, 0);
    }
    if (nextChunkSize % blockAlign == 0) {
        const quint64 header = formatSize + 28;
        w.durationSeconds = qint64((riffEnd - std::min(riffEnd, header)) / byteRate);
    }
    return w;
}

} // namespace tavlo
