/*
 * Turns a playlist into the lines of an M3U, PLS, HTML or CSV file, and writes a playlist in a
 * chosen format. Native files go through PlaylistStore; every other format becomes text lines
 * written in the system encoding.
 */
#include "playlists/PlaylistExport.h"

#include "platform/TextFile.h"
#include "playlists/Playlist.h"
#include "playlists/PlaylistStore.h"

namespace tavlo {

namespace {

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QStringList m3uLines(const Playlist &playlist)
{
    QStringList lines{QStringLiteral("#EXTM3U")};
    for (int i = 0; i < playlist.entryCount(); ++i) {
        const QString path = playlist.field(i, Field::Path);
        // In M3U each path is its own line, so a path holding a line break is left out.
        if (holdsLineBreak(path))
            continue;
        // A tag with a line break would end the comment and start a "path".
        QString info = playlist.field(i, Field::Artist) + QStringLiteral(" - ") + playlist.field(i, Field::Title);
        info.replace(u'\r', u' ').replace(u'\n', u' ');
        lines << QStringLiteral("#EXTINF:0,") + info << path;
    }
    return lines;
}

QStringList plsLines(const Playlist &playlist)
{
    QStringList lines{QStringLiteral("[playlist]")};
    // k counts written entries only, so numbers stay consecutive: with the second of three
    // skipped, the others are File1 and File2 and NumberOfEntries=2.
    int k = 0;
    for (int i = 0; i < playlist.entryCount(); ++i) {
        const QString path = playlist.field(i, Field::Path);
        if (holdsLineBreak(path))
            continue;
        QString title = playlist.field(i, Field::Title);
        title.replace(u'\r', u' ').replace(u'\n', u' ');
        const QString n = QString::number(++k);
        lines << QStringLiteral("File") + n + u'=' + path << QStringLiteral("Title") + n + u'=' + title
              << QStringLiteral("Length") + n + QStringLiteral("=0");
    }
    lines << QStringLiteral("NumberOfEntries=") + QString::number(k) << QStringLiteral("Version=2");
    return lines;
}

QStringList htmlLines(const Playlist &playlist)
{
    QStringList lines{QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><title>Tavlo Media Player</title><style type=\"text/css\">"
        "H1 {font-family: Verdana, Arial, Helvetica, sans-serif;}P { font-family: 'Times New Roman', Times, serif; "
        "color: white;}</style></head><body bgcolor=\"#000000\"><P>")};
    // Numbered by position, with no entry skipped; the file name is HTML-escaped.
    for (int i = 0; i < playlist.entryCount(); ++i)
        lines << QString::number(i + 1) + QStringLiteral(". ") + playlist.field(i, Field::FileName).toHtmlEscaped()
                     + QStringLiteral("</br>");
    lines << QStringLiteral("</P></body></html>");
    return lines;
}

QString csvCell(const QString &text)
{
    QString cell = text;
    // "=1+2", "+SUM(…)", "-2+3", "@cmd" would be worked out by a spreadsheet;
    // a lone "-" (an empty field) is only text.
    bool quote = false;
    // E.g. "-5" becomes "'-5", then quoted as "\"'-5\"".
    if (cell.size() > 1 && QStringLiteral("=+-@").contains(cell.front())) {
        cell.prepend(u'\'');
        quote = true;
    }
    if (quote || cell.contains(u';') || cell.contains(u'"') || holdsLineBreak(cell) || cell.startsWith(u' ')
        || cell.endsWith(u' ')) {
        // Inner quotes are doubled, so a"b becomes "a""b".
        cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        cell = u'"' + cell + u'"';
    }
    return cell;
}

QStringList csvLines(const Playlist &playlist)
{
    QStringList lines{QStringLiteral("Title; #; Artist; Album; Track \u2116; Year; Duration; Genre; Bitrate; "
                                     "File name; File path; Ext")};
    constexpr Field kOrder[] = {Field::Title, Field::NumT,     Field::Artist,   Field::Album,
                                Field::Track, Field::Year,     Field::Duration, Field::Genre,
                                Field::Bitrate, Field::FileName, Field::Path,   Field::Ext};
    for (int i = 0; i < playlist.entryCount(); ++i) {
        QStringList cells;
        for (Field f : kOrder)
            cells << csvCell(f == Field::NumT ? QString::number(i + 1) : playlist.field(i, f));
        lines << cells.join(QStringLiteral("; "));
    }
    return lines;
}

bool savePlaylistAs(const Playlist &playlist, const QString &path, PlaylistFileFormat format, QString *error)
{
    switch (format) {
    case PlaylistFileFormat::Tvl:
        return PlaylistStore::writePlaylistFile(path, playlist, error);
    case PlaylistFileFormat::M3u:
    case PlaylistFileFormat::M3u8:
        return writeTextFile(path, m3uLines(playlist), TextEncoding::System, error);
    case PlaylistFileFormat::Pls:
        return writeTextFile(path, plsLines(playlist), TextEncoding::System, error);
    case PlaylistFileFormat::Html:
        return writeTextFile(path, htmlLines(playlist), TextEncoding::System, error);
    case PlaylistFileFormat::Csv:
        return writeTextFile(path, csvLines(playlist), TextEncoding::System, error);
    }
    // Reached only for a value outside the listed formats.
    return false;
}

} // namespace tavlo
