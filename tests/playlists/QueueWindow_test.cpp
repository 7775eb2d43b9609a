/*
 * Tests the queue window as a view and editor of a PlayQueue: four columns, and Delete, Clear All,
 * Move Up, Move Down and a Suspend box. Each test builds the queue first and then a window bound
 * to it, so changes made directly on the queue must appear in the list at once. Rows are selected
 * with real mouse clicks on the view's viewport. The helpers then read the results back from the
 * view's model and selection. The Suspend box and the queue's suspended state are checked in both
 * directions.
 */
#include "playlists/PlayQueue.h"
#include "playlists/ui/QueueWindow.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Rows "1".."n" with paths /q/1.mp3 ... and times 00:0k.
void fill(PlayQueue &q, int n)
{
    // Times are built as "00:0" plus the number, so they stay well formed only for n up to 9.
    for (int i = 1; i <= n; ++i)
        q.append({QString::number(i), QStringLiteral("P"), QStringLiteral("/q/%1.mp3").arg(i),
                  QStringLiteral("00:0%1").arg(i)});
}

QStringList column(QTreeView *list, int c)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, c).data().toString();
    return out;
}

QList<int> selected(QTreeView *list)
{
    QList<int> rows;
    // selectedRows comes back in selection order, so the rows are sorted before comparing.
    for (const QModelIndex &i : list->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// On the box's indicator: the control is wider than its text.
void clickBox(QCheckBox *box)
{
    // Six pixels from the left edge lands on the box's indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

void clickRow(QTreeView *list, int row, Qt::KeyboardModifiers mods = {})
{
    // Clicks the middle of the row's first cell, so the click selects the whole row.
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
}

struct Shown {
    PlayQueue queue;
    // The queue member is declared first, so it already exists when the window is built on it.
    QueueWindow window{queue};
    explicit Shown(int rows)
    {
        fill(queue, rows);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

TEST(QueueWindow, ShowsTheQueueInFourColumns)
{
    PlayQueue queue;
    queue.append({"Song", "Rock", "/m/song.mp3", "03:10"});
    QueueWindow window(queue);
    EXPECT_EQ(window.objectName(), "TForm21");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QTreeView *list = window.list();
    ASSERT_EQ(list->model()->rowCount(), 1);
    const QStringList headers{"File Name", "Playlist", "File Path", "Time"};
    const int widths[] = {150, 100, 150, 70};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(list->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(column(list, 0), QStringList{"Song"});
    EXPECT_EQ(column(list, 1), QStringList{"Rock"});
    EXPECT_EQ(column(list, 2), QStringList{"/m/song.mp3"});
    EXPECT_EQ(column(list, 3), QStringList{"03:10"});

    // Rows queued or taken while the window exists show up at once.
    queue.append({"Next", "Jazz", "/m/next.mp3", "00:40"});
    EXPECT_EQ(column(list, 0), (QStringList{"Song", "Next"}));
    queue.takeNext();
    EXPECT_EQ(column(list, 0), QStringList{"Next"});

    // The list is 30 pixels shorter than the client area, the buttons 5 below it.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(600, 400);
    // Resizing a shown window takes effect only after window-system events, so the test waits for
    // the new height.
    ASSERT_TRUE(test::waitFor([&] { return window.height() == 400; }));
    // With a 400-pixel client area the list gets 400 - 30 = 370 pixels, and the buttons sit at 370
    // + 5 = 375.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 600, 370));
    EXPECT_EQ(window.deleteButton()->y(), 375);
    EXPECT_EQ(window.moveDownButton()->y(), 375);
}

TEST(QueueWindow, DeleteAndClearAllRemoveRows)
{
    Shown s(5);
    QTreeView *list = s.window.list();

    // Nothing selected: Delete does nothing.
    QTest::mouseClick(s.window.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(s.queue.count(), 5);

    // Rows 1, 3 and 4 hold "2", "4" and "5"; deleting them leaves "1" and "3".
    clickRow(list, 1);
    clickRow(list, 3, Qt::ControlModifier);
    clickRow(list, 4, Qt::ControlModifier);
    ASSERT_EQ(selected(list), (QList<int>{1, 3, 4}));
    QTest::mouseClick(s.window.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(column(list, 0), (QStringList{"1", "3"}));
    EXPECT_EQ(column(list, 2), (QStringList{"/q/1.mp3", "/q/3.mp3"}));

    QTest::mouseClick(s.window.clearAllButton(), Qt::LeftButton);
    EXPECT_TRUE(s.queue.isEmpty());
    EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST(QueueWindow, MoveCarriesTheWholeRowAndSelectsIt)
{
    struct Case {
        const char *what;
        QList<int> select; // clicked rows, the first plain and the rest with Ctrl
        bool up;
        QStringList names;
        QStringList times;
        QList<int> selectedAfter;
    };
    const Case cases[] = {
        {"up", {2}, true, {"1", "3", "2", "4"}, {"00:01", "00:03", "00:02", "00:04"}, {1}},
        {"down", {1}, false, {"1", "3", "2", "4"}, {"00:01", "00:03", "00:02", "00:04"}, {2}},
        {"only the first selected moves", {3, 1}, true, {"2", "1", "3", "4"}, {"00:02", "00:01", "00:03", "00:04"}, {0}},
        {"up on the first", {0}, true, {"1", "2", "3", "4"}, {"00:01", "00:02", "00:03", "00:04"}, {0}},
        {"down on the last", {3}, false, {"1", "2", "3", "4"}, {"00:01", "00:02", "00:03", "00:04"}, {3}},
        {"nothing selected", {}, false, {"1", "2", "3", "4"}, {"00:01", "00:02", "00:03", "00:04"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh queue and window, so earlier cases cannot change the start state.
        Shown s(4);
        QTreeView *list = s.window.list();
        for (int i = 0; i < c.select.size(); ++i)
            clickRow(list, c.select[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        QTest::mouseClick(c.up ? s.window.moveUpButton() : s.window.moveDownButton(), Qt::LeftButton);
        EXPECT_EQ(column(list, 0), c.names);
        EXPECT_EQ(column(list, 3), c.times);
        EXPECT_EQ(selected(list), c.selectedAfter);
    }
}

TEST(QueueWindow, SuspendBoxDrivesTheQueue)
{
    Shown s(2);
    QCheckBox *box = s.window.suspendBox();
    EXPECT_EQ(box->text(), "Suspend");
    EXPECT_FALSE(box->isChecked());

    // While suspended, takeNext returns nothing and keeps both rows.
    clickBox(box);
    EXPECT_TRUE(s.queue.isSuspended());
    EXPECT_FALSE(s.queue.takeNext());
    EXPECT_EQ(s.window.list()->model()->rowCount(), 2);

    clickBox(box);
    EXPECT_FALSE(s.queue.isSuspended());
    // After resuming, takeNext returns the head row "1" and the list drops it.
    auto head = s.queue.takeNext();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->path, "/q/1.mp3");
    EXPECT_EQ(column(s.window.list(), 0), QStringList{"2"});

    // The box follows the queue when something else suspends it.
    s.queue.setSuspended(true);
    EXPECT_TRUE(box->isChecked());
}
