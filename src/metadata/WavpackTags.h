#pragma once

#include "metadata/TagPicture.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavlo {

// The seven texts the player shows for a WavPack file.
struct WavpackTag {
    QString title, artist, album, year, genre, track, comment;
};

struct WavpackStreamInfo {
    int sampleRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
    int averageBitrate = 0; // bits per second, the main file alone
    qint64 sampleCount = 0; // 0 when the file does not say
    qint64 durationSeconds = 0;
};

struct WavpackRead {
    WavpackTag tag;
    WavpackStreamInfo info;
    bool opened = false;
};

// One open gives both the tag and the figures; a file that cannot be opened
// gives empty texts and zero figures. A "<path>c" correction file is used
// when present.
WavpackRead readWavpack(const QString &path);
// The same from bytes in memory; `wvc` is the optional correction data.
WavpackRead readWavpackData(const QByteArray &wv, const QByteArray &wvc = {});

WavpackTag readWavpackTags(const QString &path);
WavpackStreamInfo readWavpackInfo(const QString &path);

// Item names by index: 0 Title, 1 Artist, 2 Album, 3 Comment, 4 Year,
// 5 Track, 6 Disc, 7 Genre, 8 Composer.
enum WavpackItem {
    WavpackTitle,
    WavpackArtist,
    WavpackAlbum,
    WavpackComment,
    WavpackYear,
    WavpackTrack,
    WavpackDisc,
    WavpackGenre,
    WavpackComposer,
};
// Empty outside 0..8.
QString wavpackItemName(int index);

// Sets all the items in one pass (an empty value removes the item). The
// original file is replaced only by a complete, checked copy, so a failure at
// any point leaves it as it was; a correction file is never touched. False when
// the file cannot be opened, is not writable, an index is unknown, or the write
// failed.
bool writeWavpackItems(const QString &path, const QList<QPair<int, QString>> &items);
bool writeWavpackItem(const QString &path, int index, const QString &value);

// The values of item `index` (see WavpackItem), empty ones left out.
QStringList readWavpackValues(const QString &path, int index);
// The pictures of the "Cover Art (...)" items, in tag order.
QList<TagPicture> readWavpackPictures(const QString &path);

struct WavpackEdit {
    // Each item's values, kept apart in one item; no values removes it.
    QList<QPair<int, QStringList>> items;
    // When set, these replace every "Cover Art (...)" item.
    std::optional<QList<TagPicture>> pictures;
};
// As safe as writeWavpackItems. An item key holds one picture only, so of
// several pictures going to the same key (see apeCoverKey) the first is kept.
bool writeWavpackEdit(const QString &path, const WavpackEdit &edit);

} // namespace tavlo
