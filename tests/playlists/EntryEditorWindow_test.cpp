/*
 * Drives EntryEditorWindow, which writes Title, Artist, Album and Year into every selected entry
 * of the first playlist in a PlaylistSet. Fixture fills one playlist with four entries whose
 * fields end in the entry's number. The selection is read through the lambda both at open and
 * again when Edit is pressed. open() fills the four edits from the first selected entry, and it
 * refuses blocked playlists, empty or stale selections, and a set with no playlist.
 */
#include "support/MessageBoxCatcher.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/EntryEditorWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

struct Fixture {
    PlaylistSet set;
    QList<int> selection;
    // The window is declared after set and selection, so the lambda's target exists before the
    // window can call it.
    EntryEditorWindow window{set, [this] { return selection; }};

    explicit Fixture(const QString &name = QStringLiteral("Mix"))
    {
        set.createPlaylist(name);
        for (int i = 0; i < 4; ++i) {
            TrackInfo t = TrackInfo::forFile(QStringLiteral("/m/%1.mp3").arg(i));
            t.title = QStringLiteral("T%1").arg(i);
            t.artist = QStringLiteral("Ar%1").arg(i);
            t.album = QStringLiteral("Al%1").arg(i);
            // The years come out as "190" to "193", so entry 2's year is "192".
            t.year = QStringLiteral("19%1").arg(i);
            t.genre = QStringLiteral("G%1").arg(i);
            set.addEntry(t);
        }
    }
    QStringList edits() const
    {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << window.edit(i)->text();
        return out;
    }
    QStringList fields(int entry) const
    {
        QStringList out;
        // Genre and Path are included to show that Edit leaves them untouched.
        for (Field f : {Field::Title, Field::Artist, Field::Album, Field::Year, Field::Genre, Field::Path})
            out << set.field(0, entry, f);
        return out;
    }
};

} // namespace

TEST(EntryEditorWindow, EditSetsTheFourFieldsOfEverySelectedEntry)
{
    Fixture f;
    EXPECT_EQ(f.window.objectName(), "TForm27");
    QStringList labels;
    for (QLabel *l : f.window.findChildren<QLabel *>())
        labels << l->text();
    // Only four labels exist, so the genre has no edit.
    EXPECT_EQ(labels, (QStringList{"Title", "Artist", "Album", "Year"}));

    f.selection = {2, 0, 3};
    ASSERT_TRUE(f.window.open());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    // The edits are filled from the first entry in selection order, 2, not the lowest row.
    EXPECT_EQ(f.edits(), (QStringList{"T2", "Ar2", "Al2", "192"})); // from the first selected entry

    for (int i = 0; i < 4; ++i)
        f.window.edit(i)->clear();
    QTest::keyClicks(f.window.edit(0), "Same");
    QTest::keyClicks(f.window.edit(1), "Band");
    QTest::keyClicks(f.window.edit(2), "Record");
    QTest::keyClicks(f.window.edit(3), "2001");

    // The selection of the moment counts, not the one at opening.
    f.selection = {0, 1, 3};
    QSignalSpy changed(&f.set, &PlaylistSet::entryChanged);
    QTest::mouseClick(f.window.editButton(), Qt::LeftButton);
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_GT(changed.count(), 0);

    for (int e : {0, 1, 3})
        EXPECT_EQ(f.fields(e), (QStringList{"Same", "Band", "Record", "2001", QStringLiteral("G%1").arg(e),
                                            QStringLiteral("/m/%1.mp3").arg(e)}));
    // Entry 2 was selected when the window opened but not when Edit was pressed, so it keeps its
    // values.
    EXPECT_EQ(f.fields(2), (QStringList{"T2", "Ar2", "Al2", "192", "G2", "/m/2.mp3"}));
}

TEST(EntryEditorWindow, RefusesBlockedPlaylistsAndIgnoresAnEmptySelection)
{
    {
        // A playlist whose name starts with '#' is blocked here: open() shows a message box and
        // fails.
        Fixture f(QStringLiteral("#Locked"));
        f.selection = {1};
        test::MessageBoxCatcher boxes;
        EXPECT_FALSE(f.window.open());
        EXPECT_EQ(boxes.seen(), QStringList{"Playlist is blocked|"});
        EXPECT_FALSE(f.window.isVisible());
    }
    {
        Fixture f;
        test::MessageBoxCatcher boxes;
        f.selection = {};
        EXPECT_FALSE(f.window.open());
        // A row past the end counts as no selection: open() fails and shows no message box.
        f.selection = {9}; // a stale row past the end
        EXPECT_FALSE(f.window.open());
        EXPECT_FALSE(f.window.isVisible());
        EXPECT_TRUE(boxes.seen().isEmpty());
    }
    {
        PlaylistSet empty; // no playlist at all
        EntryEditorWindow window(empty, [] { return QList<int>{0}; });
        EXPECT_FALSE(window.open());
    }
}

TEST(EntryEditorWindow, RowsThatAreGoneWhenEditIsPressedAreSkipped)
{
    Fixture f;
    f.selection = {3};
    ASSERT_TRUE(f.window.open());
    f.set.clearAll(0);
    f.set.addEntry(TrackInfo::forFile(QStringLiteral("/m/new.mp3")));
    // Row 3 no longer exists and is skipped. Row 0 is the new entry and receives the edits filled
    // from old entry 3 at open, so its title becomes "T3".
    f.selection = {0, 3};
    QTest::mouseClick(f.window.editButton(), Qt::LeftButton);
    EXPECT_EQ(f.set.entryCount(0), 1);
    EXPECT_EQ(f.set.field(0, 0, Field::Title), "T3");
}
