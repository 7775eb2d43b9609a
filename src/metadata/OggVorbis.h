#pragma once

#include <QByteArray>
#include <QString>

namespace tavlo {

// Figures and comments of an Ogg Vorbis (or Opus, or FLAC in Ogg) file. A file that cannot
// be read as one gives empty texts and zero figures.
struct OggInfo {
    float duration = 0; // seconds
    int bitrateKbps = 0;
    int sampleRate = 0;
    int channels = 0;
    QString title, artist, album, date, genre, trackNumber, comment, performer, description;
};

OggInfo readOgg(const QString &path);

// The same reader over bytes already in memory (the whole file).
OggInfo readOggData(const QByteArray &data);

} // namespace tavlo
