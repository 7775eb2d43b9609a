/*
 * Fuzzes the PLS reader. The input is written to a scratch file and read, and the paths it yields
 * are checked against the decoded lines and against isResolved before they are written out again
 * and reread.
 */
#include "FuzzSupport.h"

#include "platform/TextFile.h"
#include "playlists/PlaylistFiles.h"

#include <QRegularExpression>

namespace {

// Counts a path as resolved if it starts with a scheme of at least two characters followed by ://,
// is an absolute slash path already in QDir::cleanPath form, or has a colon as its second
// character, as in C:\x.
bool isResolved(const QString &path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    if (scheme.match(path).hasMatch())
        return true;
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path) == path;
    return path.size() >= 2 && path.at(1) == u':';
}

} // namespace

// Reads the bytes as a PLS list, checks each path it gave, then writes those
// paths as a PLS list of our own and reads them back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tavlo;
    using fuzz::expect;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeFile(QStringLiteral("list.pls"), bytes);
    const QStringList paths = readPls(path);
    const QStringList lines = splitLines(decodeText(bytes));
    // There must be fewer paths than lines, since the header takes one; the std::max lets an input
    // with no lines pass when it yields no paths.
    expect(paths.size() < std::max<qsizetype>(1, lines.size()), "at most one path per line after the header");
    expect(paths.isEmpty() || lines.first().compare(QLatin1String("[playlist]"), Qt::CaseInsensitive) == 0,
           "paths come only from a list that starts with its header");

    QStringList written{QStringLiteral("[Playlist]")};
    for (qsizetype i = 0; i < paths.size(); ++i) {
        expect(!paths[i].isEmpty() && isResolved(paths[i]), "every path is resolved", paths[i]);
        written << QStringLiteral("File%1=").arg(i + 1) + paths[i] << QStringLiteral("Title%1=x").arg(i + 1);
    }
    written << QStringLiteral("NumberOfEntries=%1").arg(paths.size()) << QStringLiteral("Version=2");
    // The list is rewritten in UTF-16LE whatever the input's encoding was, so the reread also goes
    // through that decoding.
    const QString again = fuzz::writeFile(QStringLiteral("again.pls"), encodeLines(written, TextEncoding::Utf16LE));
    expect(readPls(again) == paths, "written paths read back unchanged");
    return 0;
}
