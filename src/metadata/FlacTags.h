#pragma once

#include "metadata/TagPicture.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavlo {

struct FlacTag {
    QString title, artist, album, date, genre, trackNumber, comment;
};

struct FlacStreamInfo {
    int sampleRate = 0, channels = 0, bitsPerSample = 0;
    qint64 totalSamples = 0;
    qint64 durationSeconds = 0; // whole seconds
    qint64 audioBytes = 0;      // the frames alone, metadata and pictures left out; 0: not known
};

// The first Vorbis comment block of a file that starts with "fLaC"; empty
// texts for anything else.
FlacTag readFlacTags(const QString &path);

// The stream information block; zeros when there is none.
FlacStreamInfo readFlacInfo(const QString &path);

// Both of the above from one pass over the file's metadata.
struct FlacRead {
    FlacTag tag;
    FlacStreamInfo info;
};
FlacRead readFlac(const QString &path);

// Stores comments (upper-case names such as TITLE, ARTIST, TRACKNUMBER) in one
// pass: each replaces every comment of the same name, or is appended. A file
// without a comment block gets one. The file is rewritten through a copy in the
// same folder, so an interrupted save leaves the old file whole. False when the
// file is not FLAC, cannot be written, or a name is not a valid field name.
bool writeFlacFields(const QString &path, const QList<QPair<QString, QString>> &fields);
bool writeFlacField(const QString &path, const QString &name, const QString &value);

// Every comment of the first comment block in stored order: the name as
// stored, the value as text. Empty for a file writeFlacEdit would not take.
QList<QPair<QString, QString>> readFlacComments(const QString &path);
// Every PICTURE block, in file order.
QList<TagPicture> readFlacPictures(const QString &path);

struct FlacEdit {
    // Each replaces every comment of its name (letter case aside) by one
    // comment per value, where the first of them was; no values removes them.
    QList<QPair<QString, QStringList>> fields;
    // When set, these replace every PICTURE block.
    std::optional<QList<TagPicture>> pictures;
};
// One rewrite, as safe as writeFlacFields. False, with the file unchanged,
// also for a picture or comment block too large for FLAC (16 MB).
bool writeFlacEdit(const QString &path, const FlacEdit &edit);

} // namespace tavlo
