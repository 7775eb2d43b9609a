/*
 * Holds an INI document in memory as an ordered list of sections, each an ordered list of key and
 * value entries, and answers reads and writes in the manner of the profile-string functions. load
 * reads the file through readTextFile, remembers its encoding and hands the lines to parse; save
 * writes toLines back in that encoding. Every lookup goes through findSection, findEntry or
 * sectionFor, which match names without regard to case, so a section or key is found whatever
 * spelling the caller uses.
 */
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace tavlo {

namespace {
// Every section and key match in this file goes through here, so "Video" and "VIDEO" name one
// section.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The profile functions drop one pair of quotes around a value.
QString unquote(QString value)
{
    // Only a matching pair is dropped: "abc" in double quotes gives abc, while a value opening
    // with one kind of quote and closing with the other stays as written, and so does a lone
    // quote.
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}
} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::load()
{
    // Cleared before reading so a failed load leaves no sections; the encoding keeps its earlier
    // value then.
    m_sections.clear();
    const auto doc = readTextFile(m_path);
    if (!doc)
        return false;
    // Kept so that save writes the file back in the encoding it came in.
    m_encoding = doc->encoding;
    parse(doc->lines);
    return true;
}

void IniFile::parse(const QStringList &lines)
{
    m_sections.clear();
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // With "[Audio]" close is 6 and mid(1, 5) gives Audio; with no closing bracket the
            // whole rest of the line after [ is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // A repeated header reopens the section found first, so its keys join that one.
            current = &sectionFor(name);
            continue;
        }
        // Key lines before the first header belong to no section and are dropped.
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without = and lines starting with it, which would give an empty key.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        bool known = false;
        for (const Entry &e : current->entries)
            known = known || sameName(e.key, key);
        if (!known) // the first of duplicate keys is the one that is read
            current->entries.push_back({key, unquote(line.mid(eq + 1))});
    }
}

QStringList IniFile::toLines() const
{
    QStringList lines;
    for (const Section &s : m_sections) {
        lines << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const Entry &e : s.entries)
            lines << e.key + QLatin1Char('=') + e.value;
    }
    return lines;
}

bool IniFile::save(QString *error) const
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    // Written in the encoding load found, or System for a document that was never loaded.
    return writeTextFile(m_path, toLines(), m_encoding, error);
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section &IniFile::sectionFor(const QString &name)
{
    for (Section &s : m_sections)
        if (sameName(s.name, name))
            return s;
    // New sections go to the end, so toLines writes them after those read from the file.
    m_sections.push_back({name, {}});
    return m_sections.back();
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (sameName(e.key, key))
                return &e;
    return nullptr;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            names << e.key;
    return names;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Entry *e = findEntry(section, key);
    if (!e || e->value.isEmpty())
        return def;
    bool ok = false;
    // Decimal is tried first: "42" gives 42, while "$1F" fails here and then reads as 31 below, as
    // does "0x1F".
    int value = e->value.toInt(&ok, 10);
    if (!ok && e->value.startsWith(u'$')) // hexadecimal as Delphi writes it
        value = e->value.mid(1).toInt(&ok, 16);
    if (!ok && e->value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = e->value.mid(2).toInt(&ok, 16);
    // A value that fits none of the three forms, such as "12abc", gives the default.
    return ok ? value : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any non-zero integer is true, so "2" reads as true; a value that does not parse gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section &s = sectionFor(section);
    // An existing key keeps its first spelling and its place; only the value changes.
    for (Entry &e : s.entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s.entries.push_back({key, value});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString &section)
{
    // parse and every write reach sections through sectionFor, so each name occurs once and at
    // most one section is removed.
    std::erase_if(m_sections, [&](const Section &s) { return sameName(s.name, section); });
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    for (Section &s : m_sections)
        if (sameName(s.name, section))
            std::erase_if(s.entries, [&](const Entry &e) { return sameName(e.key, key); });
}

} // namespace tavlo
