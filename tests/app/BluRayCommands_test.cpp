// "Open BD" with the player's services alone: no window, the folder or file
// picked through the prompts, a hand-made Blu-ray folder played for real.
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/BluRayCommands.h"
#include "app/UserPrompts.h"
#include "platform/AppPaths.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/BluRayFolder.h"
#include "support/TestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

// Stands in for the user. Each folder or file choice records its caption in `asked` and returns
// the preset `folder` or `file`. Refusals and errors go into `said`, and `confirm` always
// declines.
struct PickingPrompts final : UserPrompts {
    QString folder, file;
    QStringList said, asked;
    void refuse(const QString &text) override { said << text; }
    void error(const QString &text, const QString &) override { said << text; }
    bool confirm(const QString &) override { return false; }
    QString chooseFolder(const QString &caption) override
    {
        asked << caption;
        return folder;
    }
    QString chooseFile(const QString &caption, const QString &) override
    {
        asked << caption;
        return file;
    }
};

// The saved playlists are removed before the services are built, so each test starts with none.
// Each test declares its prompts before calling this, so they outlive the returned services.
std::unique_ptr<Services> startServices(PickingPrompts &prompts)
{
    QDir(paths::playlistsFolder()).removeRecursively();
    auto s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s->player().setOutputOverride(0);
    s->player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    s->setPrompts(&prompts);
    return s;
}

// A function-local static, made on the first call and shared by both tests that use it. The
// folder's last name, "Holiday Film", becomes the entry's title. If the clips cannot be made,
// `root` comes back empty, which the tests check first.
const test::BluRayFolder &disc()
{
    static const test::BluRayFolder folder =
        test::makeBluRayFolder(test::freshDir("bd-commands") + "/Holiday Film", {{1.5, 440}, {1.5, 880}}, {{0, 1}});
    return folder;
}

// The loop condition tests `current() >= 0` before asking `entryCount`, so with no current
// playlist the result is empty.
QStringList displayedPaths(const PlaylistSet &set)
{
    QStringList out;
    for (int i = 0; set.current() >= 0 && i < set.entryCount(set.current()); ++i)
        out << set.field(set.current(), i, Field::Path);
    return out;
}

} // namespace

// `indexIn` accepts only a file named `index.bdmv` directly under `BDMV` or `bdmv` in the given
// folder. A deeper nesting, a DVD layout, a directory with that name, a missing folder or an empty
// path each give an empty string.
TEST(BluRayCommands, TheIndexIsFoundInTheFolderItself)
{
    const QString root = test::freshDir("bd-index");
    test::writeAll(root + "/upper/BDMV/index.bdmv", "INDX");
    test::writeAll(root + "/lower/bdmv/index.bdmv", "INDX");
    test::writeAll(root + "/deeper/Film/BDMV/index.bdmv", "INDX");
    test::writeAll(root + "/dvd/VIDEO_TS/VIDEO_TS.IFO", "DVD");
    QDir().mkpath(root + "/notfile/BDMV/index.bdmv");
    const struct {
        const char *folder;
        QString index;
    } cases[] = {
        {"upper", root + "/upper/BDMV/index.bdmv"},
        {"lower", root + "/lower/bdmv/index.bdmv"},
        {"deeper", {}},
        {"dvd", {}},
        {"notfile", {}},
        {"missing", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BluRayCommands::indexIn(root + '/' + c.folder), c.index) << c.folder;
    EXPECT_EQ(BluRayCommands::indexIn({}), QString());
}

TEST(BluRayCommands, FromFolderPlaysABluRayFolderAsAnEntryAndNothingElse)
{
    const test::BluRayFolder &folder = disc();
    ASSERT_FALSE(folder.root.isEmpty()) << "ffmpeg could not make the clips";
    PickingPrompts prompts;
    auto s = startServices(prompts);

    // No folder picked, and a folder that is no Blu-ray: nothing happens.
    for (const QString &picked : {QString(), test::freshDir("bd-not-a-disc")}) {
        prompts.folder = picked;
        // The command runs and reports true even when the pick is empty or is not a disc; what
        // proves it did nothing is the idle player and the empty playlist.
        EXPECT_TRUE(s->commands().perform(Command::BluRayFromFolder));
        EXPECT_FALSE(s->player().isActive()) << picked.toStdString();
        EXPECT_TRUE(displayedPaths(s->playlists()).isEmpty());
    }
    EXPECT_EQ(prompts.asked, (QStringList{"Open BD from Folder", "Open BD from Folder"}));

    prompts.folder = folder.root;
    ASSERT_TRUE(s->commands().perform(Command::BluRayFromFolder));
    ASSERT_TRUE(s->player().isActive()) << prompts.said.join('\n').toStdString();
    const qint64 start = s->player().position();
    // Waiting for the position to pass the start by 200 ms within 15 s shows the disc really
    // plays, not merely that it opened.
    EXPECT_TRUE(test::waitFor([&] { return s->player().position() > start + 200; }, 15000));
    EXPECT_EQ(s->player().playingFile(), folder.index());
    EXPECT_EQ(displayedPaths(s->playlists()), QStringList{folder.index()});
    EXPECT_EQ(s->playlists().field(s->playlists().current(), 0, Field::Title), "Holiday Film");
    EXPECT_EQ(s->playlists().at(s->playlists().current()).playingIndex, 0);

    // Picked again, the entry it has plays again.
    ASSERT_TRUE(s->commands().perform(Command::BluRayFromFolder));
    // The second pick replays the existing entry rather than adding a duplicate.
    EXPECT_EQ(displayedPaths(s->playlists()), QStringList{folder.index()});
    EXPECT_TRUE(prompts.said.isEmpty()) << prompts.said.join('\n').toStdString();
}

TEST(BluRayCommands, OpenFilePlaysThePickedFileAndAnEncryptedDiscIsToldAndLeavesNoEntry)
{
    const test::BluRayFolder &good = disc();
    ASSERT_FALSE(good.root.isEmpty());
    PickingPrompts prompts;
    auto s = startServices(prompts);

    // A stream file inside the disc folder is picked and played as itself.
    prompts.file = good.root + "/BDMV/STREAM/00001.m2ts";
    ASSERT_TRUE(s->commands().perform(Command::BluRayOpenFile));
    ASSERT_TRUE(s->player().isActive());
    const qint64 start = s->player().position();
    EXPECT_TRUE(test::waitFor([&] { return s->player().position() > start + 200; }, 15000));
    EXPECT_EQ(s->player().playingFile(), prompts.file);
    EXPECT_EQ(displayedPaths(s->playlists()), QStringList{prompts.file});
    EXPECT_EQ(prompts.asked, QStringList{"Open BD File"});

    // A copy of the good disc is marked AACS-encrypted. Opening its index is refused with the
    // message below, and the playlist keeps only the stream entry added earlier.
    test::BluRayFolder encrypted = good;
    encrypted.root = test::freshDir("bd-encrypted");
    ASSERT_TRUE(test::runTool("cp", {"-r", good.root + "/BDMV", encrypted.root}));
    test::markAacsEncrypted(encrypted);
    prompts.file = encrypted.index();
    s->commands().perform(Command::BluRayOpenFile);
    EXPECT_EQ(prompts.said,
              QStringList{"This Blu-ray disc is encrypted. Only unencrypted Blu-ray folders can be played."});
    EXPECT_EQ(displayedPaths(s->playlists()), QStringList{good.root + "/BDMV/STREAM/00001.m2ts"});

    // Nothing picked: nothing happens.
    prompts.file.clear();
    prompts.said.clear();
    s->commands().perform(Command::BluRayOpenFile);
    EXPECT_EQ(displayedPaths(s->playlists()), QStringList{good.root + "/BDMV/STREAM/00001.m2ts"});
    EXPECT_TRUE(prompts.said.isEmpty());
}
