#include "FuzzSupport.h"

#include "platform/IniFile.h"

namespace {

using fuzz::expect;
using tavlo::IniFile;

// A value the profile functions read back as written: no surrounding space,
// no pair of quotes around it.
bool stable(const QString &value)
{
    if (value.trimmed() != value)
        return false;
    return !(value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front());
}

} // namespace

// Loads the bytes as an INI file, saves it over itself and loads it again: the same
// sections, keys and (stable) values. Then writes, deletes and erases on it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("options.ini"), fuzz::bytesOf(data, size));
    IniFile ini(path);
    expect(ini.load(), "an existing file loads");
    const QStringList sections = ini.sections();
    for (const QString &s : sections) {
        expect(ini.hasSection(s), "a listed section is there");
        for (const QString &k : ini.keys(s)) {
            expect(ini.hasKey(s, k), "a listed key is there");
            (void)ini.readInteger(s, k, 7);
            (void)ini.readBool(s, k, true);
        }
    }

    expect(ini.save(), "a loaded document saves");
    IniFile reread(path);
    expect(reread.load(), "the saved file loads");
    expect(reread.sections() == sections, "sections survive a save");
    for (const QString &s : sections) {
        expect(reread.keys(s) == ini.keys(s), "keys survive a save");
        for (const QString &k : ini.keys(s)) {
            const QString value = ini.readString(s, k);
            if (stable(value))
                expect(reread.readString(s, k, QStringLiteral("missing")) == value, "values survive a save");
        }
    }

    // Edits on what was read.
    const QString section = sections.value(0, QStringLiteral("Fuzz"));
    const QStringList before = ini.keys(section);
    ini.writeString(section, QStringLiteral("FuzzKey"), QStringLiteral("a b"));
    ini.writeInteger(section, QStringLiteral("FuzzNumber"), -42);
    expect(ini.readString(section, QStringLiteral("fuzzkey")) == QLatin1String("a b"), "a written string reads");
    expect(ini.readInteger(section, QStringLiteral("FUZZNUMBER"), 0) == -42, "a written integer reads");
    ini.deleteKey(section, QStringLiteral("FuzzKey"));
    expect(!ini.hasKey(section, QStringLiteral("FuzzKey")), "a deleted key is gone");
    for (const QString &k : before)
        if (k.compare(QLatin1String("FuzzKey"), Qt::CaseInsensitive) != 0)
            expect(ini.hasKey(section, k), "other keys stay");
    ini.eraseSection(section);
    expect(!ini.hasSection(section), "an erased section is gone");
    expect(ini.sections().size() == sections.size() - (sections.isEmpty() ? 0 : 1), "erasing takes one section");
    return 0;
}
