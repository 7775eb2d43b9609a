#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace tavlo {

// Stream figures of a Monkey's Audio file.
struct ApeInfo {
    int sampleRate = 0, bitsPerSample = 0, channels = 0, averageBitrateKbps = 0;
    qint64 lengthMs = 0;
};

struct ApeRead {
    ApeInfo info;
    // 128 bytes in ID3v1 layout: "TAG", title 30, artist 30, album 30, year 4,
    // comment 28, 0, track byte, genre byte. Empty when the file has no tag
    // (or is not a Monkey's Audio file at all).
    QByteArray id3v1Record;
    // The stream header was understood; the figures are zero otherwise. The tag
    // can be present even when the header is damaged.
    bool opened = false;
};

// Reads the header and the tag of a ".ape" file. The APEv2 tag at the end of the
// file wins over an ID3v1 tag; a leading ID3v2 tag is skipped.
// The average bitrate is the whole file's size in bits divided by the length in
// milliseconds, truncated (so it counts tags and headers, like the codec's own
// figure does).
ApeRead readApe(const QString &path);
// `device` must be open for reading and seekable.
ApeRead readApe(QIODevice &device);
ApeRead readApeBytes(const QByteArray &bytes);

} // namespace tavlo
