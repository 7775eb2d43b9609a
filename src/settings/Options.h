#pragma once

#include "platform/IniFile.h"

#include <QObject>
#include <QString>

namespace tavlo {

struct OptionSpec;

// A key of options.ini. Names match without regard to letter case, as the
// INI file does. The names are not copied: they must outlive the key (they
// are string literals or other static text).
struct OptionKey {
    const char *section = nullptr;
    const char *key = nullptr;

    bool inSection(const char *name) const;
};

bool operator==(OptionKey a, OptionKey b);

// What machine-dependent defaults are computed from.
struct OptionsContext {
    QString programFolder;
    QString dataFolder;
    int screenWidth = 0;
    int screenHeight = 0;
};

// The one store of every setting. It is read from options.ini at start-up,
// edited by the settings window, read by everyone else, and written back once
// at exit. Keys that the file holds but the catalogue does not know are kept.
class Options : public QObject {
    Q_OBJECT
public:
    Options(QString iniPath, OptionsContext context, QObject *parent = nullptr);

    void load();
    bool save(QString *error = nullptr);
    const QString &path() const { return m_ini.path(); }
    const OptionsContext &context() const { return m_context; }
    void setScreenSize(int width, int height);

    bool flag(OptionKey key) const;
    int integer(OptionKey key) const;
    QString text(OptionKey key) const;

    void setFlag(OptionKey key, bool value);
    void setInteger(OptionKey key, int value);
    void setText(OptionKey key, const QString &value);

    // Whether the file (or a write since) holds the key or section.
    bool contains(OptionKey key) const;
    bool hasSection(const char *section) const;
    void eraseSection(const char *section);

    // The default a missing key reads as.
    QString defaultText(OptionKey key) const;

    // The catalogue entry of a key, or null for keys outside it.
    static const OptionSpec *spec(OptionKey key);

signals:
    // A value was written; `key` is the key as the writer named it.
    void changed(tavlo::OptionKey key);

private:
    OptionKey storageOf(OptionKey key) const;
    void write(OptionKey key, const QString &value);

    IniFile m_ini;
    OptionsContext m_context;
};

} // namespace tavlo

Q_DECLARE_METATYPE(tavlo::OptionKey)
