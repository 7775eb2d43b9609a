/*
 * Turns language-file bytes into INI data by decoding, splitting into lines and parsing; lookups
 * then tell a missing key (nullopt) from a present one. read() yields an empty file whenever the
 * path cannot be opened.
 */
#include "LanguageFile.h"

#include "platform/TextFile.h"

#include <QFile>
#include <QStringDecoder>

namespace tavlo {

QString decodeLanguageText(const QByteArray &bytes)
{
    // A byte-order mark decides the encoding before any guessing.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF"))
        return decodeText(bytes);
    // The stateless decoder decodes everything in one call, so hasError() covers the whole input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    // Latin-1 is used when the system offers no windows-1252 codec.
    return cp1252.isValid() ? cp1252.decode(bytes) : QString::fromLatin1(bytes);
}

LanguageFile LanguageFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(file.readAll());
}

LanguageFile LanguageFile::fromBytes(const QByteArray &bytes)
{
    LanguageFile f;
    f.m_ini.parse(splitLines(decodeLanguageText(bytes)));
    return f;
}

std::optional<QString> LanguageFile::text(const QString &section, const QString &key) const
{
    // A key that exists with an empty value still counts as found.
    if (!m_ini.hasKey(section, key))
        return std::nullopt;
    return m_ini.readString(section, key);
}

QString LanguageFile::text(const QString &section, const QString &key, const QString &current) const
{
    return text(section, key).value_or(current);
}

QString LanguageFile::author() const
{
    return text(QStringLiteral("FILE"), QStringLiteral("AUTHOR"), QString());
}

} // namespace tavlo
