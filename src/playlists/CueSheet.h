#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tavlo {

struct CueTrack {
    int number = 0;
    QString file;         // the audio file, absolute
    qint64 startSeconds = 0; // INDEX 01, whole seconds (frames dropped)
    QString title;
    QString performer;
};

struct CueSheet {
    QString title;
    QString performer;
    std::vector<CueTrack> tracks;

    const CueTrack *track(int number) const;
    // The first FILE the sheet names.
    QString firstFile;
};

// Reads a cue sheet by tokens, so spacing, quoting and three-digit minutes do
// not matter. Relative FILE names resolve against the sheet's folder.
std::optional<CueSheet> readCueSheet(const QString &path);

// Splits a cue sheet line into words; a quoted word keeps its spaces.
std::vector<QString> cueTokens(const QString &line);
// "mm:ss:ff" → whole seconds; -1 when it is not a time.
qint64 cueTimeSeconds(const QString &text);

} // namespace tavlo
