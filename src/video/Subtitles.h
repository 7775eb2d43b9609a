#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavlo {

struct SubtitleCue {
    qint64 startMs = 0;
    qint64 endMs = 0; // exclusive
    QStringList lines;
};

// The timed texts of one SRT file (a *.txt subtitle file has the same layout).
// Cues are kept sorted by start; cues with the same start keep their file order.
class SubtitleTrack {
public:
    // Reads the file with byte-order-mark detection. Nothing when the file
    // cannot be read; a readable file without a single valid cue gives an empty
    // track.
    static std::optional<SubtitleTrack> load(const QString &path);

    // A block is an optional index line, the time line and every text line up
    // to a blank line or to the next index + time pair. Blocks without a valid
    // time line, without text, or whose end is not after their start are skipped.
    static SubtitleTrack parse(const QStringList &lines);

    // The text at `positionMs` with every cue moved `offsetSeconds` later
    // (negative: earlier). A cue shows from its start up to, not including, its
    // end. Cues that overlap are all shown, the one that started first on top;
    // the lines of one cue are joined with '\n'. Empty when nothing is on.
    QString textAt(qint64 positionMs, int offsetSeconds) const;

    const QList<SubtitleCue> &cues() const { return m_cues; }
    bool isEmpty() const { return m_cues.isEmpty(); }

private:
    QList<SubtitleCue> m_cues;
    // m_reach[i] is the latest end among cues 0..i, so a lookup can stop walking
    // back once no earlier cue can still be on.
    QList<qint64> m_reach;
};

// The subtitle file that goes with a video: the same name with ".srt", else
// with ".txt", in the video's folder. The suffix may be in any letter case;
// an exact match wins. Empty when there is none.
QString findSubtitleFile(const QString &videoPath);

} // namespace tavlo
