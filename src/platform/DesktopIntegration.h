#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavlo {

// The folders of the XDG base directories, read once from the environment
// (tests point them elsewhere).
struct XdgDirs {
    QString configHome;
    QStringList configDirs;
    QString dataHome;
    QStringList dataDirs;
    // XDG_CURRENT_DESKTOP in lower case: their own mimeapps.list come first.
    QStringList desktops;

    static XdgDirs fromEnvironment();
    QString mimeAppsFile() const { return configHome + QStringLiteral("/mimeapps.list"); }
};

namespace desktop {
inline constexpr char kDesktopId[] = "tavlo.desktop";
// The hidden entry that starts the player on an audio disc.
inline constexpr char kAudioCdDesktopId[] = "tavlo-audio-cd.desktop";
inline constexpr char kAudioCdType[] = "x-content/audio-cdda";
inline constexpr char kFolderActionName[] = "Add to Tavlo Media Player";

// The MIME types of files with these extensions ("mp3", "*.flac"), sorted,
// each once. Only media types count: "*.ps" and "*.ts" also name PostScript
// and Qt translations, which the player must not claim.
QStringList mimeTypesForExtensions(const QStringList &extensions);

// One argument of a desktop entry's Exec line, quoted when it needs it.
QString execArgument(const QString &argument);
// A path for a POSIX shell, in single quotes.
QString shellQuoted(const QString &argument);

// Replaces `path` atomically unless it already holds `data` (and is
// executable when asked), so a repeated registration changes no file.
bool writeIfChanged(const QString &path, const QByteArray &data, bool executable, QString *error);
// Removes `path` if it is there; true when it is gone.
bool removeIfPresent(const QString &path, QString *error);
} // namespace desktop

// The user's default applications: taking types over and giving them back.
// What each taken type pointed to before is kept in `recordFile`, so that
// giving back restores it; a type the user has given to another program
// since is left alone.
class Associations {
public:
    Associations(XdgDirs dirs, QString recordFile);

    // Makes `desktopId` the first default of each type in the user's
    // mimeapps.list; the programs listed before stay listed after it.
    bool take(const QStringList &types, const QString &desktopId, QString *error = nullptr);
    // Gives each type still ours back: the remembered line comes back, or
    // ours goes when there was none.
    bool giveBack(const QStringList &types, const QString &desktopId, QString *error = nullptr);
    // Every type taken for `desktopId` and still its.
    bool giveBackAll(const QString &desktopId, QString *error = nullptr);

    // The desktop entry the desktop opens `type` with by the user's and the
    // system's mimeapps.list files (the first installed entry listed), or
    // empty when none of them names one.
    QString effectiveDefault(const QString &type) const;

    const XdgDirs &dirs() const { return m_dirs; }

private:
    using Record = QMap<QString, std::optional<QString>>;
    Record readRecord() const;
    bool apply(const QStringList &types, const QString &desktopId, bool taking, QString *error);
    bool isInstalled(const QString &desktopId) const;

    XdgDirs m_dirs;
    QString m_recordFile;
};

// "Automatically launch at startup": an entry in the autostart folder.
QString autostartFile(const XdgDirs &dirs);
bool setAutostart(const XdgDirs &dirs, bool on, const QString &program, QString *error = nullptr);

// "Add to Tavlo Media Player" on folders in the file managers: a Nautilus
// script, a Nemo action, a Dolphin service menu and, when the user already
// has custom actions of Thunar's, one more of them. Each starts `program`
// with the folder and "/F". Off removes exactly those and nothing else.
struct FolderActionFiles {
    QString nautilus;
    QString nemo;
    QString dolphin;
    QString thunar; // uca.xml, shared with the user's other actions
};
FolderActionFiles folderActionFiles(const XdgDirs &dirs);
bool setFolderActions(const XdgDirs &dirs, bool on, const QString &program, QString *error = nullptr);

} // namespace tavlo
