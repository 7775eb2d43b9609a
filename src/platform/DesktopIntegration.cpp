/*
 * Registers the player with the desktop: as the default for media types in the user's
 * mimeapps.list, as an autostart entry, and as a folder action for Nautilus, Nemo, Dolphin and
 * Thunar. XdgDirs gathers the XDG folders once from the environment, and the other parts work from
 * it. Associations keeps a record file of what the user's list said before each type was taken, so
 * that giving a type back restores that value, and it writes the record before the list. Files go
 * through writeIfChanged, which leaves identical content untouched and replaces anything else
 * atomically.
 */
#include "DesktopIntegration.h"

#include "AppPaths.h"
#include "AtomicFile.h"
#include "MimeApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace tavlo {

namespace {

QStringList dirList(const char *variable, const QStringList &fallback)
{
    QStringList out;
    // Splits a colon-separated list, drops empty and relative entries, and falls back to the given
    // defaults when nothing absolute is left.
    for (const QString &dir : qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(dir))
            out.append(dir);
    }
    return out.isEmpty() ? fallback : out;
}

bool readFile(const QString &path, QByteArray *data, QString *error)
{
    QFile file(path);
    // A missing file reads as empty and counts as success, so callers treat it like a file without
    // entries.
    if (!file.exists()) {
        data->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

QString desktopValue(const QString &text)
{
    QString out = text;
    // Backslashes are doubled before newlines become \n, so the backslash added for a newline is
    // not doubled again.
    out.replace(u'\\', QLatin1String("\\\\")).replace(u'\n', QLatin1String("\\n"));
    return out;
}

QString xmlText(const QString &text)
{
    return text.toHtmlEscaped();
}

// Marks our action in Thunar's uca.xml, so the action can be found later and replaced or removed.
constexpr char kThunarId[] = "tavlo-add-folder";

} // namespace

XdgDirs XdgDirs::fromEnvironment()
{
    XdgDirs dirs;
    dirs.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME falls back to ~/.config.
    if (dirs.configHome.isEmpty() || QDir::isRelativePath(dirs.configHome))
        dirs.configHome = QDir::homePath() + QLatin1String("/.config");
    dirs.configDirs = dirList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    dirs.dataHome = paths::userDataHome();
    dirs.dataDirs = dirList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    // Desktop names are lowercased because they become part of file names of the form
    // <name>-mimeapps.list.
    for (const QString &name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        dirs.desktops.append(name.toLower());
    return dirs;
}

namespace desktop {

QStringList mimeTypesForExtensions(const QStringList &extensions)
{
    // Containers the MIME database files under application/.
    static const QSet<QString> kMediaContainers = {QStringLiteral("application/ogg"),
                                                   QStringLiteral("application/vnd.ms-asf"),
                                                   QStringLiteral("application/mxf")};
    const QMimeDatabase db;
    QSet<QString> found;
    for (QString ext : extensions) {
        ext = ext.trimmed();
        // "*.mp3", ".mp3" and "mp3" all become "mp3"; anything left empty, or still holding a
        // wildcard or a slash, is skipped.
        if (ext.startsWith(QLatin1String("*.")))
            ext = ext.mid(2);
        else if (ext.startsWith(u'.'))
            ext = ext.mid(1);
        if (ext.isEmpty() || ext.contains(u'*') || ext.contains(u'/'))
            continue;
        // Types are looked up by a made-up name such as file.mp3. Only audio, video and the listed
        // containers are kept, and the set removes duplicates before the list is sorted.
        for (const QMimeType &type : db.mimeTypesForFileName(QStringLiteral("file.") + ext)) {
            const QString name = type.name();
            if (name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/"))
                || kMediaContainers.contains(name))
                found.insert(name);
        }
    }
    QStringList out(found.begin(), found.end());
    out.sort();
    return out;
}

QString execArgument(const QString &argument)
{
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = argument;
    // Quoting is needed for an empty argument or for any reserved character.
    const bool needsQuotes = argument.isEmpty()
        || std::any_of(argument.begin(), argument.end(), [](QChar c) { return kReserved.contains(c); });
    if (needsQuotes) {
        QString inner;
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                inner += u'\\';
            inner += c;
        }
        quoted = u'"' + inner + u'"';
    }
    // Percent signs are doubled after quoting so they are not read as field codes. For example,
    // a$b becomes "a\$b", and the value escape then doubles the backslash to "a\\$b"; 100% needs
    // no quotes and becomes 100%%.
    quoted.replace(u'%', QLatin1String("%%"));
    // The line is a string value as well, whose own escapes come on top.
    return desktopValue(quoted);
}

QString shellQuoted(const QString &argument)
{
    QString inner = argument;
    // Each single quote closes the quoting, adds an escaped quote and reopens the quoting, so it's
    // becomes 'it'\''s'.
    inner.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + inner + u'\'';
}

bool writeIfChanged(const QString &path, const QByteArray &data, bool executable, QString *error)
{
    constexpr auto kExec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile existing(path);
    // Identical content is not rewritten. When executable is asked and the owner's execute bit is
    // missing, all execute bits are added in place.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == data) {
        if (!executable || (existing.permissions() & QFile::ExeOwner))
            return true;
        return existing.setPermissions(existing.permissions() | kExec);
    }
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    if (!writeFileAtomic(path, data, error))
        return false;
    if (executable) {
        QFile written(path);
        // The new file gets read and write for its owner, plus execute for everyone, on top of the
        // mode it was given.
        if (!written.setPermissions(written.permissions() | QFile::ReadOwner | QFile::WriteOwner | kExec)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(path, written.errorString());
            return false;
        }
    }
    return true;
}

bool removeIfPresent(const QString &path, QString *error)
{
    QFile file(path);
    // A file that is already absent counts as removed.
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

} // namespace desktop

// ---- Associations

Associations::Associations(XdgDirs dirs, QString recordFile)
    : m_dirs(std::move(dirs)), m_recordFile(std::move(recordFile))
{
}

Associations::Record Associations::readRecord() const
{
    // One type a line: "type=what its line said" or "type" alone when the
    // user's list had no line for it.
    Record record;
    QByteArray data;
    // A missing or unreadable record file gives an empty record.
    if (!readFile(m_recordFile, &data, nullptr))
        return record;
    for (const QString &line : QString::fromUtf8(data).split(u'\n', Qt::SkipEmptyParts)) {
        // The line is split at the first '=' only, so a value may itself hold '='. A line without
        // '=' records that the user's list had no line for that type.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            record.insert(line, std::nullopt);
        else
            record.insert(line.left(eq), line.mid(eq + 1));
    }
    return record;
}

bool Associations::take(const QStringList &types, const QString &desktopId, QString *error)
{
    return apply(types, desktopId, true, error);
}

bool Associations::giveBack(const QStringList &types, const QString &desktopId, QString *error)
{
    return apply(types, desktopId, false, error);
}

bool Associations::giveBackAll(const QString &desktopId, QString *error)
{
    QByteArray data;
    if (!readFile(m_dirs.mimeAppsFile(), &data, error))
        return false;
    const MimeAppsList list(data);
    QStringList ours;
    const Record record = readRecord();
    // Only recorded types are considered, and of those only the ones whose current default starts
    // with desktopId; a type the user has since given to another program is left alone.
    for (auto it = record.begin(); it != record.end(); ++it) {
        const auto value = list.defaultFor(it.key());
        if (value && MimeAppsList::ids(*value).value(0) == desktopId)
            ours.append(it.key());
    }
    // Nothing of ours means nothing to write, which counts as success.
    return ours.isEmpty() || apply(ours, desktopId, false, error);
}

bool Associations::apply(const QStringList &types, const QString &desktopId, bool taking, QString *error)
{
    QByteArray before;
    if (!readFile(m_dirs.mimeAppsFile(), &before, error))
        return false;
    MimeAppsList list(before);
    const Record oldRecord = readRecord();
    Record record = oldRecord;

    for (const QString &type : types) {
        const std::optional<QString> value = list.defaultFor(type);
        QStringList ids = value ? MimeAppsList::ids(*value) : QStringList();
        // The type counts as ours only when desktopId is the first id in its default line.
        const bool oursNow = ids.value(0) == desktopId;
        if (taking) {
            // A type that is already ours is skipped, so its record entry stays as it was.
            if (oursNow)
                continue;
            // Only the first take records the user's value, so taking again while the entry exists
            // never overwrites what would be restored.
            if (!record.contains(type))
                record.insert(type, value);
            ids.removeAll(desktopId);
            // desktopId moves to the front without duplicates: [a.desktop, tavlo.desktop] becomes
            // tavlo.desktop;a.desktop; with a trailing semicolon.
            ids.prepend(desktopId);
            list.setDefault(type, ids.join(u';') + u';');
            continue;
        }
        // A remembered type is dropped from the record whether or not it is still ours, so a later
        // take records the user's value afresh.
        const auto remembered = record.find(type);
        if (remembered != record.end()) {
            const std::optional<QString> previous = *remembered;
            record.erase(remembered);
            if (!oursNow)
                continue; // the user chose another program since
            // The remembered line is put back as it was, and a type the list had no line for loses
            // its line again.
            if (previous)
                list.setDefault(type, *previous);
            else
                list.removeDefault(type);
        } else if (oursNow) {
            // With no record for the type, only our id is taken out of its line, and a line left
            // empty removes the default.
            ids.removeAll(desktopId);
            if (ids.isEmpty())
                list.removeDefault(type);
            else
                list.setDefault(type, ids.join(u';') + u';');
        }
    }

    // The record first: a list written without it could never be given back.
    if (record != oldRecord) {
        QByteArray data;
        // Each entry becomes one line, "type=value" or "type" alone, which is the form readRecord
        // parses back.
        for (auto it = record.begin(); it != record.end(); ++it)
            data += (it.value() ? QString(it.key() + u'=' + *it.value()) : it.key()).toUtf8() + '\n';
        if (!desktop::writeIfChanged(m_recordFile, data, false, error))
            return false;
    }
    const QByteArray after = list.text();
    // The list is written only when its text changed.
    return after == before || desktop::writeIfChanged(m_dirs.mimeAppsFile(), after, false, error);
}

bool Associations::isInstalled(const QString &desktopId) const
{
    QStringList bases{m_dirs.dataHome};
    bases += m_dirs.dataDirs;
    for (const QString &base : bases) {
        // "vendor-app.desktop" may also stand for applications/vendor/app.desktop.
        QString relative = desktopId;
        // Each pass turns the next dash into a slash, so a-b-c.desktop is looked for as
        // a-b-c.desktop, a/b-c.desktop and a/b/c.desktop under every applications folder, the
        // user's first.
        for (;;) {
            if (QFileInfo::exists(base + QLatin1String("/applications/") + relative))
                return true;
            const qsizetype dash = relative.indexOf(u'-');
            if (dash < 0)
                break;
            relative[dash] = u'/';
        }
    }
    return false;
}

QString Associations::effectiveDefault(const QString &type) const
{
    QStringList files;
    auto addListsIn = [this, &files](const QString &folder) {
        for (const QString &name : m_dirs.desktops)
            files.append(folder + u'/' + name + QLatin1String("-mimeapps.list"));
        files.append(folder + QLatin1String("/mimeapps.list"));
    };
    // Lists are searched in this order: within each folder, the desktop-specific lists come before
    // mimeapps.list; the folders go config home, config dirs, then the applications folders of
    // data home and data dirs.
    addListsIn(m_dirs.configHome);
    for (const QString &dir : m_dirs.configDirs)
        addListsIn(dir);
    addListsIn(m_dirs.dataHome + QLatin1String("/applications"));
    for (const QString &dir : m_dirs.dataDirs)
        addListsIn(dir + QLatin1String("/applications"));

    for (const QString &path : files) {
        QByteArray data;
        if (!QFileInfo::exists(path) || !readFile(path, &data, nullptr))
            continue;
        const auto value = MimeAppsList(data).defaultFor(type);
        if (!value)
            continue;
        // The first installed id in the first list naming the type wins. A list whose ids are all
        // missing passes the search on to the next list, and an empty string means nothing was
        // found.
        for (const QString &id : MimeAppsList::ids(*value)) {
            if (isInstalled(id))
                return id;
        }
    }
    return {};
}

// ---- Autostart

QString autostartFile(const XdgDirs &dirs)
{
    return dirs.configHome + QLatin1String("/autostart/tavlo.desktop");
}

bool setAutostart(const XdgDirs &dirs, bool on, const QString &program, QString *error)
{
    const QString path = autostartFile(dirs);
    // Turning autostart off deletes the entry, and an absent entry counts as success.
    if (!on)
        return desktop::removeIfPresent(path, error);
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tavlo Media Player\n"
                                         "Comment=Start Tavlo Media Player with the session\n"
                                         "Exec=%1\n"
                                         "Icon=tavlo\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(desktop::execArgument(program));
    // The program goes into Exec quoted and escaped by execArgument, and an unchanged entry is not
    // rewritten.
    return desktop::writeIfChanged(path, entry.toUtf8(), false, error);
}

// ---- Folder actions

FolderActionFiles folderActionFiles(const XdgDirs &dirs)
{
    // Three action files sit under the data home, and Thunar's shared list sits under the config
    // home.
    return {dirs.dataHome + QLatin1String("/nautilus/scripts/") + QLatin1String(desktop::kFolderActionName),
            dirs.dataHome + QLatin1String("/nemo/actions/tavlo-add-folder.nemo_action"),
            dirs.dataHome + QLatin1String("/kio/servicemenus/tavlo-add-folder.desktop"),
            dirs.configHome + QLatin1String("/Thunar/uca.xml")};
}

namespace {

// Our <action> in Thunar's list: from its opening tag (and the indentation
// before it) through its closing tag and line end.
std::pair<qsizetype, qsizetype> thunarActionSpan(const QString &xml)
{
    const QString idTag = QStringLiteral("<unique-id>%1</unique-id>").arg(QLatin1String(kThunarId));
    // Our action is found by its unique-id. The span runs from the last <action> before the id to
    // the first </action> after it.
    const qsizetype id = xml.indexOf(idTag);
    if (id < 0)
        return {-1, -1};
    qsizetype start = xml.lastIndexOf(QLatin1String("<action>"), id);
    const qsizetype close = xml.indexOf(QLatin1String("</action>"), id);
    if (start < 0 || close < 0)
        return {-1, -1};
    // Leading spaces and tabs, and one trailing newline, are included so that removing the span
    // leaves no blank line.
    while (start > 0 && (xml[start - 1] == u' ' || xml[start - 1] == u'\t'))
        --start;
    qsizetype end = close + QLatin1String("</action>").size();
    if (end < xml.size() && xml[end] == u'\n')
        ++end;
    return {start, end};
}

bool setThunarAction(const QString &path, bool on, const QString &program, QString *error)
{
    // Thunar reads the system's list until the user has one of their own; a
    // file made here would hide the system's actions, so only an existing
    // list gets ours.
    if (!QFileInfo::exists(path))
        return true;
    QByteArray data;
    if (!readFile(path, &data, error))
        return false;
    QString xml = QString::fromUtf8(data);
    const auto [start, end] = thunarActionSpan(xml);
    // Any existing copy of our action is removed first, so switching on replaces it and switching
    // off needs nothing more.
    if (start >= 0)
        xml.remove(start, end - start);
    if (on) {
        const qsizetype close = xml.lastIndexOf(QLatin1String("</actions>"));
        if (close < 0)
            return true; // not a list Thunar would read either
        // The action goes in at the start of the line holding the last </actions>, before that
        // line's indentation.
        qsizetype lineStart = close;
        while (lineStart > 0 && (xml[lineStart - 1] == u' ' || xml[lineStart - 1] == u'\t'))
            --lineStart;
        const QString action = QStringLiteral("<action>\n"
                                              "\t<icon>tavlo</icon>\n"
                                              "\t<name>%1</name>\n"
                                              "\t<unique-id>%2</unique-id>\n"
                                              "\t<command>%3 %f /F</command>\n"
                                              "\t<description>Add the folder as a new playlist</description>\n"
                                              "\t<patterns>*</patterns>\n"
                                              "\t<directories/>\n"
                                              "</action>\n")
                                   .arg(QLatin1String(desktop::kFolderActionName), QLatin1String(kThunarId),
                                        xmlText(desktop::shellQuoted(program)));
        xml.insert(lineStart, action);
    }
    const QByteArray after = xml.toUtf8();
    // Unchanged text is not rewritten.
    return after == data || desktop::writeIfChanged(path, after, false, error);
}

} // namespace

bool setFolderActions(const XdgDirs &dirs, bool on, const QString &program, QString *error)
{
    const FolderActionFiles files = folderActionFiles(dirs);
    // Thunar's list is handled first in both directions, and its result starts ok.
    bool ok = setThunarAction(files.thunar, on, program, error);
    if (!on) {
        for (const QString &path : {files.nautilus, files.nemo, files.dolphin})
            ok = desktop::removeIfPresent(path, error) && ok;
        return ok;
    }

    // Nautilus hands the selection as arguments, relative to the folder it
    // runs the script in; the player resolves them against that folder.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "# Adds each selected folder to Tavlo Media Player as a new playlist.\n"
                                          "for folder in \"$@\"; do\n"
                                          "    if [ -d \"$folder\" ]; then\n"
                                          "        %1 \"$folder\" /F &\n"
                                          "    fi\n"
                                          "done\n")
                               .arg(desktop::shellQuoted(program));
    // The program is single-quoted for the shell, and each file is written even if an earlier one
    // failed.
    ok = desktop::writeIfChanged(files.nautilus, script.toUtf8(), true, error) && ok;

    // Nemo gets the shell-quoted program with desktop value escapes, and %F for the selected
    // folders.
    const QString nemo = QStringLiteral("[Nemo Action]\n"
                                        "Name=%1\n"
                                        "Comment=Add the folder as a new playlist\n"
                                        "Exec=%2 %F /F\n"
                                        "Icon-Name=tavlo\n"
                                        "Selection=s\n"
                                        "Extensions=dir;\n")
                             .arg(QLatin1String(desktop::kFolderActionName), desktopValue(desktop::shellQuoted(program)));
    ok = desktop::writeIfChanged(files.nemo, nemo.toUtf8(), false, error) && ok;

    const QString dolphin = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Service\n"
                                           "Name=%1\n"
                                           "MimeType=inode/directory;\n"
                                           "Actions=addFolder;\n"
                                           "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                           "\n"
                                           "[Desktop Action addFolder]\n"
                                           "Name=%1\n"
                                           "Icon=tavlo\n"
                                           "Exec=%2 %f /F\n")
                                .arg(QLatin1String(desktop::kFolderActionName), desktop::execArgument(program));
    // Dolphin runs service menus only when they are executable.
    ok = desktop::writeIfChanged(files.dolphin, dolphin.toUtf8(), true, error) && ok;
    // When switching on, this is true only if Thunar's list and all three files were written.
    return ok;
}

} // namespace tavlo
