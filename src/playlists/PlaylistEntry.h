#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tavlo {

// The twelve text fields of an entry, in the order they are held and stored.
enum class Field : int {
    Title, NumT, Artist, Album, Track, Year, Duration, Genre, Bitrate, FileName, Path, Ext
};
inline constexpr int FieldCount = 12;

constexpr int index(Field f) { return static_cast<int>(f); }

// The column key under which each field's layout is stored ("Title", "NumT", ...).
const char *fieldKey(Field f);

// What a reader knows of a track; becomes one entry.
struct TrackInfo {
    QString title;
    QString artist = QStringLiteral("-");
    QString album = QStringLiteral("-");
    QString track = QStringLiteral("-");
    QString year = QStringLiteral("-");
    qint64 durationSeconds = 0;
    QString genre = QStringLiteral("-");
    int bitrateKbps = 0;
    QString fileName;
    QString path;
    QString ext;

    // A file the player knows nothing more about: its name as title, "-" elsewhere.
    static TrackInfo forFile(const QString &path);
};

// The twelve stored fields of an entry made from `info`, numbered `number`.
QStringList entryFields(const TrackInfo &info, int number);

// "-" for zero or less; minutes (two digits at least) ":" seconds; no hours.
QString durationText(qint64 seconds);
// Reads a duration text back: "62:05" → 3725; "-" or anything else → 0.
qint64 durationSeconds(const QString &text);
// "N kbps"; "-" for a negative rate (an entry that has none, like a cue track).
QString bitrateText(int kbps);

// The caption a row gets in the list view style.
QString listCaption(const QString &title, const QString &artist, const QString &album,
                    const QString &fileName, bool showAlbums);

// Typed playlist names never hold \ / : * ? " < > |.
QString filterPlaylistName(const QString &typed);

bool isBlockedName(const QString &name);
bool isExcludedName(const QString &name);
QString toggledBlockMarker(const QString &name);
QString toggledExcludeMarker(const QString &name);

} // namespace tavlo
