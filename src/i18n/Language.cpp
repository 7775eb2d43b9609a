/*
 * Keeps the language in use: the folder, the applied file, its author suffix and the twenty
 * messages taken from its MSG section. apply() reads a file from the folder and hands it to
 * applyFile(). applyFile() caches everything, bumps the generation and emits applied(), which
 * listeners use to retranslate.
 */
#include "Language.h"

#include <QDir>

namespace tavlo {

Language::Language(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder))
{
    // Before any file is applied, every message reads "-", the same as an out-of-range index.
    m_messages.fill(QStringLiteral("-"));
}

void Language::apply(const QString &fileName)
{
    applyFile(fileName, LanguageFile::read(QDir(m_folder).filePath(fileName)));
}

void Language::applyFile(const QString &fileName, const LanguageFile &file)
{
    m_fileName = fileName;
    m_file = file;
    m_authorSuffix = QLatin1Char(' ') + m_file.author();
    // Message i comes from MSG/i; a missing key leaves "-".
    for (int i = 0; i < kMessages; ++i)
        m_messages[size_t(i)] = m_file.text(QStringLiteral("MSG"), QString::number(i), QStringLiteral("-"));
    // The generation is counted before the signal, so listeners already see the new value.
    ++m_generation;
    emit applied();
}

QString Language::message(int index) const
{
    return index >= 0 && index < kMessages ? m_messages[size_t(index)] : QStringLiteral("-");
}

QString Language::hotKeyActionName(int row, const QString &builtIn) const
{
    if (row < 0 || row >= kHotKeyNames)
        return builtIn;
    return m_file.text(QStringLiteral("HOTKEYACTION"), QString::number(row), builtIn);
}

QStringList Language::entries() const
{
    QDir dir(m_folder);
    QStringList names = dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    QStringList list;
    for (const QString &name : names)
        list << name + QLatin1Char(' ') + LanguageFile::read(dir.filePath(name)).author();
    return list;
}

QString Language::fileNameOf(const QString &entry)
{
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    // Example: "de.lng AUTHOR" has its dot at 2, so left(6) gives "de.lng". An entry without a dot
    // is returned whole.
    return dot < 0 ? entry : entry.left(dot + 4);
}

} // namespace tavlo
