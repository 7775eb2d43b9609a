#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text encodings of ID3v2 frames (0 Latin-1, 1 UTF-16 with BOM,
// 2 UTF-16BE, 3 UTF-8): decoding, terminators and the choice when writing.
namespace tavlo::id3v2text {

QString decodeLegacy(QByteArrayView bytes);
QString decodeUtf16(QByteArrayView bytes, bool bigEndian);
QString decodeString(QByteArrayView bytes, quint8 encoding);
bool isWide(quint8 encoding);
QByteArrayView takeString(QByteArrayView body, quint8 encoding, qsizetype &pos);
QByteArray terminator(quint8 encoding);
QByteArray utf16WithBom(const QString &text);
bool isAscii(const QString &text);

} // namespace tavlo::id3v2text
