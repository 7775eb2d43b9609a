// The folder pane's commands on real files, with the player's services alone
// and a stand-in for the tree that records what it was asked.
#include "app/CommandDispatcher.h"
#include "app/FavoriteCommands.h"
#include "app/FolderPaneCommands.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "app/ui/FolderTreeView.h"
#include "platform/AppPaths.h"
#include "platform/Trash.h"
#include "playlists/FilteredFolders.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;
using C = Command;

namespace {

// Records every request the commands make of the tree instead of acting on one. Toggles and
// renames are counted, and refreshed folders, selected paths and filters are kept in call order,
// so tests can compare whole sequences. currentNode returns whatever the test stores in `current`.
struct FakeTree final : FolderTreeView {
    FolderNode current;
    QStringList refreshed;
    QStringList selected;
    int toggles = 0;
    int renames = 0;
    QList<FolderFilter> filters;
    FolderNode currentNode() const override { return current; }
    void toggleCurrent() override { ++toggles; }
    void renameCurrent() override { ++renames; }
    void refreshFolder(const QString &folder) override { refreshed << folder; }
    void selectPath(const QString &path) override { selected << path; }
    void setFilter(const FolderFilter &filter) override { filters << filter; }
};

// Scripted user answers. confirm logs each question and returns `answer`, and askText returns
// `typed` whatever it is asked. refuse and error only log their text (error drops its second
// argument), so a test sets these fields before performing a command and checks the logs
// afterwards.
struct ScriptedPrompts final : UserPrompts {
    QStringList errors;
    QStringList refusals;
    QStringList questions;
    bool answer = true;
    QString typed;
    void refuse(const QString &text) override { refusals << text; }
    void error(const QString &text, const QString &) override { errors << text; }
    bool confirm(const QString &question) override
    {
        questions << question;
        return answer;
    }
    QString askText(const QString &, const QString &) override { return typed; }
};

// The node fields run path, folder, root, expanded, so this builds a closed folder node. `root`
// marks a tree root, which the commands below will not rename, delete or filter.
FolderNode folderNode(const QString &path, bool root = false)
{
    return {path, true, root, false};
}

// A plain file node, which is neither a folder, a root nor open.
FolderNode fileNode(const QString &path)
{
    return {path, false, false, false};
}

// Each test gets its own Services, with the fakes plugged in and a fresh folder named after the
// test.
struct Pane : ::testing::Test {
    std::unique_ptr<Services> s;
    FakeTree tree;
    ScriptedPrompts prompts;
    QString dir;

    void SetUp() override
    {
        // Empties the playlists folder before Services is constructed, so every test's Services
        // starts over the same empty folder.
        QDir(paths::playlistsFolder()).removeRecursively();
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s->setPrompts(&prompts);
        commands().setView(&tree);
        // Naming the folder after the running test keeps the tests' files apart from each other.
        dir = test::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override
    {
        // The fakes are members declared after `s` and are destroyed before it, so they are
        // unhooked here first to leave Services holding no pointer to them.
        commands().setView(nullptr);
        s->setPrompts(nullptr);
        s.reset();
    }
    FolderPaneCommands &commands() { return s->folderPaneCommands(); }
    // Returns false when the command is not available for the current node, as the root and
    // used-up-clip cases below rely on.
    bool perform(Command c) { return s->commands().perform(c); }
    // Sets the node the commands act on directly, so FakeTree::current is never consulted.
    void on(const FolderNode &node) { commands().setNode(node); }
    // Pastes on `folder` and waits until the files are where they go.
    void pasteInto(const QString &folder)
    {
        on(folderNode(folder));
        // The spy is made before the paste starts, so a pasteFinished emitted during perform is
        // still counted.
        QSignalSpy finished(&commands(), &FolderPaneCommands::pasteFinished);
        ASSERT_TRUE(perform(C::PanePaste));
        // Pasting finishes later, so this waits for exactly one finished signal before the caller
        // looks at the files.
        ASSERT_TRUE(test::waitFor([&] { return finished.count() == 1; }));
    }
};

} // namespace

TEST_F(Pane, PasteAfterCopyCopiesAFileOrAWholeFolderAndRefreshesTheTarget)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/from/Album/CD 2"));
    ASSERT_TRUE(QDir().mkpath(dir + "/to"));
    // A non-ASCII name checks that paths survive the copy unchanged.
    test::writeAll(dir + "/from/Läuft.wav", "song");
    test::writeAll(dir + "/from/Album/CD 2/track.mp3", "track");

    on(fileNode(dir + "/from/Läuft.wav"));
    EXPECT_FALSE(s->commands().isEnabled(C::PanePaste)); // nothing to paste, and no folder
    ASSERT_TRUE(perform(C::PaneCopy));
    // A copy leaves its source in place, and only the target folder is refreshed.
    pasteInto(dir + "/to");
    EXPECT_EQ(test::readAll(dir + "/to/Läuft.wav"), "song");
    EXPECT_EQ(test::readAll(dir + "/from/Läuft.wav"), "song");
    EXPECT_EQ(tree.refreshed, QStringList({dir + "/to"}));

    on(folderNode(dir + "/from/Album"));
    ASSERT_TRUE(perform(C::PaneCopy));
    pasteInto(dir + "/to");
    // Copying a folder recreates its whole subtree, nested "CD 2" included, under the target.
    EXPECT_EQ(test::readAll(dir + "/to/Album/CD 2/track.mp3"), "track");
    EXPECT_TRUE(QFileInfo::exists(dir + "/from/Album/CD 2/track.mp3"));
    // The collected errors are joined into the failure message so a failing run shows them.
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(Pane, PasteAfterCutMovesOnceAndASecondPasteDoesNothing)
{
    for (const char *sub : {"/from/Live", "/to", "/later"})
        ASSERT_TRUE(QDir().mkpath(dir + sub));
    test::writeAll(dir + "/from/song.flac", "flac");
    test::writeAll(dir + "/from/Live/set.ogg", "ogg");

    on(fileNode(dir + "/from/song.flac"));
    ASSERT_TRUE(perform(C::PaneCut));
    pasteInto(dir + "/to");
    EXPECT_EQ(test::readAll(dir + "/to/song.flac"), "flac");
    EXPECT_FALSE(QFileInfo::exists(dir + "/from/song.flac"));
    // A cut refreshes the target first and then the folder the item left, in that order.
    EXPECT_EQ(tree.refreshed, QStringList({dir + "/to", dir + "/from"}));

    // The cut is used up.
    EXPECT_FALSE(commands().hasClip());
    // With the clip used up, Paste is both disabled and refused, and nothing lands in the new
    // target.
    on(folderNode(dir + "/later"));
    EXPECT_FALSE(s->commands().isEnabled(C::PanePaste));
    EXPECT_FALSE(perform(C::PanePaste));
    EXPECT_TRUE(QDir(dir + "/later").isEmpty());

    // Cleared so the check below sees only the refreshes from the folder cut.
    tree.refreshed.clear();
    on(folderNode(dir + "/from/Live"));
    ASSERT_TRUE(perform(C::PaneCut));
    pasteInto(dir + "/to");
    EXPECT_EQ(test::readAll(dir + "/to/Live/set.ogg"), "ogg");
    // The moved folder is gone from its source rather than left behind empty.
    EXPECT_FALSE(QFileInfo::exists(dir + "/from/Live"));
    EXPECT_EQ(tree.refreshed, QStringList({dir + "/to", dir + "/from"}));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(Pane, ANameTheTargetHoldsIsSkippedAndTold)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/from/Same"));
    ASSERT_TRUE(QDir().mkpath(dir + "/to/Same"));
    test::writeAll(dir + "/from/song.mp3", "new");
    test::writeAll(dir + "/to/song.mp3", "old");
    test::writeAll(dir + "/from/Same/a.mp3", "inside");

    // Runs once with a file and once with a folder, each of whose names the target already holds.
    for (const QString &source : {dir + "/from/song.mp3", dir + "/from/Same"}) {
        prompts.errors.clear();
        // Only the folder source ends with "Same", so it gets a folder node.
        on(source.endsWith("Same") ? folderNode(source) : fileNode(source));
        ASSERT_TRUE(perform(C::PaneCut));
        pasteInto(dir + "/to");
        // Each failed paste raises exactly one error, and that error names the source path.
        ASSERT_EQ(prompts.errors.size(), 1) << source.toStdString();
        EXPECT_TRUE(prompts.errors[0].contains("already holds")) << prompts.errors[0].toStdString();
        EXPECT_TRUE(prompts.errors[0].contains(source)) << prompts.errors[0].toStdString();
        // Nothing moved, so what was cut still waits to go elsewhere.
        EXPECT_TRUE(commands().hasClip());
    }
    EXPECT_EQ(test::readAll(dir + "/to/song.mp3"), "old");
    EXPECT_EQ(test::readAll(dir + "/from/song.mp3"), "new");
    // The target's own "Same" stays empty, so a same-named folder is never merged into.
    EXPECT_TRUE(QDir(dir + "/to/Same").isEmpty());
    EXPECT_EQ(test::readAll(dir + "/from/Same/a.mp3"), "inside");

    // A folder never goes into itself.
    prompts.errors.clear();
    on(folderNode(dir + "/from"));
    ASSERT_TRUE(perform(C::PaneCopy));
    // The target is a folder inside the copied one, so the copy is refused with a single error and
    // nothing is created.
    pasteInto(dir + "/from/Same");
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains("into itself")) << prompts.errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/from/Same/from"));
}

TEST_F(Pane, RenameNeverReplacesAndSaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/Taken"));
    test::writeAll(dir + "/a.mp3", "a");
    test::writeAll(dir + "/b.mp3", "b");

    on(fileNode(dir + "/a.mp3"));
    // PaneRename only asks the tree to open its editor. The rename itself is commands().rename,
    // called below with the typed name as the editor would do.
    ASSERT_TRUE(perform(C::PaneRename));
    EXPECT_EQ(tree.renames, 1);

    for (const char *taken : {"b.mp3", "Taken"}) {
        prompts.errors.clear();
        commands().rename(dir + "/a.mp3", QString::fromLatin1(taken));
        // The message text is compared exactly, so changing its wording breaks this check.
        EXPECT_EQ(prompts.errors, QStringList({"Cannot reaname a file. Already exists"})) << taken;
    }
    prompts.errors.clear();
    // A name reaching into a missing sub-folder and a source that no longer exists both get the
    // generic message, and both files stay as they were.
    commands().rename(dir + "/a.mp3", "sub/c.mp3");
    commands().rename(dir + "/gone.mp3", "d.mp3");
    EXPECT_EQ(prompts.errors, QStringList({"Cannot rename a file", "Cannot rename a file"}));
    EXPECT_EQ(test::readAll(dir + "/a.mp3"), "a");
    EXPECT_EQ(test::readAll(dir + "/b.mp3"), "b");
    EXPECT_TRUE(tree.refreshed.isEmpty()); // the tree still shows the old name

    prompts.errors.clear();
    // A successful rename keeps non-ASCII characters and spaces, raises no error and refreshes the
    // parent folder once.
    commands().rename(dir + "/a.mp3", "Ä neu.mp3");
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_EQ(test::readAll(dir + "/Ä neu.mp3"), "a");
    EXPECT_FALSE(QFileInfo::exists(dir + "/a.mp3"));
    EXPECT_EQ(tree.refreshed, QStringList({dir}));

    // Roots keep their names.
    on(folderNode(dir, true));
    // For a root, perform reports false and the tree's rename count stays at one.
    EXPECT_FALSE(perform(C::PaneRename));
    EXPECT_EQ(tree.renames, 1);
}

TEST_F(Pane, DeleteAsksAndMovesTheNodeToTheDesktopTrash)
{
    test::writeAll(dir + "/old.wav", "old");
    ASSERT_TRUE(QDir().mkpath(dir + "/Old Album"));
    test::writeAll(dir + "/Old Album/x.wav", "x");
    // Empties the trash so the files/ and info/ checks below see only what this test puts there.
    QDir(trashFolder()).removeRecursively();
    // Makes sure the trash lies under the user data home from the paths module before anything is
    // moved into it.
    ASSERT_TRUE(trashFolder().startsWith(paths::userDataHome()));

    on(fileNode(dir + "/old.wav"));
    // Declining the question asks exactly once, leaves the file and refreshes nothing.
    prompts.answer = false;
    ASSERT_TRUE(perform(C::PaneDelete));
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(dir + "/old.wav"));
    EXPECT_TRUE(tree.refreshed.isEmpty());

    prompts.answer = true;
    ASSERT_TRUE(perform(C::PaneDelete));
    EXPECT_FALSE(QFileInfo::exists(dir + "/old.wav"));
    // The item lands under files/ with a matching name.trashinfo under info/, which is the desktop
    // trash layout.
    EXPECT_EQ(test::readAll(trashFolder() + "/files/old.wav"), "old");
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/info/old.wav.trashinfo"));
    EXPECT_EQ(tree.refreshed, QStringList({dir}));

    on(folderNode(dir + "/Old Album"));
    // `answer` is still true from above, so the folder goes to the trash whole without another
    // setup.
    ASSERT_TRUE(perform(C::PaneDelete));
    EXPECT_EQ(test::readAll(trashFolder() + "/files/Old Album/x.wav"), "x");

    on(folderNode(dir, true));
    // A root cannot be deleted, so perform returns false and the folder stays.
    EXPECT_FALSE(perform(C::PaneDelete));
    EXPECT_TRUE(QFileInfo::exists(dir));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(Pane, NewFolderGoesIntoTheNodesFolderOrTheFilesFolder)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/Music"));
    test::writeAll(dir + "/Music/song.wav", "s");

    on(folderNode(dir + "/Music"));
    // askText hands back `typed` as the name of the new folder.
    prompts.typed = "Neue Lieder";
    ASSERT_TRUE(perform(C::PaneNewFolder));
    EXPECT_TRUE(QFileInfo(dir + "/Music/Neue Lieder").isDir());
    EXPECT_EQ(tree.refreshed, QStringList({dir + "/Music"}));
    // With a folder node the new folder goes inside it and nothing is selected. With a file node
    // it goes beside the file, and the file's folder is selected.
    EXPECT_TRUE(tree.selected.isEmpty());

    on(fileNode(dir + "/Music/song.wav"));
    prompts.typed = "Live";
    ASSERT_TRUE(perform(C::PaneNewFolder));
    EXPECT_TRUE(QFileInfo(dir + "/Music/Live").isDir());
    EXPECT_EQ(tree.selected, QStringList({dir + "/Music"}));

    tree.refreshed.clear();
    // A name holding a slash is refused through refuse, not reported as an error.
    prompts.typed = "a/b";
    ASSERT_TRUE(perform(C::PaneNewFolder));
    EXPECT_EQ(prompts.refusals.size(), 1);
    // An empty name makes nothing and raises neither a refusal nor an error, which the counts
    // below confirm.
    prompts.typed.clear();
    ASSERT_TRUE(perform(C::PaneNewFolder));
    prompts.typed = "Live"; // there already
    ASSERT_TRUE(perform(C::PaneNewFolder));
    EXPECT_EQ(prompts.errors.size(), 1);
    // None of the three failed attempts refreshed the tree.
    EXPECT_TRUE(tree.refreshed.isEmpty());
    // QDir lists by name by default, so the folders come back in alphabetical order.
    EXPECT_EQ(QDir(dir + "/Music").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"Live", "Neue Lieder"}));
}

TEST_F(Pane, SendToPlaylistAddsAFileOrScansAFolderIntoANewPlaylistWhenThereIsNone)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/Album/CD 1"));
    ASSERT_TRUE(test::makeTone(dir + "/single.wav", 0.2, 440, 8000, 1));
    ASSERT_TRUE(test::makeTone(dir + "/Album/one.wav", 0.2, 440, 8000, 1));
    ASSERT_TRUE(test::makeTone(dir + "/Album/CD 1/two.wav", 0.2, 660, 8000, 1));
    PlaylistSet &set = s->playlists();
    // Removing every playlist makes the commands create the first one themselves.
    set.deleteAll();
    ASSERT_EQ(set.count(), 0);

    on(fileNode(dir + "/single.wav"));
    // A single file is added at once, so the entry is there straight after perform returns.
    ASSERT_TRUE(perform(C::PaneSendToPlaylist));
    ASSERT_EQ(set.count(), 1);
    ASSERT_EQ(set.entryCount(0), 1);
    EXPECT_EQ(set.field(0, 0, Field::Path), dir + "/single.wav");

    on(folderNode(dir + "/Album"));
    ASSERT_TRUE(perform(C::PaneSendToPlaylist));
    // A folder is scanned later, including its sub-folders. 1 earlier file + one.wav + two.wav = 3
    // entries.
    ASSERT_TRUE(test::waitFor([&] { return set.entryCount(0) == 3; }));
    QStringList paths;
    for (int i = 0; i < set.entryCount(0); ++i)
        paths << set.field(0, i, Field::Path);
    // Sorted so the check does not depend on the order in which the scan adds files.
    paths.sort();
    EXPECT_EQ(paths, QStringList({dir + "/Album/CD 1/two.wav", dir + "/Album/one.wav", dir + "/single.wav"}));

    // "Add to" a tab shows that tab and adds there.
    set.createPlaylist("second");
    set.selectPlaylist(0);
    on(fileNode(dir + "/single.wav"));
    commands().addToPlaylist(1);
    EXPECT_EQ(set.current(), 1);
    ASSERT_EQ(set.entryCount(1), 1);
    EXPECT_EQ(set.entryCount(0), 3);
}

TEST_F(Pane, FavoritesTakeFilesAndTheFilterListTakesFoldersBelowTheRoots)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/Keep"));
    test::writeAll(dir + "/Keep/tune.mp3", "t");
    Favorites &favorites = s->favoriteCommands().favorites();
    // Favorites can already hold items, so the count is taken first and the new one is expected at
    // index `before`.
    const int before = int(favorites.count());

    on(fileNode(dir + "/Keep/tune.mp3"));
    EXPECT_FALSE(s->commands().isEnabled(C::AddToFilterList));
    ASSERT_TRUE(perform(C::PaneAddToFavorites));
    ASSERT_EQ(int(favorites.count()), before + 1);
    // A favorite is named after the file and keeps its full path.
    EXPECT_EQ(favorites.items()[size_t(before)], (Favorite{"tune.mp3", dir + "/Keep/tune.mp3"}));

    on(folderNode(dir + "/Keep"));
    EXPECT_FALSE(s->commands().isEnabled(C::PaneAddToFavorites));
    FilteredFolders &filtered = s->filteredFolders();
    // Cleared so the list holds only what this test adds.
    filtered.clear();
    ASSERT_TRUE(perform(C::AddToFilterList));
    EXPECT_EQ(filtered.folders(), QStringList({dir + "/Keep"}));
    on(folderNode(dir, true));
    // Roots cannot be filtered, so the list keeps only the earlier folder.
    EXPECT_FALSE(perform(C::AddToFilterList));
    EXPECT_EQ(filtered.folders(), QStringList({dir + "/Keep"}));

    // The modes are a radio group over the list's mode.
    ASSERT_TRUE(perform(C::FoldersAllButFiltered));
    EXPECT_EQ(filtered.mode(), FolderDisplayMode::AllButFiltered);
    EXPECT_FALSE(s->commands().isChecked(C::FoldersShowAll));
    // Setting the mode directly on the list flips the checks, so the checked state is read from
    // the list and not stored by the commands.
    filtered.setMode(FolderDisplayMode::All);
    EXPECT_TRUE(s->commands().isChecked(C::FoldersShowAll));
    EXPECT_FALSE(s->commands().isChecked(C::FoldersAllButFiltered));

    // Single click is the option's.
    s->options().setFlag(opt::Options_SingleClick, false);
    // PaneSingleClick toggles the option flag, and its checked state follows that flag.
    ASSERT_TRUE(perform(C::PaneSingleClick));
    EXPECT_TRUE(s->options().flag(opt::Options_SingleClick));
    s->options().setFlag(opt::Options_SingleClick, false);
    EXPECT_FALSE(s->commands().isChecked(C::PaneSingleClick));
}
