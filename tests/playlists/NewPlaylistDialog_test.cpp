/*
 * Tests the dialog that names and adds a playlist to a PlaylistSet. They check that typed and
 * pasted text loses forbidden characters, that Enter or OK creates and selects the playlist, that
 * an empty name brings up a message and leaves the dialog open, and that ask() runs the dialog and
 * returns the new index or -1. The Shown fixture starts the set with one playlist, shows the
 * dialog, waits until it is on screen and focuses the edit so key events reach it.
 */
#include "support/MessageBoxCatcher.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/NewPlaylistDialog.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// set is declared before dialog, so it is built first, which dialog{set} relies on.
struct Shown {
    PlaylistSet set;
    NewPlaylistDialog dialog{set};
    Shown()
    {
        set.createPlaylist(QStringLiteral("Old"));
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        dialog.nameEdit()->setFocus();
    }
};
} // namespace

TEST(NewPlaylistDialog, TypedAndPastedNamesLoseForbiddenCharacters)
{
    Shown s;
    EXPECT_EQ(s.dialog.windowTitle(), "New Playlist");
    EXPECT_EQ(s.dialog.objectName(), "TForm29");
    EXPECT_EQ(s.dialog.findChild<QLabel *>()->text(), "Playlist name:");
    EXPECT_EQ(s.dialog.okButton()->text(), "OK");

    QLineEdit *edit = s.dialog.nameEdit();
    // The colon is dropped as it is typed.
    QTest::keyClicks(edit, "a:b");
    EXPECT_EQ(edit->text(), "ab");
    // Backslash, slash, asterisk, question mark, double quote, angle brackets and the vertical bar
    // are all dropped; the space is kept.
    QTest::keyClicks(edit, "\\/*?\"<>|c d");
    EXPECT_EQ(edit->text(), "abc d");

    // Pasted in the middle: the cursor stays after the pasted text.
    QApplication::clipboard()->setText(QStringLiteral("x/y"));
    // The cursor sits after "a". Pasting "x/y" inserts "xy", and the cursor ends at 1 + 2 = 3,
    // counting only the characters kept.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "axybc d");
    EXPECT_EQ(edit->cursorPosition(), 3);
}

TEST(NewPlaylistDialog, EnterCreatesAndSelectsThePlaylist)
{
    Shown s;
    QTest::keyClicks(s.dialog.nameEdit(), "Road:Trip");
    QTest::keyClick(s.dialog.nameEdit(), Qt::Key_Return);
    ASSERT_EQ(s.set.count(), 2);
    // Index 1 because "Old" is at 0, and the colon was filtered out as it was typed.
    EXPECT_EQ(s.set.at(1).name, "RoadTrip");
    EXPECT_EQ(s.set.current(), 1);
    EXPECT_EQ(s.dialog.createdIndex(), 1);
    EXPECT_EQ(s.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(s.dialog.isVisible());
}

TEST(NewPlaylistDialog, EmptyNameIsRefusedAndTheDialogStays)
{
    Shown s;
    // Records each message box shown while it lives, so the test can check them without a user
    // closing them.
    test::MessageBoxCatcher boxes;
    QTest::mouseClick(s.dialog.okButton(), Qt::LeftButton);
    // Only forbidden characters typed: still empty.
    s.dialog.nameEdit()->setText(QStringLiteral(":*"));
    QTest::mouseClick(s.dialog.okButton(), Qt::LeftButton);

    // One message for each refused click: the empty edit, and the edit holding only forbidden
    // characters.
    EXPECT_EQ(boxes.seen(), (QStringList{"Type a name for the new playlist.|", "Type a name for the new playlist.|"}));
    EXPECT_EQ(s.set.count(), 1);
    EXPECT_EQ(s.set.current(), 0);
    // createdIndex stays -1 while nothing has been created.
    EXPECT_EQ(s.dialog.createdIndex(), -1);
    EXPECT_TRUE(s.dialog.isVisible());

    // The dialog is still usable afterwards.
    QTest::keyClicks(s.dialog.nameEdit(), "Later");
    QTest::mouseClick(s.dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(s.set.count(), 2);
    EXPECT_FALSE(s.dialog.isVisible());
}

TEST(NewPlaylistDialog, AskReturnsTheNewIndexOrMinusOne)
{
    PlaylistSet set;
    NewPlaylistDialog dialog(set);

    // Closed with Escape: nothing is created.
    QTimer::singleShot(50, &dialog, [&] { QTest::keyClick(dialog.nameEdit(), Qt::Key_Escape); });
    EXPECT_EQ(dialog.ask(), -1);
    EXPECT_EQ(set.count(), 0);

    // Opened again, the edit starts empty.
    QTimer::singleShot(50, &dialog, [&] {
        EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());
        QTest::keyClicks(dialog.nameEdit(), "Mix");
        QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
    });
    // This text is set before ask(), and the timer's check shows ask() clears the edit when it
    // opens the dialog.
    dialog.nameEdit()->setText(QStringLiteral("leftover"));
    // Index 0 because the set was still empty.
    EXPECT_EQ(dialog.ask(), 0);
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).name, "Mix");
}
