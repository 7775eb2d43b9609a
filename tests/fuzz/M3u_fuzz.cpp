#include "FuzzSupport.h"

#include "platform/TextFile.h"
#include "playlists/PlaylistFiles.h"

#include <QRegularExpression>

namespace {

// What a resolved playlist line may be: an address, a clean absolute path, or
// a Windows drive path kept as written.
bool isResolved(const QString &path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    if (scheme.match(path).hasMatch())
        return true;
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path) == path;
    return path.size() >= 2 && path.at(1) == u':';
}

bool hasControlCharacters(const QString &path)
{
    for (const QChar c : path)
        if (c.unicode() < 0x20 && c != u'\t')
            return true;
    return false;
}

} // namespace

// Reads the bytes as an M3U list, checks each path it gave, then writes those
// paths as an extended M3U list and reads them back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tavlo;
    using fuzz::expect;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeFile(QStringLiteral("list.m3u"), bytes);
    const QStringList paths = readM3u(path);
    expect(paths.size() <= splitLines(decodeText(bytes)).size(), "at most one path per line");
    QStringList kept;
    for (const QString &p : paths) {
        expect(!p.isEmpty() && isResolved(p), "every path is resolved", p);
        expect(!hasControlCharacters(p), "no path holds control characters");
        if (!p.startsWith(u'#'))
            kept << p;
    }

    const QString again = fuzz::writeFile(QStringLiteral("again.m3u8"),
                                          encodeLines(QStringList{QStringLiteral("#EXTM3U")} + kept, TextEncoding::Utf16BE));
    expect(readM3u(again) == kept, "written paths read back unchanged");
    return 0;
}
