/*
 * Tests the desktop integration: the mimeapps.list editor, mapping file extensions to media MIME
 * types, the shipped desktop, AppStream and icon files, and file associations, autostart and
 * folder actions run against a throwaway XDG tree. FakeDesktop builds that tree, with another
 * player installed and the system's FLAC choice set, so xdg-mime can independently confirm which
 * default wins. Recorder is a shell script at a path full of quotes, $ and backticks that logs its
 * arguments; running generated Exec and command lines through sh checks their quoting end to end.
 * Stamp compares inode and modification time to prove a repeated call rewrote nothing.
 */
#include "platform/DesktopIntegration.h"
#include "platform/MimeApps.h"
#include "metadata/MediaKinds.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/OptionsCatalogue.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavlo;

namespace {

// Root of the source tree, taken from a compile-time definition; the shipped resource files are
// read from there.
const QString kSource = QStringLiteral(TAVLO_SOURCE_DIR);

// A desktop with our entry and another player's installed, each folder of
// its own: what xdg-mime and the player both look at.
struct FakeDesktop {
    QString root;
    XdgDirs dirs;

    // Each instance gets a fresh folder named after the test, with one config folder and one data
    // folder beside the user's own. The tavlo entry and another player that handles FLAC and Ogg
    // are installed in the shared applications folder.
    explicit FakeDesktop(const char *name) : root(test::freshDir(QString::fromLatin1(name)))
    {
        dirs.configHome = root + "/config";
        dirs.configDirs = {root + "/etc"};
        dirs.dataHome = root + "/data";
        dirs.dataDirs = {root + "/share"};
        QDir().mkpath(dirs.configHome);
        QDir().mkpath(dirs.configDirs[0]);
        QDir().mkpath(dirs.dataHome + "/applications");
        const QString apps = dirs.dataDirs[0] + "/applications";
        QDir().mkpath(apps);
        QFile::copy(kSource + "/resources/tavlo.desktop", apps + "/tavlo.desktop");
        test::writeAll(apps + "/other-player.desktop", "[Desktop Entry]\nType=Application\nName=Other\n"
                                                       "Exec=sh %f\nMimeType=audio/flac;audio/ogg;\n");
        // The system's choice for FLAC; the user has made none.
        test::writeAll(apps + "/mimeapps.list", "[Default Applications]\naudio/flac=other-player.desktop;\n");
    }

    // The file where Associations records what it took. FakeDesktop does not create it, so its
    // existence is something tests can check.
    QString record() const { return root + "/taken.list"; }

    QString xdgMimeDefault(const QString &type) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables xdg-mime detects no desktop session and answers from its generic
        // lookup over the XDG folders set next.
        for (const char *v : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "DESKTOP_SESSION",
                              "GNOME_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX", "MATE_DESKTOP_SESSION_ID"})
            env.remove(QString::fromLatin1(v));
        env.insert("XDG_CONFIG_HOME", dirs.configHome);
        env.insert("XDG_CONFIG_DIRS", dirs.configDirs.join(':'));
        env.insert("XDG_DATA_HOME", dirs.dataHome);
        env.insert("XDG_DATA_DIRS", dirs.dataDirs.join(':'));
        // xdg-mime names only entries whose program it finds.
        env.insert("PATH", QFileInfo(QStringLiteral(TAVLO_BINARY)).absolutePath() + ':' + env.value("PATH"));
        p.setProcessEnvironment(env);
        p.start("xdg-mime", {"query", "default", type});
        if (!p.waitForFinished(30000))
            return QStringLiteral("<xdg-mime did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};

// A replacement changes the inode, and an in-place write changes the modification time. Equal
// stamps therefore mean the file was left alone; a missing file stamps as all zero.
struct Stamp {
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stampOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Seconds and nanoseconds combined into one nanosecond count.
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// What a validator says, and whether it exited cleanly.
std::pair<bool, QString> validate(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    // Merged channels, so warnings printed to either stream end up in the returned text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, arguments);
    if (!p.waitForFinished(60000))
        return {false, tool + " did not finish"};
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, QString::fromUtf8(p.readAll())};
}

// The first Exec line as written (QSettings would undo the escapes its own way).
QString execLine(const QString &desktopFile)
{
    // Returns the text after "Exec=" on the first such line anywhere in the file, or an empty
    // string when there is none.
    for (const QString &line : QString::fromUtf8(test::readAll(desktopFile)).split('\n')) {
        if (line.startsWith("Exec="))
            return line.mid(5);
    }
    return {};
}

// A desktop entry's Exec value, its string escapes undone, run the way the
// quoting rules read it (they are the shell's for double quotes).
QString unescapeValue(QString value)
{
    // \n becomes a newline and \s a space; any other escaped character is kept as itself, and a
    // trailing lone backslash stays. For example, a\sb\\c gives "a b\c". The remaining
    // double-quote layer is left for sh to read in runShell.
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += next == 'n' ? QChar('\n') : next == 's' ? QChar(' ') : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// A program at an awkward path that writes its arguments, one a line.
struct Recorder {
    QString dir;
    QString program;
    QString output;

    explicit Recorder(const char *name)
    {
        // The folder name holds a single quote, double quotes, $HOME, backticks and &, so any
        // unquoted use of the program path in a generated command would break or expand.
        dir = test::freshDir(QString::fromLatin1(name)) + "/it's a \"player\" $HOME `x` & co";
        QDir().mkpath(dir);
        program = dir + "/tavlo";
        output = dir + "/calls.txt";
        // The script prints each argument on its own line and appends to calls.txt. The output
        // path sits in single quotes, with each ' turned into '\'' so the quote inside the folder
        // name survives.
        test::writeAll(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                    + QFile::encodeName(output).replace("'", "'\\''") + "'\n");
        // Adds the owner's execute bit so that generated entries can start the script directly.
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    }

    // True only when sh exits 0.
    bool runShell(const QString &command) const { return test::runTool("sh", {"-c", command}); }
    QStringList calls() const
    {
        // One entry per argument received. Blank lines are skipped, so an empty argument would not
        // show up.
        return QString::fromUtf8(test::readAll(output)).split('\n', Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(MimeAppsList, EditsOnlyTheLinesOfTheTypesItSets)
{
    // The input mixes CRLF and LF endings, spaces around =, comments and several groups, none of
    // which a read may change.
    const QByteArray original = "# chosen by hand\r\n"
                                "[Added Associations]\n"
                                "audio/flac=foo.desktop;\n"
                                "\n"
                                "[Default Applications]\n"
                                "  # keep me\n"
                                "audio/ogg = vlc.desktop;mpv.desktop\r\n"
                                "text/plain=gedit.desktop;\n"
                                "\n"
                                "[Removed Associations]\n"
                                "audio/flac=bar.desktop;";
    MimeAppsList list(original);
    // Parsing alone must reproduce the input exactly.
    EXPECT_EQ(list.text(), original);
    EXPECT_EQ(list.defaultFor("audio/ogg"), std::optional<QString>("vlc.desktop;mpv.desktop"));
    // Types are matched without regard to case.
    EXPECT_EQ(list.defaultFor("AUDIO/OGG"), std::optional<QString>("vlc.desktop;mpv.desktop"));
    // Lines of other groups are not defaults.
    EXPECT_FALSE(list.defaultFor("audio/flac").has_value());
    // ids trims the value and drops empty entries between semicolons.
    EXPECT_EQ(MimeAppsList::ids(" vlc.desktop;;mpv.desktop "), (QStringList{"vlc.desktop", "mpv.desktop"}));

    // An existing line is rewritten in place as type=value without the spaces, keeping its CRLF. A
    // new type goes after the last line of the group, before the blank line that separates groups.
    list.setDefault("audio/ogg", "tavlo.desktop;vlc.desktop;");
    list.setDefault("audio/flac", "tavlo.desktop;");
    EXPECT_EQ(list.text(), "# chosen by hand\r\n"
                           "[Added Associations]\n"
                           "audio/flac=foo.desktop;\n"
                           "\n"
                           "[Default Applications]\n"
                           "  # keep me\n"
                           "audio/ogg=tavlo.desktop;vlc.desktop;\r\n"
                           "text/plain=gedit.desktop;\n"
                           "audio/flac=tavlo.desktop;\n"
                           "\n"
                           "[Removed Associations]\n"
                           "audio/flac=bar.desktop;");
    list.removeDefault("audio/flac");
    list.removeDefault("video/mp4"); // not there: nothing happens
    list.setDefault("audio/ogg", "vlc.desktop;mpv.desktop");
    // After undoing both changes, the text differs from the original only in the spacing around =
    // on the Ogg line.
    EXPECT_EQ(list.text(), QByteArray(original).replace("audio/ogg = vlc", "audio/ogg=vlc"));
}

TEST(MimeAppsList, AddsTheGroupWhenTheFileHasNone)
{
    for (const QByteArray &start : {QByteArray(), QByteArray("[Added Associations]\na/b=x.desktop;")}) {
        MimeAppsList list(start);
        list.setDefault("audio/flac", "tavlo.desktop;");
        // Without a trailing newline in the existing text, "\n\n" ends its last line and leaves
        // one blank line before the new group. An empty file gets the group with nothing ahead of
        // it.
        const QByteArray expected = start.isEmpty() ? QByteArray() : start + "\n\n";
        EXPECT_EQ(list.text(), expected + "[Default Applications]\naudio/flac=tavlo.desktop;\n");
    }
}

TEST(DesktopIntegration, MediaTypesComeFromTheExtensionsAndOnlyMediaTypes)
{
    // The inputs test loose forms: a leading space, no asterisk, a leading dot, an all-wildcard
    // pattern and an empty string. "ps" maps to a non-media type and must be left out; "ts" must
    // give the video type.
    const QStringList types = desktop::mimeTypesForExtensions({"*.mp3", " *.flac", "ps", ".ts", "*.*", "", "*.asf"});
    EXPECT_TRUE(types.contains("audio/mpeg"));
    EXPECT_TRUE(types.contains("audio/flac"));
    EXPECT_TRUE(types.contains("video/mp2t"));
    EXPECT_TRUE(types.contains("application/vnd.ms-asf"));
    for (const QString &t : types)
        EXPECT_TRUE(t.startsWith("audio/") || t.startsWith("video/") || t.startsWith("application/")) << texts(t);
    EXPECT_FALSE(types.contains("application/postscript"));
    EXPECT_FALSE(types.contains("text/vnd.trolltech.linguist"));
}

TEST(DesktopIntegration, InstalledEntryDeclaresEveryTypeOfTheDefaultExtensionLists)
{
    QStringList extensions;
    for (OptionKey key : {opt::Associations_aExt, opt::Associations_vExt})
        extensions += extensionPatterns(QString::fromUtf8(Options::spec(key)->def));
    QString declared;
    for (const QString &line : QString::fromUtf8(test::readAll(kSource + "/resources/tavlo.desktop")).split('\n')) {
        // When several MimeType lines exist, the last one wins.
        if (line.startsWith("MimeType="))
            declared = line.mid(9);
    }
    const QStringList listed = MimeAppsList::ids(declared);
    // Every media type derived from those extensions must appear in the installed entry's MimeType
    // list.
    for (const QString &type : desktop::mimeTypesForExtensions(extensions))
        EXPECT_TRUE(listed.contains(type)) << texts(type);
}

TEST(DesktopIntegration, ShippedFilesPassTheirValidators)
{
    for (const char *name : {"tavlo.desktop", "tavlo-audio-cd.desktop", "tavlo-dvd.desktop"}) {
        const auto [ok, said] = validate("desktop-file-validate", {kSource + "/resources/" + name});
        // desktop-file-validate must exit 0 and also print nothing, since warnings alone do not
        // make it fail.
        EXPECT_TRUE(ok && said.trimmed().isEmpty()) << name << ": " << texts(said);
    }
    const auto [ok, said] = validate("appstreamcli", {"validate", "--no-net", kSource + "/resources/tavlo.metainfo.xml"});
    EXPECT_TRUE(ok) << texts(said);
    // Offline validation of the AppStream file must give neither warnings nor errors.
    EXPECT_FALSE(said.contains("W:") || said.contains("E:")) << texts(said);

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString icon = kSource + QStringLiteral("/resources/icons/%1x%1/tavlo.png").arg(size);
        const QByteArray png = test::readAll(icon);
        // At least 24 bytes are needed to hold the width and height fields read below.
        ASSERT_GE(png.size(), 24) << texts(icon);
        // The PNG header's width and height.
        const auto be32 = [&png](int at) {
            return (quint32(uchar(png[at])) << 24) | (quint32(uchar(png[at + 1])) << 16)
                 | (quint32(uchar(png[at + 2])) << 8) | quint32(uchar(png[at + 3]));
        };
        // In a PNG the image width is stored big-endian at byte 16 and the height at byte 20; both
        // must match the folder's size.
        EXPECT_EQ(be32(16), quint32(size));
        EXPECT_EQ(be32(20), quint32(size));
    }
}

TEST(Associations, RegisterMakesUsTheDefaultAndGivingBackRestoresThePrevious)
{
    FakeDesktop desk("assoc-xdg");
    // The user chose another player for Ogg themselves; FLAC has only the system's choice.
    test::writeAll(desk.dirs.mimeAppsFile(), "[Default Applications]\naudio/ogg=other-player.desktop;\n");
    Associations assoc(desk.dirs, desk.record());
    ASSERT_EQ(desk.xdgMimeDefault("audio/flac"), "other-player.desktop");

    const QStringList types{"audio/flac", "audio/ogg"};
    QString why;
    // take makes tavlo the default for both types; why collects the reason if it fails.
    ASSERT_TRUE(assoc.take(types, desktop::kDesktopId, &why)) << texts(why);
    for (const QString &type : types) {
        EXPECT_EQ(desk.xdgMimeDefault(type), "tavlo.desktop") << texts(type);
        EXPECT_EQ(assoc.effectiveDefault(type), "tavlo.desktop") << texts(type);
    }
    // The other player stays listed after us for the type the user had given it.
    EXPECT_EQ(MimeAppsList(test::readAll(desk.dirs.mimeAppsFile())).defaultFor("audio/ogg"),
              std::optional<QString>("tavlo.desktop;other-player.desktop;"));

    ASSERT_TRUE(assoc.giveBack(types, desktop::kDesktopId, &why)) << texts(why);
    for (const QString &type : types) {
        EXPECT_EQ(desk.xdgMimeDefault(type), "other-player.desktop") << texts(type);
        EXPECT_EQ(assoc.effectiveDefault(type), "other-player.desktop") << texts(type);
    }
    // After giveBack the user's list is byte-for-byte what it was before take, so FLAC falls back
    // to the system's choice.
    EXPECT_EQ(test::readAll(desk.dirs.mimeAppsFile()), "[Default Applications]\naudio/ogg=other-player.desktop;\n");
}

TEST(Associations, OtherLinesKeepTheirBytesAndARepeatWritesNothing)
{
    FakeDesktop desk("assoc-bytes");
    const QByteArray original = "# my own list\n"
                                "[Added Associations]\n"
                                "audio/flac=other-player.desktop;\n"
                                "\n"
                                "[Default Applications]\n"
                                "text/plain=gedit.desktop;\n"
                                "audio/ogg=other-player.desktop;   \n"
                                "# trailing comment\n"
                                "\n"
                                "[Removed Associations]\n"
                                "video/mp4=tavlo.desktop;\n";
    test::writeAll(desk.dirs.mimeAppsFile(), original);
    Associations assoc(desk.dirs, desk.record());
    const QStringList types{"audio/flac", "audio/ogg", "video/webm"};

    // New types are appended at the end of the group, after the trailing comment. The Ogg line is
    // rewritten without its trailing spaces.
    ASSERT_TRUE(assoc.take(types, desktop::kDesktopId));
    EXPECT_EQ(test::readAll(desk.dirs.mimeAppsFile()), "# my own list\n"
                                                       "[Added Associations]\n"
                                                       "audio/flac=other-player.desktop;\n"
                                                       "\n"
                                                       "[Default Applications]\n"
                                                       "text/plain=gedit.desktop;\n"
                                                       "audio/ogg=tavlo.desktop;other-player.desktop;\n"
                                                       "# trailing comment\n"
                                                       "audio/flac=tavlo.desktop;\n"
                                                       "video/webm=tavlo.desktop;\n"
                                                       "\n"
                                                       "[Removed Associations]\n"
                                                       "video/mp4=tavlo.desktop;\n");

    const Stamp list = stampOf(desk.dirs.mimeAppsFile()), record = stampOf(desk.record());
    // A non-zero inode shows that take created the record.
    ASSERT_NE(record.inode, ino_t(0));
    // Taking the same types again must rewrite neither the list nor the record, as the equal
    // stamps show.
    ASSERT_TRUE(assoc.take(types, desktop::kDesktopId));
    EXPECT_EQ(stampOf(desk.dirs.mimeAppsFile()), list);
    EXPECT_EQ(stampOf(desk.record()), record);

    ASSERT_TRUE(assoc.giveBackAll(desktop::kDesktopId));
    // The Ogg line comes back with the value it had.
    EXPECT_EQ(test::readAll(desk.dirs.mimeAppsFile()),
              QByteArray(original).replace("other-player.desktop;   \n", "other-player.desktop;\n"));
}

TEST(Associations, ATypeTheUserGaveAwaySinceIsLeftAlone)
{
    FakeDesktop desk("assoc-since");
    Associations assoc(desk.dirs, desk.record());
    // Both types are taken on a system that had no user choice for either.
    ASSERT_TRUE(assoc.take({"audio/flac", "audio/ogg"}, desktop::kDesktopId));
    MimeAppsList list(test::readAll(desk.dirs.mimeAppsFile()));
    list.setDefault("audio/flac", "vlc.desktop;");
    test::writeAll(desk.dirs.mimeAppsFile(), list.text());

    // FLAC was changed by hand after the take and must keep that choice. Ogg, with no earlier user
    // choice, loses its line entirely.
    ASSERT_TRUE(assoc.giveBackAll(desktop::kDesktopId));
    const MimeAppsList after(test::readAll(desk.dirs.mimeAppsFile()));
    EXPECT_EQ(after.defaultFor("audio/flac"), std::optional<QString>("vlc.desktop;"));
    EXPECT_FALSE(after.defaultFor("audio/ogg").has_value());

    // A type we hold without having taken it (set by hand) is dropped from its line on request.
    list = after;
    list.setDefault("video/mp4", "tavlo.desktop;other-player.desktop;");
    test::writeAll(desk.dirs.mimeAppsFile(), list.text());
    // video/mp4 was set by hand, not taken. giveBack drops tavlo from its line but keeps the other
    // ids on it.
    ASSERT_TRUE(assoc.giveBack({"video/mp4"}, desktop::kDesktopId));
    EXPECT_EQ(MimeAppsList(test::readAll(desk.dirs.mimeAppsFile())).defaultFor("video/mp4"),
              std::optional<QString>("other-player.desktop;"));
}

TEST(Associations, AnUnreadableListIsAnErrorAndChangesNothing)
{
    FakeDesktop desk("assoc-unreadable");
    // A folder in the list's place cannot be read, whoever runs the test.
    QDir().mkpath(desk.dirs.mimeAppsFile());
    Associations assoc(desk.dirs, desk.record());
    QString why;
    EXPECT_FALSE(assoc.take({"audio/flac"}, desktop::kDesktopId, &why));
    EXPECT_TRUE(why.contains("mimeapps.list")) << texts(why);
    // A failed take must create no record and leave the folder in place.
    EXPECT_FALSE(QFile::exists(desk.record()));
    EXPECT_TRUE(QFileInfo(desk.dirs.mimeAppsFile()).isDir());
}

TEST(Autostart, OnWritesAValidEntryThatStartsTheProgramAndOffRemovesIt)
{
    FakeDesktop desk("autostart");
    const Recorder rec("autostart-program");
    QString why;
    ASSERT_TRUE(setAutostart(desk.dirs, true, rec.program, &why)) << texts(why);
    const QString file = autostartFile(desk.dirs);
    EXPECT_EQ(file, desk.dirs.configHome + "/autostart/tavlo.desktop");
    const auto [ok, said] = validate("desktop-file-validate", {file});
    EXPECT_TRUE(ok && said.trimmed().isEmpty()) << texts(said);
    // The Exec value is unescaped and run through sh just as a session starter would; the awkward
    // program path must survive this.
    ASSERT_TRUE(rec.runShell(unescapeValue(execLine(file))));
    EXPECT_EQ(rec.calls(), QStringList());
    // The script redirects output even when it runs with no arguments, so calls.txt appearing
    // proves the program ran, while the empty call list shows it got no arguments.
    EXPECT_TRUE(QFile::exists(rec.output)) << "the program did not run";

    const Stamp before = stampOf(file);
    ASSERT_TRUE(setAutostart(desk.dirs, true, rec.program));
    // Turning autostart on again must leave the existing file untouched.
    EXPECT_EQ(stampOf(file), before);

    ASSERT_TRUE(setAutostart(desk.dirs, false, rec.program));
    EXPECT_FALSE(QFile::exists(file));
    // Turning it off when no entry exists still counts as success.
    EXPECT_TRUE(setAutostart(desk.dirs, false, rec.program)); // nothing there: still fine
}

TEST(FolderActions, EachFileManagerStartsTheProgramWithTheFolderAndOffRemovesExactlyThat)
{
    FakeDesktop desk("folder-actions");
    const Recorder rec("folder-program");
    // The folder name holds a single quote, double quotes and $now, so all four file managers'
    // commands must quote it correctly.
    const QString folder = test::freshDir("folder-actions-music") + "/Don't \"stop\" $now";
    QDir().mkpath(folder);
    const FolderActionFiles files = folderActionFiles(desk.dirs);
    const QByteArray uca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
                           "\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
                           "\t<unique-id>1-1</unique-id>\n\t<command>exo-open --launch TerminalEmulator</command>\n"
                           "\t<patterns>*</patterns>\n\t<directories/>\n</action>\n</actions>\n";
    // A Thunar action list that exists before the test; its own action must survive, and the file
    // must come back byte-identical when actions are turned off.
    test::writeAll(files.thunar, uca);

    QString why;
    ASSERT_TRUE(setFolderActions(desk.dirs, true, rec.program, &why)) << texts(why);
    // Every file manager must call the program with the folder followed by "/F".
    const QStringList expected{folder, "/F"};

    // Nautilus runs the script with the selection as arguments.
    ASSERT_TRUE(QFileInfo(files.nautilus).isExecutable());
    ASSERT_TRUE(test::runTool(files.nautilus, {folder}));
    // Polled until the recorded calls match, not checked just once.
    EXPECT_TRUE(test::waitFor([&] { return rec.calls() == expected; })) << texts(rec.calls().join('|'));
    QFile::remove(rec.output);

    // Nemo and Thunar put the quoted path in place of their field code and run the line as the shell reads it.
    const QString quotedFolder = desktop::shellQuoted(folder);
    const QString nemoExec = unescapeValue(execLine(files.nemo));
    ASSERT_TRUE(nemoExec.contains("%F")) << texts(nemoExec);
    // Nemo's %F is replaced with the quoted folder, and sh runs the line as the file manager
    // would.
    ASSERT_TRUE(rec.runShell(QString(nemoExec).replace("%F", quotedFolder)));
    EXPECT_EQ(rec.calls(), expected);
    QFile::remove(rec.output);

    const QString xml = QString::fromUtf8(test::readAll(files.thunar));
    // Looks for the first <command> after the "tavlo-add-folder" marker, so the existing terminal
    // action is not picked up; 9 is the length of "<command>".
    const qsizetype from = xml.indexOf("<command>", xml.indexOf("tavlo-add-folder")) + 9;
    QString thunarCommand = xml.mid(from, xml.indexOf("</command>", from) - from);
    // Undoes the XML escapes so the command is what Thunar would pass to the shell.
    thunarCommand.replace("&amp;", "&").replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">");
    ASSERT_TRUE(rec.runShell(thunarCommand.replace("%f", quotedFolder)));
    EXPECT_EQ(rec.calls(), expected);
    QFile::remove(rec.output);

    // Dolphin's service menu: a desktop entry, so its own quoting rules apply.
    ASSERT_TRUE(QFileInfo(files.dolphin).isExecutable());
    const QString dolphinExec = unescapeValue(execLine(files.dolphin));
    ASSERT_TRUE(rec.runShell(QString(dolphinExec).replace("%f", quotedFolder)));
    EXPECT_EQ(rec.calls(), expected);
    // KDE's service menus put MimeType and Actions on a Service entry, which
    // the validator knows only for applications; it must find nothing else.
    const QString said = validate("desktop-file-validate", {files.dolphin}).second;
    QStringList complaints = said.split('\n', Qt::SkipEmptyParts);
    // Drops only the complaints about MimeType or Actions on a Service entry. Any other line the
    // validator prints fails the test.
    complaints.removeIf([](const QString &l) {
        return l.contains("but the type is \"Service\"") && (l.contains("\"MimeType\"") || l.contains("\"Actions\""));
    });
    EXPECT_TRUE(complaints.isEmpty()) << texts(said);

    // Again: nothing changes on disk.
    const Stamp ucaStamp = stampOf(files.thunar), dolphinStamp = stampOf(files.dolphin);
    // Turning folder actions on again must rewrite neither the Thunar list nor the Dolphin menu.
    ASSERT_TRUE(setFolderActions(desk.dirs, true, rec.program));
    EXPECT_EQ(stampOf(files.thunar), ucaStamp);
    EXPECT_EQ(stampOf(files.dolphin), dolphinStamp);

    ASSERT_TRUE(setFolderActions(desk.dirs, false, rec.program, &why)) << texts(why);
    for (const QString &path : {files.nautilus, files.nemo, files.dolphin})
        EXPECT_FALSE(QFile::exists(path)) << texts(path);
    // Off deletes the three files that belong only to tavlo and returns the shared Thunar list to
    // its exact earlier bytes.
    EXPECT_EQ(test::readAll(files.thunar), uca);
}

TEST(FolderActions, OffWithNothingThereAndThunarWithoutAListTouchNothing)
{
    FakeDesktop desk("folder-actions-none");
    const FolderActionFiles files = folderActionFiles(desk.dirs);
    QString why;
    ASSERT_TRUE(setFolderActions(desk.dirs, false, "/usr/bin/tavlo", &why)) << texts(why);
    for (const QString &path : {files.nautilus, files.nemo, files.dolphin, files.thunar})
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << texts(path);

    ASSERT_TRUE(setFolderActions(desk.dirs, true, "/usr/bin/tavlo", &why)) << texts(why);
    EXPECT_TRUE(QFile::exists(files.nemo));
    // With no Thunar action list present, turning actions on creates Nemo's entry but does not
    // create a list for Thunar.
    EXPECT_FALSE(QFile::exists(files.thunar));
}
