/*
 * Checks that ShellIntegration turns option changes into desktop files and user
 * default-application entries, and that its failures reach the user. Each Rig points a
 * ShellIntegration at private XDG config, data and share directories under a fresh test directory.
 * It seeds the share directory with the program's two desktop files and another player's, and
 * collects every refusal and error shown through ErrorPrompts. Tests change options or call the
 * shell directly, then read the resulting files back, the user's mimeapps list through
 * userDefault.
 */
#include "app/ShellIntegration.h"
#include "app/UserPrompts.h"
#include "app/ui/AssociationsDialog.h"
#include "platform/MimeApps.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Stands in for the user: refusals and errors are recorded in order, and every question is
// answered no.
class ErrorPrompts final : public UserPrompts {
public:
    QStringList errors;
    void refuse(const QString &text) override { errors << text; }
    void error(const QString &text, const QString &) override { errors << text; }
    bool confirm(const QString &) override { return false; }
};

struct Rig {
    std::unique_ptr<Options> options;
    ErrorPrompts prompts;
    XdgDirs dirs;
    QString root;
    std::unique_ptr<ShellIntegration> shell;

    explicit Rig(const char *name) : options(test::freshOptions(QString::fromLatin1(name) + "-options"))
    {
        root = test::freshDir(QString::fromLatin1(name));
        dirs.configHome = root + "/config";
        dirs.dataHome = root + "/data";
        dirs.dataDirs = {root + "/share"};
        QDir().mkpath(dirs.configHome);
        QDir().mkpath(root + "/share/applications");
        // Copies of the two desktop files shipped in the source tree give the shell entries it can
        // name as defaults.
        for (const char *entry : {"tavlo.desktop", "tavlo-audio-cd.desktop"})
            QFile::copy(QStringLiteral(TAVLO_SOURCE_DIR "/resources/") + entry, root + "/share/applications/" + entry);
        test::writeAll(root + "/share/applications/other-player.desktop",
                       "[Desktop Entry]\nType=Application\nName=Other\nExec=sh\n");
        // The shell gets its prompts through a function, here always the rig's own ErrorPrompts.
        // The fixed program path is what the written files are checked to run.
        shell = std::make_unique<ShellIntegration>(*options, [this]() -> UserPrompts & { return prompts; }, dirs,
                                                   "/opt/tavlo/tavlo", root + "/taken.list");
    }

    std::optional<QString> userDefault(const QString &type) const
    {
        // Reads the mimeapps file afresh on each call; no value means the file has no default
        // entry for the type.
        return MimeAppsList(test::readAll(dirs.mimeAppsFile())).defaultFor(type);
    }
};

} // namespace

TEST(ShellIntegration, TheBoxesActOnEachChange)
{
    Rig rig("shell-boxes");
    const QString autostart = autostartFile(rig.dirs);
    const QString nemo = folderActionFiles(rig.dirs).nemo;

    // Each option takes effect as soon as it is set, with no further call. The autostart entry
    // runs the program, and the folder action passes the chosen files as %F followed by /F.
    rig.options->setFlag(opt::System_Startup, true);
    rig.options->setFlag(opt::Associations_AddDirTo, true);
    EXPECT_TRUE(test::readAll(autostart).contains("Exec=/opt/tavlo/tavlo\n"));
    EXPECT_TRUE(test::readAll(nemo).contains("'/opt/tavlo/tavlo' %F /F"));

    rig.options->setFlag(opt::System_Startup, false);
    rig.options->setFlag(opt::Associations_AddDirTo, false);
    EXPECT_FALSE(QFile::exists(autostart));
    EXPECT_FALSE(QFile::exists(nemo));
    EXPECT_TRUE(rig.prompts.errors.isEmpty()) << texts(rig.prompts.errors.join('\n'));
}

TEST(ShellIntegration, RegisteringAtStartFollowsTheBoxAndUntickingGivesTheTypesBack)
{
    Rig rig("shell-register");
    // The user already prefers another player for FLAC.
    test::writeAll(rig.dirs.mimeAppsFile(), "[Default Applications]\naudio/flac=other-player.desktop;\n");

    rig.shell->startUp(); // box not ticked: nothing taken
    EXPECT_EQ(rig.userDefault("audio/flac"), std::optional<QString>("other-player.desktop;"));

    // With the option on, startUp puts tavlo.desktop ahead of the existing default for each audio
    // and video type rather than replacing it. Clearing the option brings the file back to exactly
    // its earlier text.
    rig.options->setFlag(opt::Associations_RegFormats, true);
    rig.shell->startUp();
    for (const QString &type : rig.shell->audioTypes() + rig.shell->videoTypes())
        EXPECT_TRUE(rig.shell->isDefaultFor(type)) << texts(type);
    EXPECT_EQ(rig.userDefault("audio/flac"), std::optional<QString>("tavlo.desktop;other-player.desktop;"));

    rig.options->setFlag(opt::Associations_RegFormats, false);
    EXPECT_EQ(test::readAll(rig.dirs.mimeAppsFile()), "[Default Applications]\naudio/flac=other-player.desktop;\n");
    EXPECT_TRUE(rig.prompts.errors.isEmpty()) << texts(rig.prompts.errors.join('\n'));
}

TEST(ShellIntegration, TypesSplitIntoAudioAndVideoFromTheExtensionLists)
{
    Rig rig("shell-types");
    // "*.ogg" is in both lists, yet it yields audio/ogg only among the audio types and video/ogg
    // only among the video types, and no type appears in both.
    rig.options->setText(opt::Associations_aExt, "*.ogg; *.flac");
    rig.options->setText(opt::Associations_vExt, "*.ogg; *.mkv");
    const QStringList audio = rig.shell->audioTypes(), video = rig.shell->videoTypes();
    EXPECT_TRUE(audio.contains("audio/flac") && audio.contains("audio/ogg"));
    EXPECT_TRUE(video.contains("video/x-matroska") && video.contains("video/ogg"));
    for (const QString &type : audio)
        EXPECT_FALSE(video.contains(type)) << texts(type);
    EXPECT_FALSE(audio.contains("video/ogg"));
}

TEST(ShellIntegration, CdPlayerAndFailuresTheUserIsTold)
{
    Rig rig("shell-cd");
    rig.shell->setAsCdPlayer();
    EXPECT_EQ(rig.userDefault("x-content/audio-cdda"), std::optional<QString>("tavlo-audio-cd.desktop;"));
    EXPECT_TRUE(rig.prompts.errors.isEmpty());

    // A list that cannot be read is not overwritten: the user hears why.
    QFile::remove(rig.dirs.mimeAppsFile());
    // A directory in place of the mimeapps file cannot be read as a list, so registerFormats must
    // stop with a single error that names the file.
    QDir().mkpath(rig.dirs.mimeAppsFile());
    rig.shell->registerFormats();
    ASSERT_EQ(rig.prompts.errors.size(), 1);
    EXPECT_TRUE(rig.prompts.errors[0].contains("mimeapps.list")) << texts(rig.prompts.errors[0]);
}

TEST(AssociationsDialog, TicksShowTheDefaultsNowAndOkAppliesTheChanges)
{
    Rig rig("shell-dialog");
    rig.options->setText(opt::Associations_aExt, "*.flac; *.mp3");
    rig.options->setText(opt::Associations_vExt, "*.webm");
    test::writeAll(rig.dirs.mimeAppsFile(), "[Default Applications]\naudio/flac=tavlo.desktop;other-player.desktop;\n"
                                            "video/webm=other-player.desktop;\n");
    AssociationsDialog dialog(*rig.shell);
    // Finds a row in either list by the MIME type held in its user-role data, or gives null.
    auto item = [&dialog](const QString &type) -> QListWidgetItem * {
        for (QListWidget *list : {dialog.audioList(), dialog.videoList()}) {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toString() == type)
                    return list->item(i);
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(item("audio/flac") && item("audio/mpeg") && item("video/webm"));
    // audio/flac, whose entry lists tavlo.desktop, is ticked. webm, which names only the other
    // player, and mpeg, which is absent from the file, are not.
    EXPECT_EQ(item("audio/flac")->checkState(), Qt::Checked);
    EXPECT_EQ(item("audio/mpeg")->checkState(), Qt::Unchecked);
    EXPECT_EQ(item("video/webm")->checkState(), Qt::Unchecked);

    item("audio/flac")->setCheckState(Qt::Unchecked);
    item("video/webm")->setCheckState(Qt::Checked);
    // accept applies only the changed ticks: flac loses tavlo.desktop, webm gains it in front, and
    // mpeg is not written at all.
    dialog.accept();
    EXPECT_EQ(rig.userDefault("audio/flac"), std::optional<QString>("other-player.desktop;"));
    EXPECT_EQ(rig.userDefault("video/webm"), std::optional<QString>("tavlo.desktop;other-player.desktop;"));
    EXPECT_FALSE(rig.userDefault("audio/mpeg").has_value()); // left as it was
}
