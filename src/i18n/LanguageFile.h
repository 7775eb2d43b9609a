#pragma once

#include "platform/IniFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavlo {

// A language file (`*.lng`): INI text whose sections and keys name the
// controls and messages they replace. Reading never fails: a missing or
// unreadable file is an empty one, and every lookup then misses.
class LanguageFile {
public:
    LanguageFile() = default;
    static LanguageFile read(const QString &path);
    static LanguageFile fromBytes(const QByteArray &bytes);

    std::optional<QString> text(const QString &section, const QString &key) const;
    // The file's text, or `current` when the file lacks it.
    QString text(const QString &section, const QString &key, const QString &current) const;
    // `FILE`/`AUTHOR`, empty when missing.
    QString author() const;

private:
    IniFile m_ini;
};

// How the bytes of a language file become text: a UTF-16 byte-order mark
// means UTF-16, a UTF-8 mark or bytes that are valid UTF-8 mean UTF-8, and
// anything else is Windows-1252 (files made on other systems are 8-bit ANSI).
QString decodeLanguageText(const QByteArray &bytes);

} // namespace tavlo
