#include "playlists/PlaylistFiles.h"

#include "platform/TextFile.h"
#include "playlists/PlaylistEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavlo {

namespace {

// A line with control characters (a zero byte, above all) names no file: it is
// binary or damaged text, and the file system would only complain of it.
bool namesAFile(QStringView line)
{
    for (const QChar c : line)
        if (c.unicode() < 0x20 && c != u'\t')
            return false;
    return true;
}

} // namespace

bool isAddress(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    return scheme.match(text).hasMatch();
}

QString resolvePlaylistPath(const QString &playlistPath, const QString &text)
{
    if (isAddress(text))
        return text;
    // Only a leading '/' makes a path absolute: Qt's own test would also take
    // ":name" for one of its built-in resources.
    const QString folder = QFileInfo(playlistPath).absolutePath();
    auto inFolder = [&folder](const QString &p) { return p.startsWith(u'/') ? p : folder + u'/' + p; };
    QString path = text;
    if (path.contains(u'\\') && !QFileInfo::exists(inFolder(path)))
        path.replace(u'\\', u'/');
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    // "C:\..." keeps its form: it names a drive this machine does not have.
    if (path.size() >= 2 && path.at(1) == u':')
        return text;
    return QDir::cleanPath(inFolder(path));
}

QStringList readM3u(const QString &path)
{
    const auto doc = readTextFile(path);
    QStringList out;
    if (!doc || doc->lines.isEmpty())
        return out;
    const QString &first = doc->lines.first();
    if (first == QLatin1String("#EXTM3U") || first == QLatin1String("#M3U")) {
        for (qsizetype i = 1; i < doc->lines.size(); ++i) {
            const QString &line = doc->lines.at(i);
            if (!line.isEmpty() && !line.startsWith(u'#') && namesAFile(line))
                out << resolvePlaylistPath(path, line);
        }
    } else {
        for (const QString &line : doc->lines)
            if (namesAFile(line))
                out << resolvePlaylistPath(path, line.trimmed());
    }
    return out;
}

QStringList readPls(const QString &path)
{
    const auto doc = readTextFile(path);
    QStringList out;
    if (!doc || doc->lines.isEmpty() || doc->lines.first().toLower() != QLatin1String("[playlist]"))
        return out;
    for (qsizetype i = 1; i < doc->lines.size(); ++i) {
        const QString &line = doc->lines.at(i);
        const qsizetype eq = line.indexOf(u'=');
        if (line.isEmpty() || (line.at(0) != u'f' && line.at(0) != u'F') || eq < 0 || !namesAFile(line.mid(eq + 1)))
            continue;
        out << resolvePlaylistPath(path, line.mid(eq + 1));
    }
    return out;
}

QStringList readNativePlaylistPaths(const QString &path)
{
    const auto doc = readTextFile(path);
    QStringList out;
    if (!doc)
        return out;
    const int pathField = int(Field::Path);
    // Through UTF-8 as the entries keep their texts, so a broken UTF-16
    // surrogate reads the same here as in the entry.
    for (qsizetype i = pathField; i < doc->lines.size(); i += FieldCount)
        out << QString::fromUtf8(doc->lines.at(i).toUtf8());
    return out;
}

} // namespace tavlo
