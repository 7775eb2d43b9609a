/*
 * Tests the window that organizes favorites against a live Favorites store. Each test builds a
 * Shown fixture, selects rows with real mouse clicks, presses the window's buttons or triggers its
 * actions, and then checks the view's model and the store's items against each other. The column
 * and selected helpers read results back from the view rather than the store, so a passing check
 * means the view followed the change. The store's file sits in the directory that test::freshDir
 * returns.
 */
#include "playlists/Favorites.h"
#include "playlists/ui/OrganizeFavoritesWindow.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Returns the display text of column c for every row, top to bottom, taken from the view's model.
// This shows what the view holds, not what the store holds.
QStringList column(QTreeView *list, int c)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, c).data().toString();
    return out;
}

// Sorts the selected row numbers so the comparison does not depend on the order selectedRows()
// returns them in. For example, a Ctrl-click on row 2 and then row 0 still gives {0, 2}.
QList<int> selected(QTreeView *list)
{
    QList<int> rows;
    for (const QModelIndex &i : list->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Clicks the centre of the row's first cell on the viewport, which is the widget that takes mouse
// input in an item view. With Qt::ControlModifier the row is added to the selection instead of
// replacing it.
void clickRow(QTreeView *list, int row, Qt::KeyboardModifiers mods = {})
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
}

// Favorites "a", "b", "c" (paths /f/a.mp3 ...) in a shown window.
struct Shown {
    // Members are built in declaration order, so the store exists before the window that is given
    // it.
    Favorites favorites{test::freshDir("organize-favorites") + "/favorites.ini"};
    OrganizeFavoritesWindow window{favorites};
    Shown()
    {
        // The favorites are added after the window is built, so they can only reach the list by
        // the window following the store's changes.
        for (const char *n : {"a", "b", "c"})
            favorites.add({QString::fromLatin1(n), QStringLiteral("/f/%1.mp3").arg(QLatin1String(n))});
        window.show();
        // The window must be exposed before visualRect gives geometry that a click can hit.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QTreeView *list() const { return window.list(); }
};

} // namespace

// Adding "d" to the store after the window is shown must add a fourth row without any call on the
// window.
TEST(OrganizeFavoritesWindow, ShowsNameAndPathAndFollowsTheFavorites)
{
    Shown s;
    EXPECT_EQ(s.window.objectName(), "TForm10");
    EXPECT_EQ(s.window.windowTitle(), "Organize Favorites");
    EXPECT_EQ(s.list()->model()->headerData(0, Qt::Horizontal).toString(), "File Name");
    EXPECT_EQ(s.list()->model()->headerData(1, Qt::Horizontal).toString(), "File Path");
    EXPECT_EQ(column(s.list(), 1), (QStringList{"/f/a.mp3", "/f/b.mp3", "/f/c.mp3"}));
    s.favorites.add({"d", "/f/d.mp3"});
    EXPECT_EQ(column(s.list(), 0), (QStringList{"a", "b", "c", "d"}));
}

// Rename edits the name in place; a name with "=" leaves the old one.
TEST(OrganizeFavoritesWindow, RenameInPlaceRefusesAnEqualsSign)
{
    // "kept" is the name expected afterwards. Typing "a=b" on row 1 must leave its old name "b",
    // while "Second" is accepted as typed.
    const struct {
        const char *typed;
        const char *kept;
    } cases[] = {{"a=b", "b"}, {"Second", "Second"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Shown s;
        // Rename acts on the selected row, so row 1 is clicked first.
        clickRow(s.list(), 1);
        s.window.renameButton()->click();
        const QModelIndex name = s.list()->model()->index(1, 0);
        // Rename must have opened a line edit on row 1's name cell. Without one, the rest of the
        // case cannot run.
        auto *editor = qobject_cast<QLineEdit *>(s.list()->indexWidget(name));
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the text once the key has been handled.
        EXPECT_TRUE(test::waitFor([&] { return s.list()->indexWidget(name) == nullptr; }));
        // The store and the view must agree on the name, and the path must stay the same either
        // way.
        EXPECT_EQ(s.favorites.items()[1].name, QString::fromLatin1(c.kept));
        EXPECT_EQ(column(s.list(), 0).at(1), QString::fromLatin1(c.kept));
        EXPECT_EQ(s.favorites.items()[1].path, "/f/b.mp3");
    }
}

// Trace: with c (row 2) selected, Up gives a,c,b with row 1 selected. A second Up puts c first,
// and the third changes nothing. Down then gives a,c,b again, and the selection follows c each
// time.
TEST(OrganizeFavoritesWindow, MovesKeepTheMovedRowSelectedAndDeleteTakesEverySelectedRow)
{
    Shown s;
    clickRow(s.list(), 2);
    s.window.moveUpButton()->click();
    EXPECT_EQ(column(s.list(), 1), (QStringList{"/f/a.mp3", "/f/c.mp3", "/f/b.mp3"}));
    EXPECT_EQ(selected(s.list()), QList<int>{1});
    s.window.moveUpButton()->click();
    s.window.moveUpButton()->click(); // already first: nothing moves
    EXPECT_EQ(column(s.list(), 0), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(selected(s.list()), QList<int>{0});
    s.window.moveDownButton()->click();
    EXPECT_EQ(column(s.list(), 0), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(selected(s.list()), QList<int>{1});

    // Row 0 (a) and row 2 (b) are selected, with c between them left out. Deleting must remove
    // both, which leaves only c.
    clickRow(s.list(), 0);
    clickRow(s.list(), 2, Qt::ControlModifier);
    s.window.deleteButton()->click();
    EXPECT_EQ(s.favorites.items(), (std::vector<Favorite>{{"c", "/f/c.mp3"}}));
    // Clear All must empty both the store and the view.
    s.window.clearAllButton()->click();
    EXPECT_EQ(s.favorites.count(), 0);
    EXPECT_EQ(s.list()->model()->rowCount(), 0);
}

TEST(OrganizeFavoritesWindow, PlayAndAddToPlaylistAskForTheSelectedRows)
{
    Shown s;
    QSignalSpy play(&s.window, &OrganizeFavoritesWindow::playRequested);
    QSignalSpy add(&s.window, &OrganizeFavoritesWindow::addToPlaylistRequested);
    // The double-click lands on the path column of row 2, and the play request must still carry
    // row 2.
    const QRect r = s.list()->visualRect(s.list()->model()->index(2, 1));
    QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, r.center()); // the first click of the pair
    QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, {}, r.center());
    clickRow(s.list(), 1);
    // The action uses the selected row (1), so a second request with 1 is expected.
    s.window.playAction()->trigger();
    ASSERT_EQ(play.count(), 2);
    EXPECT_EQ(play.at(0).at(0).toInt(), 2);
    EXPECT_EQ(play.at(1).at(0).toInt(), 1);

    // Row 1 (b) is already selected, so this Ctrl-click adds c. The request lists the paths in row
    // order.
    clickRow(s.list(), 2, Qt::ControlModifier);
    s.window.addToPlaylistButton()->click();
    ASSERT_EQ(add.count(), 1);
    EXPECT_EQ(add.at(0).at(0).toStringList(), (QStringList{"/f/b.mp3", "/f/c.mp3"}));
    EXPECT_EQ(s.favorites.count(), 3); // sending to a playlist keeps them
}

TEST(OrganizeFavoritesWindow, AnAddedFileIsNamedByItsFileName)
{
    Shown s;
    // The name is the last path component with its extension, and the full path is kept as the
    // path.
    s.window.addFile("/music/Some Song.flac");
    EXPECT_EQ(s.favorites.items().back(), (Favorite{"Some Song.flac", "/music/Some Song.flac"}));
}
