/*
 * Builds the twelve text fields of an entry from track facts, formats and parses durations and
 * bitrates, picks a row caption, and handles the '#' and '@' marks in playlist names.
 */
#include "PlaylistEntry.h"

#include "metadata/MediaKinds.h"

namespace tavlo {

const char *fieldKey(Field f)
{
    // Indexed by the Field value, so this order must match the enum.
    static constexpr const char *keys[FieldCount] = {"Title", "NumT", "Artist", "Album", "Track", "Year",
                                                     "Duration", "Genre", "Bitrate", "FileName", "Path", "Ext"};
    return keys[index(f)];
}

TrackInfo TrackInfo::forFile(const QString &path)
{
    TrackInfo info;
    // The text after the last '/', e.g. "/music/a.mp3" → "a.mp3"; a path without '/' is kept
    // whole.
    info.fileName = path.section(u'/', -1);
    info.title = info.fileName;
    info.path = path;
    info.ext = extensionText(path);
    return info;
}

QString durationText(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("-");
    // E.g. 3725 → 62 and 5 → "62:05"; 59 → "00:59".
    const qint64 m = seconds / 60;
    const qint64 r = seconds % 60;
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(r, 2, 10, QLatin1Char('0'));
}

qint64 durationSeconds(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    // No colon or a leading one gives 0; "1:2:3" fails too, as "2:3" is no number.
    if (colon <= 0)
        return 0;
    bool okM = false, okS = false;
    const qint64 m = text.left(colon).toLongLong(&okM);
    const qint64 s = text.mid(colon + 1).toLongLong(&okS);
    return okM && okS && m >= 0 && s >= 0 ? m * 60 + s : 0;
}

namespace {
// The playlist file holds one field a line: a tag's line break would shift
// every field after it.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}
} // namespace

QStringList entryFields(const TrackInfo &info, int number)
{
    // The number goes into NumT; duration and bitrate come from their formatters.
    return {oneLine(info.title), QString::number(number),       oneLine(info.artist), oneLine(info.album),
            oneLine(info.track), oneLine(info.year),            durationText(info.durationSeconds),
            oneLine(info.genre), bitrateText(info.bitrateKbps), info.fileName,
            info.path,           info.ext};
}

QString bitrateText(int kbps)
{
    if (kbps < 0)
        return QStringLiteral("-");
    // Zero is "0 kbps"; only a negative rate gives "-".
    return QString::number(kbps) + QLatin1String(" kbps");
}

QString listCaption(const QString &title, const QString &artist, const QString &album,
                    const QString &fileName, bool showAlbums)
{
    // A missing or "-" artist, or an empty title, falls back to the file name.
    if (artist.isEmpty() || title.isEmpty() || artist == QLatin1String("-"))
        return fileName;
    if (showAlbums) {
        if (!album.isEmpty() && album != QLatin1String("-"))
            return album + QLatin1String(" - ") + artist + QLatin1String(" - ") + title;
        return fileName;
    }
    return artist + QLatin1String(" - ") + title;
}

QString filterPlaylistName(const QString &typed)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(typed.size());
    // Each forbidden character is dropped, e.g. "a/b?" → "ab".
    for (const QChar c : typed)
        if (!forbidden.contains(c))
            out += c;
    return out;
}

bool isBlockedName(const QString &name)
{
    return name.startsWith(u'#');
}

bool isExcludedName(const QString &name)
{
    return name.endsWith(u'@');
}

QString toggledBlockMarker(const QString &name)
{
    // "#Rock" ↔ "Rock"; the '@' at the end, as in "#Mix@", is untouched.
    return isBlockedName(name) ? name.mid(1) : QLatin1Char('#') + name;
}

QString toggledExcludeMarker(const QString &name)
{
    return isExcludedName(name) ? name.chopped(1) : name + QLatin1Char('@');
}

} // namespace tavlo
