// The folder pane's menu as it opens on a root, a folder and a file, built
// from the menu layout over the player's services and a stand-in tree.
#include "app/CommandDispatcher.h"
#include "app/FolderPaneCommands.h"
#include "app/MenuLayout.h"
#include "app/Services.h"
#include "app/ui/CommandActions.h"
#include "app/ui/FolderPaneMenu.h"
#include "app/ui/FolderTreeView.h"
#include "app/ui/MenuSet.h"
#include "platform/AppPaths.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;
using C = Command;

namespace {

// Counts toggles only. currentNode is empty because the menu gets its node from prepare, not from
// the tree.
struct FakeTree final : FolderTreeView {
    int toggles = 0;
    FolderNode currentNode() const override { return {}; }
    void toggleCurrent() override { ++toggles; }
    void renameCurrent() override {}
    void refreshFolder(const QString &) override {}
    void selectPath(const QString &) override {}
    void setFilter(const FolderFilter &) override {}
};

// The texts of the items a user sees, "-" for a separator, sub-menus as "Name ▸".
QStringList shown(QMenu *menu)
{
    QStringList items;
    for (QAction *a : menu->actions()) {
        // prepare hides items that do not apply, such as Collapse on a closed folder, so only
        // visible items are listed.
        if (!a->isVisible())
            continue;
        // The separator test comes first. Any other item that owns a menu is shown with the arrow.
        items << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() + QStringLiteral(" ▸") : a->text());
    }
    return items;
}

struct PaneMenu : ::testing::Test {
    std::unique_ptr<Services> s;
    std::unique_ptr<CommandActions> actions;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<MenuSet> menus;
    std::unique_ptr<FolderPaneMenu> menu;
    FakeTree tree;

    void SetUp() override
    {
        QDir(paths::playlistsFolder()).removeRecursively();
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        actions = std::make_unique<CommandActions>(s->commands());
        window = std::make_unique<QMainWindow>();
        menus = std::make_unique<MenuSet>(*actions, window->menuBar(), window.get());
        // The menu wraps the FolderPane menu from the MenuSet, looks up actions by command, lists
        // the playlists' tabs and acts through the folder pane commands.
        menu = std::make_unique<FolderPaneMenu>(*menus->menu(menu_id::FolderPane),
                                                [this](Command c) { return actions->action(c); }, s->playlists(),
                                                s->folderPaneCommands());
        s->folderPaneCommands().setView(&tree);
    }
    // Torn down in reverse order of creation: the pane menu first, Services last, since each part
    // refers to those made before it.
    void TearDown() override
    {
        s->folderPaneCommands().setView(nullptr);
        menu.reset();
        menus.reset();
        window.reset();
        actions.reset();
        s.reset();
    }
    // Reads the action's state, which prepare brings up to date for the node it is given.
    bool enabled(Command c) const { return actions->action(c)->isEnabled(); }
};

} // namespace

TEST_F(PaneMenu, AFolderShowsEveryItemInOrderWithCollapseWhenOpen)
{
    const QString dir = test::freshDir("pane-menu-folder");
    // An open folder (the last field true) puts Collapse first.
    menu->prepare({dir, true, false, true});
    EXPECT_EQ(shown(&menu->menu()),
              QStringList({"Collapse", "Play file", "Send to playlist", "Add to ▸", "Cut", "Copy", "Paste", "Delete",
                           "Rename", "New Folder", "File Operations ▸", "File Location", "Properties",
                           "Manage Folders ▸", "Single click"}));
    // One item per tab would follow the separator, and there are none here.
    EXPECT_EQ(shown(menu->addToMenu()), QStringList({"New Playlist", "Favorites", "-"}));
    // The sub-menus are looked up by their layout names, such as "ManageFolders1".
    QMenu *manage = menus->menu("ManageFolders1");
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(shown(manage), QStringList({"Show All Folders", "Show Filtered Folders Only",
                                          "Don't Show Filtered Folders", "-", "Add to Filter List",
                                          "Choose Filtered Folders"}));
    EXPECT_EQ(shown(menus->menu("FileOperations2")), QStringList({"Copy to clipboard", "Open in an external App"}));
    // With the default list mode, Show All Folders is the checked one.
    EXPECT_TRUE(actions->action(C::FoldersShowAll)->isChecked());

    EXPECT_TRUE(enabled(C::PaneCollapse));
    EXPECT_TRUE(enabled(C::PaneDelete));
    EXPECT_TRUE(enabled(C::PaneRename));
    EXPECT_TRUE(enabled(C::AddToFilterList));
    EXPECT_FALSE(enabled(C::PanePaste)); // nothing cut or copied yet
    EXPECT_FALSE(enabled(C::PaneAddToFavorites));
    EXPECT_FALSE(enabled(C::PanePlay));
    EXPECT_EQ(menu->ejectItem(), nullptr); // no disc here

    // Triggering Collapse only asks the tree to toggle the current node.
    actions->action(C::PaneCollapse)->trigger();
    EXPECT_EQ(tree.toggles, 1);
    actions->action(C::PaneCopy)->trigger();
    // Reopened on the same folder, now closed and with something copied: Expand comes first and
    // Paste is enabled.
    menu->prepare({dir, true, false, false});
    EXPECT_EQ(shown(&menu->menu()).first(), "Expand");
    EXPECT_TRUE(enabled(C::PanePaste));
}

TEST_F(PaneMenu, ARootCannotBeDeletedRenamedOrFiltered)
{
    menu->prepare({QDir::homePath(), true, true, false});
    EXPECT_EQ(shown(&menu->menu()).first(), "Expand");
    EXPECT_TRUE(enabled(C::PaneExpand));
    EXPECT_FALSE(enabled(C::PaneDelete));
    EXPECT_FALSE(enabled(C::PaneRename));
    EXPECT_FALSE(enabled(C::AddToFilterList));
    EXPECT_TRUE(enabled(C::PaneSendToPlaylist));
    EXPECT_TRUE(enabled(C::PaneNewFolder));
    EXPECT_TRUE(enabled(C::PaneCopy));
}

TEST_F(PaneMenu, AFileCanBeAFavoriteButNoPasteTargetAndAddToListsTheTabsAsTheyAreNow)
{
    const QString dir = test::freshDir("pane-menu-file");
    ASSERT_TRUE(test::makeTone(dir + "/tone.wav", 0.2, 440, 8000, 1));
    PlaylistSet &set = s->playlists();
    set.deleteAll();
    // The "&" is doubled in the item text (see the expected list below) so Qt does not take it as
    // a shortcut marker.
    set.createPlaylist("Rock & Roll");
    set.createPlaylist("Jazz");
    set.selectPlaylist(0);

    menu->prepare({dir + "/tone.wav", false, false, false});
    actions->action(C::PaneCopy)->trigger();
    // Reopened after the copy, Paste stays disabled because a file is never a paste target.
    menu->prepare({dir + "/tone.wav", false, false, false});
    EXPECT_FALSE(enabled(C::PanePaste));
    EXPECT_TRUE(enabled(C::PaneAddToFavorites));
    EXPECT_TRUE(enabled(C::PanePlay));
    EXPECT_FALSE(enabled(C::PaneExpand));
    EXPECT_FALSE(enabled(C::AddToFilterList));
    EXPECT_TRUE(enabled(C::PaneDelete));
    EXPECT_EQ(shown(menu->addToMenu()), QStringList({"New Playlist", "Favorites", "-", "Rock && Roll", "Jazz"}));

    // Opened again with one tab fewer: the list follows.
    set.deletePlaylist(0);
    menu->prepare({dir + "/tone.wav", false, false, false});
    const QList<QAction *> items = menu->addToMenu()->actions();
    ASSERT_EQ(shown(menu->addToMenu()), QStringList({"New Playlist", "Favorites", "-", "Jazz"}));
    // The last item is Jazz. Triggering it makes tab 0 current and adds the file there.
    items.last()->trigger();
    EXPECT_EQ(set.current(), 0);
    ASSERT_EQ(set.entryCount(0), 1);
    EXPECT_EQ(set.field(0, 0, Field::Path), dir + "/tone.wav");
}
