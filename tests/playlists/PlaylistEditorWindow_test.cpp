/*
 * Tests PlaylistEditorWindow, which shows one row per playlist of a PlaylistSet with its name and
 * entry count. Fixture builds three playlists, one named with a leading "#" that the tests treat
 * as blocked, displays Rock and opens the window. rows() gives each row as "name=count", and
 * blue() checks for the blue text that the tests expect on the current playlist. Rows are selected
 * with real clicks and the window's actions are triggered directly. MessageBoxCatcher records
 * message boxes, so a refusal can be checked without a dialog stopping the test.
 */
#include "support/MessageBoxCatcher.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/PlaylistEditorWindow.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Playlists "Rock" (3 entries), "#Live" (blocked, 1) and "Jazz" (2); Rock displayed.
struct Fixture {
    PlaylistSet set;
    PlaylistEditorWindow window{set};

    Fixture()
    {
        add(QStringLiteral("Rock"), {"r1", "r2", "r3"});
        add(QStringLiteral("#Live"), {"l1"});
        add(QStringLiteral("Jazz"), {"j1", "j2"});
        set.selectPlaylist(0);
        window.open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void add(const QString &name, std::initializer_list<const char *> files)
    {
        // The entries go into the playlist that has just been created.
        set.createPlaylist(name);
        for (const char *f : files)
            set.addEntry(TrackInfo::forFile(QStringLiteral("/m/%1.mp3").arg(QLatin1String(f))));
    }
    QTreeWidget *list() const { return window.list(); }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(0) + u'=' + list()->topLevelItem(i)->text(1);
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.at(i).name;
        return out;
    }
    QStringList titles(int playlist) const
    {
        QStringList out;
        for (int e = 0; e < set.entryCount(playlist); ++e)
            out << set.field(playlist, e, Field::Title);
        return out;
    }
    void click(int row, Qt::KeyboardModifiers mods = {})
    {
        const QRect r = list()->visualItemRect(list()->topLevelItem(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, mods, r.center());
    }
    void doubleClick(int row)
    {
        // mouseDClick alone does not send the first click of the pair.
        click(row); // the first click of the pair
        const QRect r = list()->visualItemRect(list()->topLevelItem(row));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Compares the foreground of the name column with Qt::blue.
    bool blue(int row) const { return list()->topLevelItem(row)->foreground(0).color() == QColor(Qt::blue); }
};

} // namespace

TEST(PlaylistEditorWindow, RowsShowTheTabsAndActivateSelects)
{
    Fixture f;
    EXPECT_EQ(f.window.objectName(), "TForm25");
    EXPECT_TRUE(f.window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.list()->headerItem()->text(0), "Playlist");
    EXPECT_EQ(f.list()->headerItem()->text(1), "Items");
    EXPECT_EQ(f.list()->columnWidth(0), 400);
    EXPECT_EQ(f.list()->columnWidth(1), 100);
    EXPECT_EQ(f.rows(), (QStringList{"Rock=3", "#Live=1", "Jazz=2"}));
    EXPECT_TRUE(f.blue(0));
    EXPECT_FALSE(f.blue(2));

    // A double-click on Jazz must make it current and move the blue to its row, without opening an
    // editor.
    f.doubleClick(2);
    EXPECT_EQ(f.set.current(), 2);
    EXPECT_TRUE(f.blue(2));
    EXPECT_FALSE(f.blue(0));
    EXPECT_FALSE(f.list()->isPersistentEditorOpen(f.list()->topLevelItem(2)));
    EXPECT_EQ(f.list()->findChild<QLineEdit *>(), nullptr); // a double click does not start renaming

    f.click(1);
    f.window.activateAction()->trigger();
    EXPECT_EQ(f.set.current(), 1);
    EXPECT_TRUE(f.blue(1));

    // Entries added elsewhere update the count.
    f.set.addEntries(2, {TrackInfo::forFile(QStringLiteral("/m/j3.mp3"))});
    EXPECT_EQ(f.rows(), (QStringList{"Rock=3", "#Live=1", "Jazz=3"}));
}

TEST(PlaylistEditorWindow, RenameFiltersTheTypedNameAndIgnoresTheBlock)
{
    struct Case {
        int row;
        const char *typed;
        QStringList names;
    };
    // ":" and "*" are dropped from the typed name. The blocked playlist is renamed anyway, and
    // "Open" without the "#" is taken as typed. An empty name is accepted.
    const Case cases[] = {
        {0, "a:b", {"ab", "#Live", "Jazz"}},
        {1, "#Con*cert", {"Rock", "#Concert", "Jazz"}}, // blocked, renamed all the same
        {1, "Open", {"Rock", "Open", "Jazz"}},           // the marker is part of the name
        {2, "", {"Rock", "#Live", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Fixture f;
        f.click(c.row);
        f.window.renameAction()->trigger();
        QLineEdit *editor = f.list()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        // The editor must be visible before it takes keys.
        ASSERT_TRUE(test::waitFor([&] { return editor->isVisible(); }));
        // The old name is selected and deleted so that only the typed text remains.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The new name is applied after Return has been handled, so the test waits for it.
        EXPECT_TRUE(test::waitFor([&] { return f.names() == c.names; }));
        EXPECT_EQ(f.names(), c.names);
        EXPECT_EQ(f.list()->topLevelItem(c.row)->text(0), c.names[c.row]);
    }
}

TEST(PlaylistEditorWindow, DeleteRemovesSelectedPlaylistsButNotBlockedOnes)
{
    Fixture f;
    // All three rows are selected. Delete must remove Rock and Jazz and refuse #Live with exactly
    // one message box.
    f.click(0);
    f.click(1, Qt::ControlModifier);
    f.click(2, Qt::ControlModifier);
    test::MessageBoxCatcher boxes;
    f.window.deleteAction()->trigger();
    EXPECT_EQ(boxes.seen(), QStringList{"Playlist is blocked|"});
    EXPECT_EQ(f.names(), QStringList{"#Live"});
    EXPECT_EQ(f.rows(), QStringList{"#Live=1"});
    ASSERT_EQ(f.list()->selectedItems().size(), 1); // the refused one is still selected
    EXPECT_EQ(f.list()->selectedItems().first()->text(0), "#Live");

    // While a scan or a load runs, nothing is deleted.
    Fixture busy;
    // While the set is busy, deleting the selected Jazz must change nothing.
    busy.set.setBusy(true);
    busy.click(2);
    busy.window.deleteAction()->trigger();
    EXPECT_EQ(busy.set.count(), 3);
    EXPECT_EQ(busy.list()->topLevelItemCount(), 3);

    // Nothing selected: nothing happens.
    Fixture none;
    none.list()->clearSelection();
    none.window.deleteAction()->trigger();
    none.window.cutAction()->trigger();
    EXPECT_EQ(none.set.count(), 3);
}

TEST(PlaylistEditorWindow, CopyPasteAndCutMoveWholePlaylists)
{
    Fixture f;
    // Paste without a copied playlist does nothing.
    f.click(2);
    f.window.pasteAction()->trigger();
    EXPECT_EQ(f.set.entryCount(2), 2);

    f.click(0);
    f.window.copyAction()->trigger();
    EXPECT_TRUE(f.window.hasCopiedPlaylist());
    f.click(2);
    f.window.pasteAction()->trigger();
    // Pasted entries go after the target's own: Jazz's 2 plus Rock's 3 gives 5.
    EXPECT_EQ(f.titles(2), (QStringList{"j1.mp3", "j2.mp3", "r1.mp3", "r2.mp3", "r3.mp3"}));
    EXPECT_EQ(f.rows(), (QStringList{"Rock=3", "#Live=1", "Jazz=5"}));
    EXPECT_EQ(f.titles(0), (QStringList{"r1.mp3", "r2.mp3", "r3.mp3"})); // Copy leaves the source

    // Pasting into a blocked playlist is allowed.
    f.click(1);
    f.window.pasteAction()->trigger();
    // #Live goes from 1 entry to 1 + 3 = 4.
    EXPECT_EQ(f.set.entryCount(1), 4);

    // Without a selected row, Paste does nothing.
    f.list()->clearSelection();
    f.window.pasteAction()->trigger();
    EXPECT_EQ(f.rows(), (QStringList{"Rock=3", "#Live=4", "Jazz=5"}));

    // Cut: the playlist is selected, copied and deleted.
    f.click(0);
    // Cutting Rock removes it. Jazz is then row 1, and pasting there adds r1 to r3 after its 5
    // entries, hence mid(5).
    f.window.cutAction()->trigger();
    EXPECT_EQ(f.names(), (QStringList{"#Live", "Jazz"}));
    EXPECT_EQ(f.rows(), (QStringList{"#Live=4", "Jazz=5"}));
    f.click(1);
    f.window.pasteAction()->trigger();
    EXPECT_EQ(f.titles(1).mid(5), (QStringList{"r1.mp3", "r2.mp3", "r3.mp3"}));

    // Cut on a blocked playlist keeps it and its row.
    test::MessageBoxCatcher boxes;
    // Row 0 is now #Live, so Cut is refused with one message box and both rows stay.
    f.click(0);
    f.window.cutAction()->trigger();
    EXPECT_EQ(boxes.seen(), QStringList{"Playlist is blocked|"});
    EXPECT_EQ(f.names(), (QStringList{"#Live", "Jazz"}));
    EXPECT_EQ(f.list()->topLevelItemCount(), 2);

    // Closing the window releases the copy.
    f.window.close();
    EXPECT_FALSE(f.window.hasCopiedPlaylist());
    // After reopening, paste must add nothing because the copy was released on close.
    f.window.open();
    f.click(1);
    const int before = f.set.entryCount(1);
    f.window.pasteAction()->trigger();
    EXPECT_EQ(f.set.entryCount(1), before);
}

TEST(PlaylistEditorWindow, AddPlaylistAsksTheApplicationAndRowsFollowTheTabs)
{
    Fixture f;
    QSignalSpy asked(&f.window, &PlaylistEditorWindow::newPlaylistRequested);
    // The window only asks for a new playlist. The test acts as the application and creates it
    // when asked.
    QObject::connect(&f.window, &PlaylistEditorWindow::newPlaylistRequested, &f.set,
                     [&] { f.set.createPlaylist(); });
    f.window.addPlaylistAction()->trigger();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(f.rows(), (QStringList{"Rock=3", "#Live=1", "Jazz=2", "Playlist 4=0"}));
    // The new playlist is current, so its row is blue.
    EXPECT_TRUE(f.blue(3));

    // Tabs moved or deleted in the main window: each row still names the tab at its position.
    f.set.moveRight(0);
    EXPECT_EQ(f.rows(), (QStringList{"#Live=1", "Rock=3", "Jazz=2", "Playlist 4=0"}));
    // Playlist 4 is selected before Jazz is deleted. Its row then moves up to 2 and must still be
    // the selected one.
    f.click(3);
    f.set.deletePlaylist(2);
    EXPECT_EQ(f.rows(), (QStringList{"#Live=1", "Rock=3", "Playlist 4=0"}));
    ASSERT_EQ(f.list()->selectedItems().size(), 1); // the selection stays on its playlist
    EXPECT_EQ(f.list()->selectedItems().first()->text(0), "Playlist 4");
    // Resetting to no playlists must empty the list.
    f.set.reset({}, 0);
    EXPECT_EQ(f.list()->topLevelItemCount(), 0);
    f.set.createPlaylist(QStringLiteral("One"));
    f.set.createPlaylist(QStringLiteral("Two"));
    // Row 1 (Two) is selected and deleted, which leaves only One.
    f.click(1);
    f.window.deleteAction()->trigger();
    EXPECT_EQ(f.names(), QStringList{"One"});
    EXPECT_EQ(f.rows(), QStringList{"One=0"});
}
