/*
 * Reads and writes line-based text files while keeping their encoding. Reading detects a
 * byte-order mark or falls back to the locale's encoding, then splits the text into lines. Writing
 * joins the lines with CR LF, puts the same mark back and hands the bytes to the atomic file
 * writer. readTextFile records the detected encoding in the document, so it can be passed back to
 * writeTextFile.
 */
#include "TextFile.h"

#include "AtomicFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tavlo {

namespace {
QString decodeLegacy(const QByteArray &bytes)
{
    // Stateless, so a multi-byte sequence cut off at the end counts as invalid
    // instead of being held back as pending input and lost.
    QStringDecoder system(QStringConverter::System, QStringConverter::Flag::Stateless);
    QString text = system.decode(bytes);
    if (!system.hasError())
        return text;
    // Reached only when the locale decoder reported an error. Latin-1 is the last resort when no
    // Windows-1252 converter exists; it maps every byte, so some text is always returned.
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252.decode(bytes);
    return QString::fromLatin1(bytes);
}
} // namespace

QString decodeText(const QByteArray &bytes, TextEncoding *detected)
{
    TextEncoding encoding = TextEncoding::System;
    QString text;
    // The mark itself is dropped from the text: 3 bytes for UTF-8, 2 for UTF-16. Text without a
    // mark reports System.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = TextEncoding::Utf16LE;
        QStringDecoder dec(QStringConverter::Utf16LE);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = TextEncoding::Utf16BE;
        QStringDecoder dec(QStringConverter::Utf16BE);
        text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else {
        text = decodeLegacy(bytes);
    }
    if (detected)
        *detected = encoding;
    return text;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Example: "a\r\nb\n" gives "a" at index 1 and skips the LF, then "b" at index 4, leaving
        // start at 5, the end, so no empty last line follows. "a\n\nb" gives "a", "" and "b".
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray encodeLines(const QStringList &lines, TextEncoding encoding)
{
    qsizetype chars = 0;
    for (const QString &l : lines)
        chars += l.size() + 2;
    QString text;
    text.reserve(chars);
    for (const QString &l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    // An empty list yields only the mark, or no bytes at all for System.
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE: {
        QStringEncoder enc(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc.encode(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(enc.encode(text));
    }
    case TextEncoding::System:
        break;
    }
    QStringEncoder enc(QStringConverter::System);
    return enc.encode(text);
}

std::optional<TextDocument> readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TextDocument doc;
    doc.lines = splitLines(decodeText(file.readAll(), &doc.encoding));
    return doc;
}

bool writeTextFile(const QString &path, const QStringList &lines, TextEncoding encoding, QString *error)
{
    return writeFileAtomic(path, encodeLines(lines, encoding), error);
}

} // namespace tavlo
