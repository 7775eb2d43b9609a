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

struct CueReadOptions {
    // "Normalize Cue Sheet if FILE != actual extension": when the sheet's
    // first FILE does not exist, the file beside it with the same base name
    // and another extension stands in for it (album.wav -> album.flac).
    bool normaliseFile = false;
};

// Reads a cue sheet by tokens, so spacing, quoting and three-digit minutes do
// not matter. Relative FILE names resolve against the sheet's folder.
std::optional<CueSheet> readCueSheet(const QString &path, CueReadOptions options = {});

// The file standing in for a missing `named` audio file of the sheet at
// `sheetPath`: of the files in its folder whose names start with its base
// name and a dot (in any case), the first by name, when its own base name is
// exactly the same. Empty when there is none.
QString cueStandInFile(const QString &named, const QString &sheetPath);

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
