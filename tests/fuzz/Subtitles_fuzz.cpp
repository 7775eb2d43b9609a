#include "FuzzSupport.h"

#include "platform/TextFile.h"
#include "video/Subtitles.h"

#include <algorithm>

namespace {

using fuzz::expect;
using tavlo::SubtitleCue;
using tavlo::SubtitleTrack;

// What textAt must give, found the slow way: every cue that is on, in order.
QString textOn(const QList<SubtitleCue> &cues, qint64 positionMs, int offsetSeconds)
{
    const qint64 t = positionMs - qint64(offsetSeconds) * 1000;
    QStringList on;
    for (const SubtitleCue &c : cues)
        if (c.startMs <= t && t < c.endMs)
            on << c.lines.join(u'\n');
    return on.join(u'\n');
}

QString stamp(qint64 ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

// Parses the bytes as an SRT file; the cues must be well formed and sorted,
// the fast lookup must agree with a plain walk over them, and the cues
// written out as SRT must parse back to the same cues.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = tavlo::splitLines(tavlo::decodeText(fuzz::bytesOf(data, size)));
    const SubtitleTrack track = SubtitleTrack::parse(lines);
    const QList<SubtitleCue> &cues = track.cues();
    expect(track.isEmpty() == cues.isEmpty(), "isEmpty says whether there are cues");
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const SubtitleCue &c = cues[i];
        expect(c.startMs >= 0 && c.startMs < c.endMs, "a cue ends after it starts");
        expect(!c.lines.isEmpty(), "a cue has text");
        for (const QString &l : c.lines)
            expect(!l.trimmed().isEmpty() && !(l.size() && l.back().isSpace()), "cue text is not blank, nor ends in space");
        expect(i == 0 || cues[i - 1].startMs <= c.startMs, "cues are sorted by start");
    }

    // Probe around the first cues' edges, with and without an offset.
    const int offsets[] = {0, -3, 2};
    for (qsizetype i = 0; i < std::min<qsizetype>(cues.size(), 48); ++i) {
        for (const qint64 edge : {cues[i].startMs, cues[i].endMs}) {
            for (const qint64 at : {edge - 1, edge, edge + 1}) {
                for (const int offset : offsets) {
                    const qint64 position = at + qint64(offset) * 1000;
                    expect(track.textAt(position, offset) == textOn(cues, position, offset),
                           "textAt shows every cue that is on");
                }
            }
        }
    }
    expect(track.textAt(-1, 0).isEmpty(), "nothing shows before the start");

    QStringList srt;
    for (qsizetype i = 0; i < cues.size(); ++i)
        srt << QString::number(i + 1) << stamp(cues[i].startMs) + QStringLiteral(" --> ") + stamp(cues[i].endMs)
            << cues[i].lines << QString();
    const SubtitleTrack again = SubtitleTrack::parse(srt);
    expect(again.cues().size() == cues.size(), "written cues parse back, all of them", srt.join(u'|'));
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const SubtitleCue &a = cues[i];
        const SubtitleCue &b = again.cues()[i];
        expect(a.startMs == b.startMs && a.endMs == b.endMs && a.lines == b.lines, "written cues parse back the same");
    }
    return 0;
}
