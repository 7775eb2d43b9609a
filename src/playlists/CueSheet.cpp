/*
 * Parses cue sheets into a CueSheet and turns a parsed sheet into playlist entries. readCueSheet
 * reads the file line by line and splits each line with cueTokens. TITLE and PERFORMER lines go to
 * the most recent TRACK, or to the sheet before any TRACK. INDEX 01 times go through
 * cueTimeSeconds. With normaliseFile set, a missing first FILE is then swapped for the file
 * cueStandInFile finds, located through firstQuotedFile, which reads the raw lines instead of the
 * tokens. cueEntries takes the finished sheet plus the audio file's length and builds one
 * TrackInfo per track.
 */
#include "CueSheet.h"

#include "metadata/MediaKinds.h"
#include "platform/TextFile.h"
#include "playlists/PlaylistEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QtNumeric>

#include <algorithm>

namespace tavlo {

// Linear search; with duplicate numbers the first track wins, and an unknown number gives nullptr.
const CueTrack *CueSheet::track(int number) const
{
    for (const CueTrack &t : tracks)
        if (t.number == number)
            return &t;
    return nullptr;
}

// Example: `FILE "my album.wav" WAVE` gives FILE, my album.wav and WAVE.
std::vector<QString> cueTokens(const QString &line)
{
    std::vector<QString> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        if (line.at(i) == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the line; i then passes n and the loop ends.
            const qsizetype end = close < 0 ? n : close;
            out.push_back(line.mid(i + 1, end - i - 1));
            // Text right after a closing quote starts a new word: `"a"b` gives a and b.
            i = end + 1;
        } else {
            const qsizetype start = i;
            while (i < n && !line.at(i).isSpace())
                ++i;
            out.push_back(line.mid(start, i - start));
        }
    }
    return out;
}

// The frames only have to parse and are dropped. Example: "74:32:50" gives 74 x 60 + 32 = 4472.
// Seconds above 59 are added as they are, so "1:75:00" gives 135.
qint64 cueTimeSeconds(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return -1;
    bool okM = false, okS = false, okF = false;
    const qint64 m = parts[0].toLongLong(&okM);
    const qint64 s = parts[1].toLongLong(&okS);
    parts[2].toInt(&okF);
    qint64 seconds = 0;
    // Negative parts, and minutes so large that the seconds overflow qint64, count as not a time.
    if (!okM || !okS || !okF || m < 0 || s < 0 || qMulOverflow(m, qint64(60), &seconds)
        || qAddOverflow(seconds, s, &seconds))
        return -1;
    return seconds;
}

namespace {

// The file the first line starting with "FILE" names between its first two
// quotes, beside the sheet; empty when there is no such line.
QString firstQuotedFile(const QStringList &lines, const QDir &folder)
{
    for (const QString &line : lines) {
        // Case-sensitive, with no leading spaces allowed, unlike the tokenizer's uppercased key.
        if (!line.startsWith(QLatin1String("FILE")))
            continue;
        const qsizetype open = line.indexOf(u'"');
        const qsizetype close = open < 0 ? -1 : line.indexOf(u'"', open + 1);
        // The first FILE line decides: one without a quoted name ends the search empty.
        if (close < 0)
            return {};
        const QString name = line.mid(open + 1, close - open - 1);
        if (name.isEmpty())
            return {};
        return QDir::cleanPath(name.startsWith(u'/') ? name : folder.path() + u'/' + name);
    }
    return {};
}

} // namespace

QString cueStandInFile(const QString &named, const QString &sheetPath)
{
    const QFileInfo missing(named);
    const QString base = missing.completeBaseName();
    // A name that is only an extension, such as ".wav", has no base to match.
    if (base.isEmpty())
        return {};
    const QString prefix = base + u'.';
    QStringList candidates;
    const QDir folder = missing.absoluteDir();
    const QString sheetName = QFileInfo(sheetPath).absoluteFilePath();
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        // A sheet is never the audio, least of all this one.
        if (!file.fileName().startsWith(prefix, Qt::CaseInsensitive)
            || file.suffix().compare(QLatin1String("cue"), Qt::CaseInsensitive) == 0
            || file.absoluteFilePath() == sheetName)
            continue;
        candidates << file.fileName();
    }
    if (candidates.isEmpty())
        return {};
    // By code point, so the choice does not depend on the locale.
    const QString first = *std::min_element(candidates.cbegin(), candidates.cend());
    // Only the smallest name is tried. Example: for album.wav with album.a.mp3 and album.flac
    // present, album.a.mp3 sorts first, its base "album.a" differs from "album", and the result is
    // empty.
    if (QFileInfo(first).completeBaseName() != base)
        return {};
    return QDir::cleanPath(folder.path() + u'/' + first);
}

std::optional<CueSheet> readCueSheet(const QString &path, CueReadOptions options)
{
    const auto doc = readTextFile(path);
    // An unreadable file gives no sheet at all.
    if (!doc)
        return std::nullopt;
    const QDir folder = QFileInfo(path).absoluteDir();
    CueSheet sheet;
    QString file;
    CueTrack *current = nullptr;
    for (const QString &line : doc->lines) {
        const std::vector<QString> t = cueTokens(line);
        if (t.empty())
            continue;
        const QString key = t[0].toUpper();
        if (key == QLatin1String("FILE")) {
            // Every FILE line counts, even one with no name.
            ++sheet.fileCount;
            if (t.size() < 2)
                continue;
            // Not QDir::absoluteFilePath: it would keep ":name" as a Qt resource.
            file = QDir::cleanPath(t[1].startsWith(u'/') ? t[1] : folder.path() + u'/' + t[1]);
            if (sheet.firstFile.isEmpty())
                sheet.firstFile = file;
        } else if (key == QLatin1String("TRACK") && t.size() >= 2) {
            CueTrack track;
            track.number = t[1].toInt();
            track.numberText = t[1];
            // Each track takes the most recent FILE; tracks before any FILE get an empty file.
            track.file = file;
            sheet.tracks.push_back(track);
            // Taken again after each push_back, because the push may move earlier tracks in
            // memory.
            current = &sheet.tracks.back();
        } else if (key == QLatin1String("INDEX") && t.size() >= 3 && current && t[1].toInt() == 1) {
            const qint64 seconds = cueTimeSeconds(t[2]);
            if (seconds >= 0)
                current->startSeconds = seconds;
        } else if (key == QLatin1String("TITLE") && t.size() >= 2) {
            (current ? current->title : sheet.title) = t[1];
        } else if (key == QLatin1String("PERFORMER") && t.size() >= 2) {
            (current ? current->performer : sheet.performer) = t[1];
        } else if (key == QLatin1String("REM") && t.size() >= 3) {
            const QString what = t[1].toUpper();
            // The rest of the line as written: a genre may be several words.
            const qsizetype at = line.indexOf(t[1], 0, Qt::CaseInsensitive) + t[1].size();
            const QString rest = line.mid(at).trimmed();
            if (what == QLatin1String("GENRE"))
                sheet.genre = rest;
            else if (what == QLatin1String("DATE"))
                sheet.date = rest.left(4);
        }
    }
    if (options.normaliseFile) {
        const QString named = firstQuotedFile(doc->lines, folder);
        if (!named.isEmpty() && !QFileInfo::exists(named)) {
            if (const QString standIn = cueStandInFile(named, path); !standIn.isEmpty()) {
                if (sheet.firstFile == named)
                    sheet.firstFile = standIn;
                for (CueTrack &track : sheet.tracks)
                    if (track.file == named)
                        track.file = standIn;
            }
        }
    }
    return sheet;
}

std::vector<TrackInfo> cueEntries(const CueSheet &sheet, const QString &sheetPath, qint64 audioLengthSeconds)
{
    std::vector<TrackInfo> out;
    // A sheet that names no audio file has nothing to play.
    if (sheet.firstFile.isEmpty())
        return out;
    QString title, performer;
    const QString fileName = QFileInfo(sheet.firstFile).fileName();
    // Its duration is the whole audio length, and it has no title or track number.
    if (sheet.tracks.empty()) {
        // A sheet without tracks stands for its whole file.
        TrackInfo info;
        info.title = QString();
        info.artist = sheet.performer;
        info.album = sheet.title;
        info.track = QString();
        info.year = sheet.date.isEmpty() ? QStringLiteral("-") : sheet.date;
        info.genre = sheet.genre.isEmpty() ? QStringLiteral("-") : sheet.genre;
        info.durationSeconds = audioLengthSeconds;
        info.bitrateKbps = -1;
        info.fileName = fileName;
        info.path = sheetPath;
        info.ext = extensionText(sheetPath);
        out.push_back(info);
        return out;
    }
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack &t = sheet.tracks[i];
        // Empty TITLE or PERFORMER fields carry the previous track's value forward.
        if (!t.title.isEmpty())
            title = t.title;
        if (!t.performer.isEmpty())
            performer = t.performer;
        // Example: starts 0, 200 and 410 with 600 seconds of audio give 200, 210 and 190 seconds.
        const qint64 end = i + 1 < sheet.tracks.size() ? sheet.tracks[i + 1].startSeconds : audioLengthSeconds;
        TrackInfo info;
        info.title = title;
        info.artist = performer.isEmpty() ? sheet.performer : performer;
        info.album = sheet.title;
        info.track = t.numberText;
        info.year = sheet.date.isEmpty() ? QStringLiteral("-") : sheet.date;
        info.genre = sheet.genre.isEmpty() ? QStringLiteral("-") : sheet.genre;
        // Clamped to 0 when a start lies past the next track's start or past the audio's length.
        info.durationSeconds = qMax<qint64>(0, end - t.startSeconds);
        info.bitrateKbps = -1; // shown as "-"
        info.fileName = fileName;
        info.path = sheetPath;
        info.ext = extensionText(sheetPath);
        out.push_back(info);
    }
    return out;
}

} // namespace tavlo
