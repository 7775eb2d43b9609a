/*
 * Drives BookmarksWindow over a Bookmarks store kept in an ini file inside a fresh test directory.
 * The window reads the file when shown and writes its list back when hidden. It asks for the
 * current position through the lambda each time Add is pressed, so a test sets Rig::playing just
 * before clicking Add. rows() shows each row as "path@position", built from columns 0 and 1.
 */
#include "playlists/Favorites.h"
#include "playlists/ui/BookmarksWindow.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <optional>

using namespace tavlo;

namespace {

QStringList rows(QTreeView *list)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, 0).data().toString() + u'@' + list->model()->index(r, 1).data().toString();
    return out;
}

void clickRow(QTreeView *list, int row, Qt::KeyboardModifiers mods = {})
{
    // Clicking the centre of the row's first cell selects that row.
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
}

struct Rig {
    QString file = test::freshDir("bookmarks-window") + "/bookmarks.ini";
    Bookmarks bookmarks{file};
    std::optional<Bookmark> playing;
    // The window is declared after bookmarks and playing, so both exist before the window is built
    // and before the lambda can be called.
    BookmarksWindow window{bookmarks, [this] { return playing; }};
};

} // namespace

// The file is the list's home: showing reads it, hiding writes it.
TEST(BookmarksWindow, ShowingReadsTheFileAndHidingStoresTheList)
{
    Rig r;
    // Each key is the position and each value is the path, and the rows appear in file order.
    test::writeAll(r.file, "[bookmarks]\r\n12=/m/one.mp3\r\n300=/m/two.mkv\r\n");
    EXPECT_EQ(r.window.objectName(), "TForm35");
    EXPECT_EQ(r.window.windowTitle(), "Bookmarks");
    EXPECT_EQ(r.window.list()->columnWidth(0), 350);
    EXPECT_EQ(r.window.list()->columnWidth(1), 100);
    r.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.window));
    EXPECT_EQ(rows(r.window.list()), (QStringList{"/m/one.mp3@12", "/m/two.mkv@300"}));

    r.playing = Bookmark{"/m/three.wav", 83};
    r.window.addButton()->click();
    clickRow(r.window.list(), 0);
    r.window.deleteButton()->click();
    EXPECT_EQ(rows(r.window.list()), (QStringList{"/m/two.mkv@300", "/m/three.wav@83"}));
    r.window.closeButton()->click();
    EXPECT_FALSE(r.window.isVisible());
    // The added bookmark (83) is written after 300 because the file keeps the list's order, not
    // the order of the positions.
    EXPECT_EQ(test::readAll(r.file), "[bookmarks]\r\n300=/m/two.mkv\r\n83=/m/three.wav\r\n");

    // Changed outside while hidden: the next showing has the file's rows.
    test::writeAll(r.file, "[bookmarks]\r\n7=/m/four.ogg\r\n");
    r.window.show();
    EXPECT_EQ(rows(r.window.list()), QStringList{"/m/four.ogg@7"});
    r.window.clearAllButton()->click();
    r.window.hide();
    // Clearing all rows and hiding leaves only the section header in the file.
    EXPECT_EQ(test::readAll(r.file), "[bookmarks]\r\n");
}

TEST(BookmarksWindow, AddWithNothingPlayingWarnsAndAddsNothing)
{
    Rig r;
    r.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.window));
    test::MessageBoxCatcher boxes;
    r.window.addButton()->click();
    EXPECT_EQ(boxes.seen(), QStringList{"Nothing is playing: there is no position to bookmark.|"});
    // Nothing reaches the store when Add finds no current position.
    EXPECT_EQ(r.bookmarks.count(), 0);
}

TEST(BookmarksWindow, PlayAsksForTheChosenRow)
{
    Rig r;
    test::writeAll(r.file, "[bookmarks]\r\n1=/m/a.mp3\r\n2=/m/b.mp3\r\n");
    r.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.window));
    QSignalSpy play(&r.window, &BookmarksWindow::playRequested);
    const QRect cell = r.window.list()->visualRect(r.window.list()->model()->index(1, 0));
    QTest::mouseClick(r.window.list()->viewport(), Qt::LeftButton, {}, cell.center()); // the first click of the pair
    QTest::mouseDClick(r.window.list()->viewport(), Qt::LeftButton, {}, cell.center());
    clickRow(r.window.list(), 0);
    r.window.playAction()->trigger();
    // playRequested carries the row index. The double click sends row 1, and the play action sends
    // the selected row 0.
    ASSERT_EQ(play.count(), 2);
    EXPECT_EQ(play.at(0).at(0).toInt(), 1);
    EXPECT_EQ(play.at(1).at(0).toInt(), 0);
}
