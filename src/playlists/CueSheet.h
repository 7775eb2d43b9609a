#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tavlo {

struct CueTrack {
    int number = 0;
    QString numberText;   // the number as the sheet writes it ("01")
    QString file;         // the audio file, absolute
    qint64 startSeconds = 0; // INDEX 01, whole seconds (frames dropped)
    QString title;
    QString performer;
};

struct CueSheet {
    QString title;
    QString performer;
    QString genre; // REM GENRE, empty when the sheet has none
    QString date;  // REM DATE
    std::vector<CueTrack> tracks;
    int fileCount = 0; // FILE lines

    const CueTrack *track(int number) const;
    // The first FILE the sheet names.
    QString firstFile;
};

// Reads a cue sheet by tokens, so spacing, quoting and three-digit minutes do
// not matter. Relative FILE names resolve against the sheet's folder.
std::optional<CueSheet> readCueSheet(const QString &path);

// The playlist entries of a sheet's tracks: each titled and credited as the
// sheet says (a track without its own TITLE or PERFORMER keeps the previous
// track's), timed by the next track's start, the last one by the audio file's
// length. Their path is the sheet itself.
struct TrackInfo;
std::vector<TrackInfo> cueEntries(const CueSheet &sheet, const QString &sheetPath, qint64 audioLengthSeconds);

// Splits a cue sheet line into words; a quoted word keeps its spaces.
std::vector<QString> cueTokens(const QString &line);
// "mm:ss:ff" → whole seconds; -1 when it is not a time.
qint64 cueTimeSeconds(const QString &text);

} // namespace tavlo
