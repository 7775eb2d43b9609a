#pragma once

#include "LanguageFile.h"

#include <QObject>
#include <QStringList>

#include <array>

namespace tavlo {

// The user-interface language in use: the file applied last, the messages
// dialogs show, and the list of files the Language folder offers. Windows
// take their texts from it through the translator (i18n/ui).
class Language : public QObject {
    Q_OBJECT
public:
    static constexpr int kMessages = 20;
    // Rows of the hot-key list whose names a file may replace; the last row
    // keeps its built-in name.
    static constexpr int kHotKeyNames = 76;

    explicit Language(QString folder, QObject *parent = nullptr);

    const QString &folder() const { return m_folder; }

    // Reads `fileName` from the folder and makes it the language in use. A
    // missing file is an empty one: every control keeps the text it has.
    void apply(const QString &fileName);
    // The same with a file that is not in the folder (tests, previews).
    void applyFile(const QString &fileName, const LanguageFile &file);

    const LanguageFile &file() const { return m_file; }
    const QString &fileName() const { return m_fileName; }
    // " " + the file's author, as the language list shows it after the name.
    const QString &authorSuffix() const { return m_authorSuffix; }
    // Counts applications, so a window can tell whether it has the latest.
    int generation() const { return m_generation; }

    // Message `index` (0 … 19) of the file in use; "-" when it has none.
    QString message(int index) const;
    // The hot-key list's name of action `row`, or `builtIn` when the file has none.
    QString hotKeyActionName(int row, const QString &builtIn) const;

    // "name.lng AUTHOR" for every language file of the folder, sorted by name.
    QStringList entries() const;
    // The list entry of the language in use.
    QString currentEntry() const { return m_fileName + m_authorSuffix; }
    // The file an entry names: its text through three characters past its first dot.
    static QString fileNameOf(const QString &entry);

signals:
    void applied();

private:
    QString m_folder;
    QString m_fileName;
    QString m_authorSuffix;
    LanguageFile m_file;
    std::array<QString, kMessages> m_messages;
    int m_generation = 0;
};

} // namespace tavlo
