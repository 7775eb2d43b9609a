// The menus built from their description: every command of the table shows
// somewhere, under its own component name, enabled exactly when the
// dispatcher can perform it.
#include "app/CommandDispatcher.h"
#include "app/MenuLayout.h"
#include "app/ui/CommandActions.h"
#include "app/ui/MenuSet.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Gathers the object name of every submenu in a layout tree, depth first; a name met a second time
// goes to duplicates. Plain items return at once, since commands are checked separately against
// the command table.
void collect(const MenuItem &menu, QSet<QString> &ids, QList<QString> &duplicates)
{
    if (menu.kind != MenuItem::Kind::Submenu)
        return;
    const QString id = QString::fromLatin1(menu.objectName);
    if (ids.contains(id))
        duplicates << id;
    ids.insert(id);
    for (const MenuItem &item : menu.items)
        collect(item, ids, duplicates);
}

// Flattens a menu and all its submenus into one list, with each submenu's own action placed before
// its contents.
QList<QAction *> allItems(const QMenu *menu)
{
    QList<QAction *> items;
    for (QAction *a : menu->actions()) {
        items << a;
        if (a->menu())
            items << allItems(a->menu());
    }
    return items;
}
} // namespace

TEST(MenuSet, EveryCommandShowsUnderItsNameAndIsOnlyEnabledWithAHandler)
{
    QSet<QString> ids;
    QList<QString> duplicates;
    // Menu-bar and context-menu layouts share one name space, so a submenu name used in both
    // counts as a duplicate.
    for (const MenuItem &menu : menuBarLayout())
        collect(menu, ids, duplicates);
    for (const MenuItem &menu : contextMenuLayout())
        collect(menu, ids, duplicates);
    EXPECT_TRUE(duplicates.isEmpty()) << duplicates.join(' ').toStdString();

    CommandDispatcher commands;
    commands.setHandler(Command::Next, [] {});
    CommandActions actions(commands);
    QMainWindow window;
    // Only Next has a handler, so it alone should come out enabled.
    MenuSet menus(actions, window.menuBar(), &window);
    for (const QString &id : ids)
        EXPECT_NE(menus.menu(id), nullptr) << id.toStdString();

    QList<QAction *> shown;
    for (QAction *bar : window.menuBar()->actions())
        shown << allItems(bar->menu());
    for (const MenuItem &menu : contextMenuLayout())
        shown << allItems(menus.menu(menu.objectName));
    // Count_ ends the command enumeration, so this visits each command once.
    for (int i = 0; i < int(Command::Count_); ++i) {
        const Command c = Command(i);
        QAction *a = actions.action(c);
        EXPECT_EQ(a->objectName(), QString::fromLatin1(commandInfo(c).objectName));
        EXPECT_EQ(a->isEnabled(), c == Command::Next) << commandInfo(c).objectName;
        // Built or not, each command shows in some menu.
        EXPECT_TRUE(shown.contains(a)) << commandInfo(c).objectName;
    }
}

TEST(MenuSet, APlacementFollowsItsCommand)
{
    CommandDispatcher commands;
    int runs = 0;
    commands.setHandler(Command::ShuffleTracks, [&] { ++runs; });
    commands.setHandler(Command::RepeatAll, [] {});
    CommandActions actions(commands);
    QMainWindow window;
    MenuSet menus(actions, window.menuBar(), &window);
    QAction *shuffle = nullptr;
    // Shuffle2 is a separate placement of ShuffleTracks in the pause drop-down. Its text, its run,
    // its checked state and its enabled state all follow the command.
    for (QAction *a : menus.menu(menu_id::PauseDropDown)->actions())
        if (a->objectName() == "Shuffle2")
            shuffle = a;
    ASSERT_NE(shuffle, nullptr);
    EXPECT_EQ(shuffle->text(), "Shuffle");
    shuffle->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(commands.isChecked(Command::ShuffleTracks));
    EXPECT_TRUE(actions.action(Command::ShuffleTracks)->isChecked());
    actions.action(Command::RepeatAll)->trigger(); // the other mode, from the menu bar
    EXPECT_FALSE(shuffle->isChecked());
    // Disabling the command in the dispatcher reaches the placement too.
    commands.setEnabled(Command::ShuffleTracks, false);
    EXPECT_FALSE(shuffle->isEnabled());
}
