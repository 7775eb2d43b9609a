#pragma once

#include "TextFile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tavlo {

// An INI file with the semantics of the classic profile-string functions:
// section and key names match without regard to letter case, a missing key
// gives the caller's default, integers that do not parse give the default,
// booleans are integers ("1"/"0") read as true when non-zero. Keys we do not
// know survive a load and save untouched.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString path);

    // Reads the file; a missing or unreadable file leaves an empty document.
    bool load();
    // Writes atomically, creating the folder when it is missing.
    bool save(QString *error = nullptr) const;

    const QString &path() const { return m_path; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // Parses INI text; exposed for files that arrive as text (presets, tests).
    void parse(const QStringList &lines);
    QStringList toLines() const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section *findSection(const QString &name) const;
    Section &sectionFor(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key) const;

    QString m_path;
    std::vector<Section> m_sections;
    TextEncoding m_encoding = TextEncoding::System;
};

} // namespace tavlo
