#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// How a text file was (or is to be) encoded. Files we create use the locale's
// encoding without a byte-order mark; a file read with a BOM keeps its encoding.
enum class TextEncoding { System, Utf8Bom, Utf16LE, Utf16BE };

struct TextDocument {
    QStringList lines;
    TextEncoding encoding = TextEncoding::System;
};

// Detects a UTF-8 / UTF-16 byte-order mark, else decodes with the locale's
// encoding; bytes that are not valid there are read as Windows-1252, so old
// 8-bit files still load.
QString decodeText(const QByteArray &bytes, TextEncoding *detected = nullptr);

// CR, LF and CR LF each end a line; a terminator at the very end does not start
// another line.
QStringList splitLines(const QString &text);

// Every line ends with CR LF, the last one included.
QByteArray encodeLines(const QStringList &lines, TextEncoding encoding);

std::optional<TextDocument> readTextFile(const QString &path);

// Writes through a temporary file in the same folder that replaces the old file
// only once it is complete and flushed to disk.
bool writeTextFile(const QString &path, const QStringList &lines,
                   TextEncoding encoding = TextEncoding::System, QString *error = nullptr);

} // namespace tavlo
