/*
 * Builds clipboard data for files: each path is made absolute once and offered as encoded file
 * URLs in two URL formats and as plain text.
 */
#include "platform/FileClipboard.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace tavlo {

std::unique_ptr<QMimeData> fileClipboardData(const QStringList &paths)
{
    QByteArrayList urls;
    QStringList absolute;
    for (const QString &path : paths) {
        absolute << QFileInfo(path).absoluteFilePath();
        urls << QUrl::fromLocalFile(absolute.last()).toEncoded();
    }
    auto data = std::make_unique<QMimeData>();
    // The list's own line ends are CR LF (RFC 2483).
    data->setData(QStringLiteral("text/uri-list"), urls.join("\r\n") + "\r\n");
    // GNOME's format separates URLs with a bare newline and ends without one.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + urls.join('\n'));
    data->setData(QStringLiteral("text/plain"), absolute.join(u'\n').toUtf8());
    return data;
}

} // namespace tavlo
