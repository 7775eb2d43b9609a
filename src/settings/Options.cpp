/*
 * Reads and writes program settings held in an IniFile, using the option catalogue for each key's
 * type, default and optional alias location. Each getter maps the key to where it is stored, then
 * asks the INI for that entry, falling back to the key's default text. That default is a literal
 * or is computed from the OptionsContext screen size and folders. Setters store a string at the
 * mapped place and emit changed. save rebuilds the file in catalogue order and keeps entries the
 * catalogue does not know.
 */
#include "Options.h"

#include "OptionsCatalogue.h"

namespace tavlo {

namespace {
// Case-insensitive Latin-1 comparison, so "options" and "Options" name the same section; every key
// match in this file goes through it.
bool sameName(const char *a, const char *b)
{
    return QLatin1String(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString sectionOf(OptionKey k)
{
    return QLatin1String(k.section);
}

QString nameOf(OptionKey k)
{
    return QLatin1String(k.key);
}
} // namespace

bool OptionKey::inSection(const char *name) const
{
    return sameName(section, name);
}

// Both parts must match, so same-named keys in different sections, such as Tray/Format and
// InfoBar/Format, stay distinct.
bool operator==(OptionKey a, OptionKey b)
{
    return sameName(a.section, b.section) && sameName(a.key, b.key);
}

Options::Options(QString iniPath, OptionsContext context, QObject *parent)
    : QObject(parent), m_ini(std::move(iniPath)), m_context(std::move(context))
{
}

void Options::load()
{
    m_ini.load();
}

void Options::setScreenSize(int width, int height)
{
    m_context.screenWidth = width;
    m_context.screenHeight = height;
}

// Linear scan returning the first matching row; the pointer is into the static table and stays
// valid for the whole run.
const OptionSpec *Options::spec(OptionKey key)
{
    for (const OptionSpec &s : optionCatalogue())
        if (key == OptionKey{s.section, s.key})
            return &s;
    return nullptr;
}

// Only rows with an alias section are redirected; keys outside the catalogue and rows without an
// alias keep their own names.
OptionKey Options::storageOf(OptionKey key) const
{
    const OptionSpec *s = spec(key);
    if (s && s->aliasSection)
        return {s->aliasSection, s->aliasKey};
    return key;
}

QString Options::defaultText(OptionKey key) const
{
    const OptionSpec *s = spec(key);
    if (!s)
        return {};
    switch (s->source) {
    case DefaultSource::Literal:
        return QString::fromUtf8(s->def);
    case DefaultSource::ScreenCentreTop:
        // With a 1920×1080 screen the top is 1080/2 − 300 = 240 and the left below is 1920/2 − 450
        // = 510, which centres a window of the default 900×600 size. Until setScreenSize runs, the
        // sizes come from the constructor's context.
        return QString::number(m_context.screenHeight / 2 - 300);
    case DefaultSource::ScreenCentreLeft:
        return QString::number(m_context.screenWidth / 2 - 450);
    case DefaultSource::ProgramFile:
        // The catalogue text is joined to a folder: with programFolder "P" and text "logo.png" the
        // result is "P/logo.png".
        return m_context.programFolder + u'/' + QString::fromUtf8(s->def);
    case DefaultSource::DataFile:
        return m_context.dataFolder + u'/' + QString::fromUtf8(s->def);
    }
    return {};
}

bool Options::flag(OptionKey key) const
{
    const OptionKey at = storageOf(key);
    // The value is read at the storage place, but the default comes from the key as asked, so an
    // alias keeps its own row's default. "1" gives true, and "0" or empty gives false.
    return m_ini.readBool(sectionOf(at), nameOf(at), defaultText(key).toInt() != 0);
}

int Options::integer(OptionKey key) const
{
    const OptionKey at = storageOf(key);
    return m_ini.readInteger(sectionOf(at), nameOf(at), defaultText(key).toInt());
}

QString Options::text(OptionKey key) const
{
    const OptionKey at = storageOf(key);
    return m_ini.readString(sectionOf(at), nameOf(at), defaultText(key));
}

void Options::write(OptionKey key, const QString &value)
{
    const OptionKey at = storageOf(key);
    m_ini.writeString(sectionOf(at), nameOf(at), value);
    // The signal carries the writer's key, not the storage key, so a write through an alias is
    // reported under the alias name.
    emit changed(key);
}

void Options::setFlag(OptionKey key, bool value)
{
    write(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Options::setInteger(OptionKey key, int value)
{
    write(key, QString::number(value));
}

void Options::setText(OptionKey key, const QString &value)
{
    write(key, value);
}

bool Options::contains(OptionKey key) const
{
    const OptionKey at = storageOf(key);
    return m_ini.hasKey(sectionOf(at), nameOf(at));
}

bool Options::hasSection(const char *section) const
{
    return m_ini.hasSection(QLatin1String(section));
}

void Options::eraseSection(const char *section)
{
    m_ini.eraseSection(QLatin1String(section));
}

bool Options::save(QString *error)
{
    // Every catalogue key is written, with the value the program holds (its
    // default when it was never set), in catalogue order for a fresh file.
    // Numbers and flags go out as they read, so a hand-edited "yes" or "2"
    // does not linger in the file.
    IniFile out(m_ini.path());
    // Walking the catalogue rather than the old file fixes the output order and adds each missing
    // key with its default.
    for (const OptionSpec &s : optionCatalogue()) {
        const OptionKey key{s.section, s.key};
        QString value;
        switch (s.type) {
        case OptionType::Bool:
            value = flag(key) ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case OptionType::Int:
        case OptionType::Colour:
            // Colours are held as signed decimal integers and go out the same way.
            value = QString::number(integer(key));
            break;
        case OptionType::String:
            value = text(key);
            break;
        }
        out.writeString(sectionOf(key), nameOf(key), value);
    }
    // Sections the program erased on purpose stay erased; everything else the
    // file held that we do not know is carried over.
    for (const QString &section : m_ini.sections())
        for (const QString &k : m_ini.keys(section))
            if (!out.hasKey(section, k))
                out.writeString(section, k, m_ini.readString(section, k));
    // PlaybackPos is written only while it exists (resume data).
    if (!m_ini.hasSection(QStringLiteral("PlaybackPos")))
        out.eraseSection(QStringLiteral("PlaybackPos"));
    // m_ini is not updated from out; the result is out.save's.
    return out.save(error);
}

} // namespace tavlo
