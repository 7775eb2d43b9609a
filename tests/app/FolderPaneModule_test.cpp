// The folder pane in the running player: its right click opens the pane's
// menu, and the commands act on the node the user selected in the tree.
#include "app/CommandDispatcher.h"
#include "app/MenuLayout.h"
#include "app/ui/FolderPane.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuSet.h"
#include "playlists/PlaylistSet.h"
#include "support/FolderPaneSteps.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;
using C = Command;

namespace {

QModelIndex childNamed(const QAbstractItemModel &m, const QModelIndex &parent, const QString &name)
{
    for (int r = 0; r < m.rowCount(parent); ++r)
        if (m.index(r, 0, parent).data().toString() == name)
            return m.index(r, 0, parent);
    return {};
}

} // namespace

TEST(FolderPaneModule, TheRealPaneOpensItsMenuRenamesInPlaceAndSendsToAPlaylist)
{
    const QString media = test::freshDir("pane-module");
    ASSERT_TRUE(test::makeTone(media + "/song.wav", 0.3, 440));
    test::RunningPlayer p("pane-module");
    MainWindow &w = p.app->mainWindow();
    w.show();
    w.setVideoMode(false);
    FolderPane &pane = w.folderPane();
    QAbstractItemModel &tree = *pane.model();
    const QPersistentModelIndex folder = test::openInPane(&pane, media);
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(test::waitFor([&] { return childNamed(tree, folder, "song.wav").isValid(); }));

    // A right click on the file selects it and opens the pane's menu.
    QMenu *menu = w.menus().menu(menu_id::FolderPane);
    ASSERT_NE(menu, nullptr);
    pane.scrollTo(childNamed(tree, folder, "song.wav"));
    const QRect row = pane.visualRect(childNamed(tree, folder, "song.wav"));
    QContextMenuEvent click(QContextMenuEvent::Mouse, row.center(), pane.viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(pane.viewport(), &click);
    ASSERT_TRUE(test::waitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(pane.currentNode().path, media + "/song.wav");
    menu->hide();

    // Rename through the dispatcher: the tree's editor opens on the selected file.
    CommandDispatcher &commands = p.app->services().commands();
    ASSERT_TRUE(commands.perform(C::PaneRename));
    QLineEdit *editor = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        for (QLineEdit *e : pane.findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        return editor != nullptr;
    }));
    editor->selectAll();
    QTest::keyClicks(editor, "tune.wav");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return childNamed(tree, folder, "tune.wav").isValid(); }));
    EXPECT_TRUE(QFileInfo::exists(media + "/tune.wav"));
    EXPECT_FALSE(QFileInfo::exists(media + "/song.wav"));
    EXPECT_FALSE(childNamed(tree, folder, "song.wav").isValid());

    // With no tab, Send to playlist makes one and adds the renamed file.
    pane.setCurrentIndex(childNamed(tree, folder, "tune.wav"));
    PlaylistSet &lists = p.app->services().playlists();
    ASSERT_EQ(lists.count(), 0);
    ASSERT_TRUE(commands.perform(C::PaneSendToPlaylist));
    ASSERT_TRUE(test::waitFor([&] { return lists.count() == 1 && lists.entryCount(0) == 1; }));
    EXPECT_EQ(lists.field(0, 0, Field::Path), media + "/tune.wav");
}
