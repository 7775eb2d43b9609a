#include "Subtitles.h"

#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace tavlo {

namespace {

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

bool isIndex(const QString &line)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
    return re.match(line).hasMatch();
}

// "hh:mm:ss,mmm --> hh:mm:ss,mmm"; '.' is taken for ',' and anything after the
// end stamp (some writers add position hints) is ignored.
bool parseTimes(const QString &line, qint64 *start, qint64 *end)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,9}):(\d{1,2}):(\d{1,2})(?:[,.](\d{1,3}))?\s*-->\s*)"
        R"((\d{1,9}):(\d{1,2}):(\d{1,2})(?:[,.](\d{1,3}))?(?:\s.*)?$)"));
    // Trimmed first: the pattern's \s knows only ASCII spaces, the rest of
    // the reader every space (a no-break space around a time line included).
    const QRegularExpressionMatch m = re.match(line.trimmed());
    if (!m.hasMatch())
        return false;
    auto stamp = [&m](int first, qint64 *ms) {
        const qint64 h = m.capturedView(first).toLongLong();
        const qint64 min = m.capturedView(first + 1).toLongLong();
        const qint64 s = m.capturedView(first + 2).toLongLong();
        if (min > 59 || s > 59)
            return false;
        // A short fraction is a decimal one: ",5" is half a second.
        const QString frac = m.captured(first + 3).leftJustified(3, u'0');
        *ms = ((h * 60 + min) * 60 + s) * 1000 + frac.toLongLong();
        return true;
    };
    return stamp(1, start) && stamp(5, end);
}

QString withoutTrailingSpace(const QString &line)
{
    qsizetype n = line.size();
    while (n > 0 && line.at(n - 1).isSpace())
        --n;
    return line.left(n);
}

} // namespace

std::optional<SubtitleTrack> SubtitleTrack::load(const QString &path)
{
    const std::optional<TextDocument> doc = readTextFile(path);
    if (!doc)
        return std::nullopt;
    return parse(doc->lines);
}

SubtitleTrack SubtitleTrack::parse(const QStringList &lines)
{
    const qsizetype n = lines.size();
    qint64 start = 0;
    qint64 end = 0;
    // Where the cue starting at line i has its time line, or -1.
    auto timeLineAt = [&](qsizetype i) -> qsizetype {
        if (parseTimes(lines.at(i), &start, &end))
            return i;
        if (i + 1 < n && isIndex(lines.at(i)) && parseTimes(lines.at(i + 1), &start, &end))
            return i + 1;
        return -1;
    };

    SubtitleTrack track;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype t = timeLineAt(i);
        if (t < 0) {
            // Not a cue: step one line, so a broken block never takes the next
            // cue with it.
            ++i;
            continue;
        }
        SubtitleCue cue{start, end, {}};
        qsizetype j = t + 1;
        while (j < n && !isBlank(lines.at(j))) {
            // A number is text unless a time line follows it: then it is the next
            // cue, written without the blank line in between.
            qint64 s, e;
            if (parseTimes(lines.at(j), &s, &e)
                || (j + 1 < n && isIndex(lines.at(j)) && parseTimes(lines.at(j + 1), &s, &e)))
                break;
            cue.lines.append(withoutTrailingSpace(lines.at(j)));
            ++j;
        }
        if (!cue.lines.isEmpty() && cue.startMs < cue.endMs)
            track.m_cues.append(std::move(cue));
        i = j;
    }

    std::stable_sort(track.m_cues.begin(), track.m_cues.end(),
                     [](const SubtitleCue &a, const SubtitleCue &b) { return a.startMs < b.startMs; });
    track.m_reach.reserve(track.m_cues.size());
    qint64 reach = std::numeric_limits<qint64>::min();
    for (const SubtitleCue &c : std::as_const(track.m_cues)) {
        reach = std::max(reach, c.endMs);
        track.m_reach.append(reach);
    }
    return track;
}

QString SubtitleTrack::textAt(qint64 positionMs, int offsetSeconds) const
{
    const qint64 t = positionMs - qint64(offsetSeconds) * 1000;
    // The first cue that starts after t; only cues before it can be on.
    const auto after = std::upper_bound(m_cues.cbegin(), m_cues.cend(), t,
                                        [](qint64 v, const SubtitleCue &c) { return v < c.startMs; });
    QStringList on;
    for (qsizetype k = (after - m_cues.cbegin()) - 1; k >= 0 && m_reach.at(k) > t; --k) {
        if (m_cues.at(k).endMs > t)
            on.prepend(m_cues.at(k).lines.join(u'\n'));
    }
    return on.join(u'\n');
}

QString findSubtitleFile(const QString &videoPath)
{
    const QFileInfo video(videoPath);
    const QDir dir = video.absoluteDir();
    const QString base = video.completeBaseName();
    QStringList names;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries)
        names.append(e.fileName());
    for (const QLatin1String suffix : {QLatin1String(".srt"), QLatin1String(".txt")}) {
        const QString wanted = base + suffix;
        if (names.contains(wanted))
            return dir.filePath(wanted);
        for (const QString &name : std::as_const(names)) {
            if (name.size() == wanted.size() && name.startsWith(base)
                && name.endsWith(suffix, Qt::CaseInsensitive))
                return dir.filePath(name);
        }
    }
    return {};
}

} // namespace tavlo
