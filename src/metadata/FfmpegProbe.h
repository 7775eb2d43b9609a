#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tavlo {

// Tags and length of a file that FFmpeg's demuxers understand (AAC, MP4,
// Musepack, Speex, TTA): what the player reads for formats without a tag
// reader of its own.
struct FfmpegTags {
    double seconds = 0;
    qint64 fileSize = 0;
    QString title, artist, album, track, year, genre, comment;
    // The REPLAYGAIN_* tags found (an MP4's iTunes items come under these
    // names too), as name and value.
    QList<QPair<QString, QString>> replayGain;
};

// Nothing when no demuxer accepts the file or it holds no audio.
std::optional<FfmpegTags> probeWithFfmpeg(const QString &path);

} // namespace tavlo
