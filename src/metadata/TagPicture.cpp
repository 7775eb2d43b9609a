/*
 * Guesses a picture's MIME type from its leading bytes and turns a MIME type into a file
 * extension; both return empty for anything outside the five image kinds listed.
 */
#include "TagPicture.h"

namespace tavlo {

QString pictureMimeType(const QByteArray &data)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    if (data.startsWith("BM"))
        return QStringLiteral("image/bmp");
    // WebP sits inside a RIFF container, so the form type at byte 8 tells it apart from other RIFF
    // files.
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return {};
}

QString pictureExtension(const QString &mimeType)
{
    // Lower-casing first means "IMAGE/PNG" also gives "png".
    const QString type = mimeType.toLower();
    if (type == u"image/jpeg" || type == u"image/jpg")
        return QStringLiteral("jpg");
    for (const char *known : {"png", "gif", "bmp", "webp"})
        if (type == QLatin1String("image/") + QLatin1String(known))
            return QLatin1String(known);
    return {};
}

} // namespace tavlo
