// View ▸ Show ▸ Explorer in the running player: the folder pane moves into
// the Explorer window and back into the main window's left pane.
#include "app/CommandDispatcher.h"
#include "app/ui/ExplorerWindow.h"
#include "app/ui/FolderPaneModule.h"
#include "app/ui/MainWindow.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QSplitter>

#include <gtest/gtest.h>

using namespace tavlo;
using C = Command;

TEST(ExplorerWindow, ThePaneMovesOutAndBackAndStaysHiddenInVideoMode)
{
    test::RunningPlayer p("explorer-window");
    MainWindow &w = p.app->mainWindow();
    w.show();
    w.setVideoMode(false);
    ExplorerWindow &explorer = p.app->folderPane().explorer();
    auto *left = w.findChild<QSplitter *>("LeftPane");
    ASSERT_NE(left, nullptr);
    QWidget *pane = left->widget(0);
    ASSERT_EQ(pane->objectName(), "ShellTreeView1");
    CommandDispatcher &commands = p.app->services().commands();

    ASSERT_TRUE(commands.perform(C::ShowExplorer));
    EXPECT_EQ(explorer.windowTitle(), "Explorer");
    EXPECT_EQ(explorer.objectName(), "TForm36");
    EXPECT_EQ(pane->window(), &explorer);
    EXPECT_TRUE(explorer.isVisible());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_LT(left->indexOf(pane), 0);
    EXPECT_TRUE(w.action(C::ShowExplorer)->isChecked());

    explorer.close();
    EXPECT_EQ(left->indexOf(pane), 0);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_FALSE(w.action(C::ShowExplorer)->isChecked());

    // Shown in video mode, the pane stays in its window; closed, it goes home hidden.
    ASSERT_TRUE(commands.perform(C::ShowExplorer));
    w.setVideoMode(true);
    EXPECT_EQ(pane->window(), &explorer);
    EXPECT_TRUE(pane->isVisible());
    ASSERT_TRUE(commands.perform(C::ShowExplorer)); // the item again closes it
    EXPECT_FALSE(explorer.isVisible());
    EXPECT_EQ(left->indexOf(pane), 0);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(w.action(C::ShowExplorer)->isChecked());
    w.setVideoMode(false);
    EXPECT_TRUE(pane->isVisible());
}
