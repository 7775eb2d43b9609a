#include "metadata/Id3v2Text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tavlo::id3v2text {
// Latin-1 by the standard, but many taggers wrote the system code page: UTF-8
// when it is valid, else Windows-1252 (a superset of Latin-1's printable range).
QString decodeLegacy(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252.decode(bytes);
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    bytes.truncate(bytes.size() & ~qsizetype(1));
    QStringDecoder dec(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                       QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}

QString decodeString(QByteArrayView bytes, quint8 encoding)
{
    switch (encoding) {
    case 0:
        return decodeLegacy(bytes);
    case 1:
        // Either byte order may be marked; a missing mark is taken as little-endian,
        // the order nearly every writer uses.
        if (bytes.startsWith("\xFE\xFF"))
            return decodeUtf16(bytes.sliced(2), true);
        if (bytes.startsWith("\xFF\xFE"))
            return decodeUtf16(bytes.sliced(2), false);
        return decodeUtf16(bytes, false);
    case 2:
        return decodeUtf16(bytes, true);
    case 3:
        return QString::fromUtf8(bytes.constData(), bytes.size());
    default:
        return {};
    }
}

bool isWide(quint8 encoding)
{
    return encoding == 1 || encoding == 2;
}

// The bytes of one string starting at `pos`, up to its terminator (or the end);
// `pos` moves past the terminator.
QByteArrayView takeString(QByteArrayView body, quint8 encoding, qsizetype &pos)
{
    const qsizetype start = qMin(pos, body.size());
    qsizetype i = start;
    if (isWide(encoding)) {
        while (i + 1 < body.size() && !(body[i] == '\0' && body[i + 1] == '\0'))
            i += 2;
        if (i + 1 >= body.size()) {
            pos = body.size();
            return body.sliced(start);
        }
        pos = i + 2;
    } else {
        while (i < body.size() && body[i] != '\0')
            ++i;
        if (i >= body.size()) {
            pos = body.size();
            return body.sliced(start);
        }
        pos = i + 1;
    }
    return body.sliced(start, i - start);
}

QByteArray terminator(quint8 encoding)
{
    return isWide(encoding) ? QByteArray(2, '\0') : QByteArray(1, '\0');
}

QByteArray utf16WithBom(const QString &text)
{
    QStringEncoder enc(QStringConverter::Utf16LE);
    QByteArray b("\xFF\xFE", 2);
    b += QByteArray(enc.encode(text));
    return b;
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

} // namespace tavlo::id3v2text
