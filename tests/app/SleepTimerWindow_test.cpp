/*
 * Drives a SleepTimerWindow over a real SleepTimer and checks that its controls and the timer stay
 * in step. A Fixture holds one playlist with one titled entry and gives the timer two clocks: a
 * steady one the test advances by hand and a wall clock fixed at 07:08:09. Tests find the controls
 * by object name, act on them with simulated keys, clicks and drops, then read back both the
 * widgets and the timer. Typing in the time fields is checked digit by digit, including which
 * digits are refused and where focus moves next.
 */
#include "app/SleepTimer.h"
#include "support/TestUtil.h"
#include "app/ui/SleepTimerWindow.h"
#include "playlists/PlaylistSet.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace tavlo;
using Action = SleepTimer::Action;
using Trigger = SleepTimer::Trigger;

namespace {

struct Fixture {
    PlaylistSet playlists;
    SleepTimer timer{playlists};
    // The steady clock reads this value. Adding 2000 and calling tick moves a five-second
    // countdown on to three.
    qint64 steady = 0;
    std::unique_ptr<SleepTimerWindow> window;

    Fixture()
    {
        playlists.createPlaylist(QStringLiteral("Evening"));
        TrackInfo info = TrackInfo::forFile(QStringLiteral("/music/dusk.mp3"));
        info.title = QStringLiteral("Dusk");
        playlists.addEntry(info);
        // The first clock is the steady one, read from `steady`. The second always returns the
        // same moment, 07:08:09 UTC, which the "At given time" trigger then shows.
        timer.setClocks({[this] { return steady; },
                         [] { return QDateTime(QDate(2024, 1, 10), QTime(7, 8, 9), Qt::UTC); }});
        window = std::make_unique<SleepTimerWindow>(timer);
        window->show();
    }

    template <typename T>
    T *child(const char *name) const
    {
        // A missing child is reported as a failure naming it, and null is returned.
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    TimeDigitsEdit *hours() const { return child<TimeDigitsEdit>("HoursEdit"); }
    TimeDigitsEdit *minutes() const { return child<TimeDigitsEdit>("MinutesEdit"); }
    TimeDigitsEdit *seconds() const { return child<TimeDigitsEdit>("SecondsEdit"); }
    QComboBox *actions() const { return child<QComboBox>("ActionList"); }
    QComboBox *triggers() const { return child<QComboBox>("TriggerList"); }
    QPushButton *apply() const { return child<QPushButton>("ApplyButton"); }
    QPushButton *stop() const { return child<QPushButton>("StopButton"); }

    QStringList triggerCaptions() const
    {
        QStringList out;
        for (int i = 0; i < triggers()->count(); ++i)
            out << triggers()->itemText(i);
        return out;
    }
    // Joins the three fields as hh:mm:ss, e.g. "00:00:03".
    QString shownTime() const { return hours()->text() + u':' + minutes()->text() + u':' + seconds()->text(); }
};

} // namespace

TEST(SleepTimerWindow, ShowsTheTimerControls)
{
    Fixture f;
    EXPECT_EQ(f.window->objectName(), "TForm12");
    EXPECT_EQ(f.window->windowTitle(), "Timer");
    QStringList labels;
    for (QLabel *label : f.window->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Acton"));
    QStringList actions;
    for (int i = 0; i < f.actions()->count(); ++i)
        actions << f.actions()->itemText(i);
    EXPECT_EQ(actions, QStringList({"[Disabled]", "Close the program", "Shutdown the computer", "Start playing",
                                    "Stop playing"}));
    // [Disabled] is chosen at first, so the trigger list is off and the time reads zero; the track
    // count allows 1 to 100000.
    EXPECT_EQ(f.actions()->currentIndex(), 0);
    EXPECT_FALSE(f.triggers()->isEnabled());
    EXPECT_EQ(f.shownTime(), "00:00:00");
    EXPECT_EQ(f.child<QRadioButton>("PlayPlaylist")->text(), "Play playlist");
    EXPECT_EQ(f.child<QRadioButton>("PlayFile")->text(), "Play file");
    EXPECT_EQ(f.child<QPushButton>("BrowseButton")->text(), "...");
    EXPECT_EQ(f.apply()->text(), "Apply");
    EXPECT_EQ(f.stop()->text(), "Stop");
    EXPECT_FALSE(f.child<QRadioButton>("PlayFile")->isEnabled());
    EXPECT_EQ(f.child<QSpinBox>("TrackCount")->minimum(), 1);
    EXPECT_EQ(f.child<QSpinBox>("TrackCount")->maximum(), 100000);
}

TEST(SleepTimerWindow, DigitsAreTypedOverOneAtATime)
{
    struct Case {
        const char *name;
        int startHours;
        int cursor;
        const char *keys;
        const char *hours;
        const char *focusAfter; // where typing goes on
    };
    // Hours accept 0..2 as a first digit and 23 at most. With "24" the 2 is kept and the 4
    // refused, so focus stays; "3" is refused outright; over 19, a first digit of 2 gives 23, not
    // 29. Only a digit accepted in the second place moves focus on to minutes, and non-digits are
    // ignored.
    const std::vector<Case> cases = {
        {"morning hour", 0, 0, "09", "09", "MinutesEdit"},
        {"afternoon hour", 0, 0, "15", "15", "MinutesEdit"},
        {"last hour", 0, 0, "23", "23", "MinutesEdit"},
        {"no hour 24", 0, 0, "24", "20", "HoursEdit"},
        {"no hour 3x", 0, 0, "3", "00", "HoursEdit"},
        {"20s after 19 clamp", 19, 0, "2", "23", "HoursEdit"},
        {"second digit only", 12, 1, "7", "17", "MinutesEdit"},
        {"letters and signs", 0, 0, "a-+ ", "00", "HoursEdit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.timer.setTime(c.startHours, 0, 0);
        f.hours()->setFocus();
        f.hours()->setCursorPosition(c.cursor);
        QTest::keyClicks(f.hours(), QString::fromLatin1(c.keys));
        EXPECT_EQ(f.hours()->text(), c.hours);
        // After every keystroke the timer's hours equal the number shown in the field.
        EXPECT_EQ(f.timer.hours(), f.hours()->text().toInt());
        EXPECT_EQ(f.window->focusWidget(), f.child<QWidget>(c.focusAfter));
    }

    Fixture f;
    // Minutes and seconds take 0..5 first; typing runs on from hours to seconds.
    f.hours()->setFocus();
    f.hours()->setCursorPosition(0);
    QTest::keyClicks(f.hours(), QStringLiteral("07"));
    // 6 is refused and minutes stay 00; 59 then moves focus to seconds. There 7 is refused, 5 is
    // taken and 8 fills the second place, giving 07:59:58.
    QTest::keyClicks(f.minutes(), QStringLiteral("6"));
    EXPECT_EQ(f.minutes()->text(), "00");
    QTest::keyClicks(f.minutes(), QStringLiteral("59"));
    EXPECT_EQ(f.window->focusWidget(), f.seconds());
    QTest::keyClicks(f.seconds(), QStringLiteral("75"));
    QTest::keyClicks(f.seconds(), QStringLiteral("8"));
    EXPECT_EQ(f.shownTime(), "07:59:58");
    EXPECT_EQ(f.timer.hours(), 7);
    EXPECT_EQ(f.timer.minutes(), 59);
    EXPECT_EQ(f.timer.seconds(), 58);
}

TEST(SleepTimerWindow, LeftAndRightMoveBackspaceDoesNothing)
{
    Fixture f;
    f.timer.setTime(0, 34, 0);
    TimeDigitsEdit *m = f.minutes();
    m->setFocus();
    m->setCursorPosition(0);
    // The cursor moves only between places 0 and 1, so Right at place 1 stays. Backspace and
    // Delete leave the digits alone.
    QTest::keyClick(m, Qt::Key_Right);
    EXPECT_EQ(m->cursorPosition(), 1);
    QTest::keyClick(m, Qt::Key_Right);
    EXPECT_EQ(m->cursorPosition(), 1);
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        QTest::keyClick(m, key);
        EXPECT_EQ(m->text(), "34");
    }
    QTest::keyClick(m, Qt::Key_Left);
    EXPECT_EQ(m->cursorPosition(), 0);
    QTest::keyClick(m, Qt::Key_Left);
    // Typing at place 0 replaces that digit, so 34 becomes 54, and the cursor moves on to place 1.
    QTest::keyClick(m, Qt::Key_5);
    EXPECT_EQ(m->text(), "54");
    EXPECT_EQ(m->cursorPosition(), 1);
    // Pasting, cutting and undoing would put anything in the field.
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    for (Qt::Key key : {Qt::Key_V, Qt::Key_X, Qt::Key_Z}) {
        // Each shortcut follows select-all, none of them changes the text, and the timer keeps 54.
        QTest::keyClick(m, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m, key, Qt::ControlModifier);
        EXPECT_EQ(m->text(), "54");
    }
    EXPECT_EQ(f.timer.minutes(), 54);
}

TEST(SleepTimerWindow, ListsFollowTheAction)
{
    Fixture f;
    const QStringList all = {"On time elapsed", "At given time", "On playlist finished", "After x track(s)"};
    // The action's enum value is used as its row in the list.
    f.actions()->setCurrentIndex(int(Action::CloseProgram));
    EXPECT_TRUE(f.triggers()->isEnabled());
    EXPECT_EQ(f.triggerCaptions(), all);

    // Row 3, "After x track(s)", shows the track count in place of the time fields, and the spin
    // box value goes straight to the timer.
    f.triggers()->setCurrentIndex(3);
    EXPECT_EQ(f.timer.trigger(), Trigger::AfterTracks);
    EXPECT_TRUE(f.child<QSpinBox>("TrackCount")->isVisible());
    EXPECT_FALSE(f.hours()->isVisible());
    f.child<QSpinBox>("TrackCount")->setValue(3);
    EXPECT_EQ(f.timer.trackCount(), 3);

    // Start playing offers only the two time triggers and clears the trigger choice to -1. Its
    // play-file choice turns on, but the path box stays off until that choice is made.
    f.actions()->setCurrentIndex(int(Action::StartPlaying));
    EXPECT_EQ(f.triggerCaptions(), QStringList({"On time elapsed", "At given time"}));
    EXPECT_EQ(f.triggers()->currentIndex(), -1);
    EXPECT_TRUE(f.child<QRadioButton>("PlayFile")->isEnabled());
    EXPECT_FALSE(f.child<QLineEdit>("PathEdit")->isEnabled());

    // "At given time" fills the fields from the fixed wall clock, 07:08:09.
    f.triggers()->setCurrentIndex(1);
    EXPECT_EQ(f.shownTime(), "07:08:09");
    EXPECT_TRUE(f.hours()->isVisible());

    // "Play file": a file dropped on the path box, or one from "...".
    QTest::mouseClick(f.child<QRadioButton>("PlayFile"), Qt::LeftButton);
    EXPECT_TRUE(f.child<QRadioButton>("PlayFile")->isChecked());
    EXPECT_FALSE(f.child<QRadioButton>("PlayPlaylist")->isChecked());
    QLineEdit *path = f.child<QLineEdit>("PathEdit");
    EXPECT_TRUE(path->isEnabled());
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/alarm.wav"))});
    // The drag is accepted, and the drop puts the local file path in the box and in the timer.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(path, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(path, &drop);
    EXPECT_EQ(path->text(), "/music/alarm.wav");
    EXPECT_EQ(f.timer.playFile(), "/music/alarm.wav");
    // The file chooser is replaced, so "..." returns a fixed path without a dialog.
    f.window->setFileChooser([] { return QStringLiteral("/music/chosen.flac"); });
    QTest::mouseClick(f.child<QPushButton>("BrowseButton"), Qt::LeftButton);
    EXPECT_EQ(f.timer.playFile(), "/music/chosen.flac");

    // "Play playlist": the lists show the playlists and the chosen one's entries.
    QTest::mouseClick(f.child<QRadioButton>("PlayPlaylist"), Qt::LeftButton);
    EXPECT_FALSE(f.child<QRadioButton>("PlayFile")->isChecked());
    EXPECT_FALSE(path->isEnabled());
    QComboBox *lists = f.child<QComboBox>("PlaylistList");
    // The popup is opened and closed before the items are counted.
    lists->showPopup();
    lists->hidePopup();
    ASSERT_EQ(lists->count(), 1);
    EXPECT_EQ(lists->itemText(0), "Evening");
    // Choosing the playlist fills the entry list with titles, and choosing an entry gives the
    // timer that entry's file path.
    lists->setCurrentIndex(0);
    QComboBox *entries = f.child<QComboBox>("EntryList");
    ASSERT_EQ(entries->count(), 1);
    EXPECT_EQ(entries->itemText(0), "Dusk");
    entries->setCurrentIndex(0);
    EXPECT_EQ(f.timer.chosenEntryPath(), "/music/dusk.mp3");

    // Stop playing brings all four triggers back and turns off both play choices and the playlist
    // list; the playlist choice is also unchecked.
    f.actions()->setCurrentIndex(int(Action::StopPlaying));
    EXPECT_EQ(f.triggerCaptions(), all);
    EXPECT_FALSE(f.child<QRadioButton>("PlayPlaylist")->isEnabled());
    EXPECT_FALSE(f.child<QRadioButton>("PlayPlaylist")->isChecked());
    EXPECT_FALSE(lists->isEnabled());
}

TEST(SleepTimerWindow, ApplyCountsDownAndStopDisables)
{
    Fixture f;
    f.actions()->setCurrentIndex(int(Action::StopPlaying));
    f.triggers()->setCurrentIndex(0);
    EXPECT_FALSE(f.stop()->isEnabled());
    QTest::mouseClick(f.apply(), Qt::LeftButton); // 00:00:00 does not start
    EXPECT_FALSE(f.timer.isArmed());
    // A refused Apply leaves the timer unarmed and the Apply button still enabled.
    EXPECT_TRUE(f.apply()->isEnabled());

    // Typing 05 into seconds sets five seconds. Apply then arms the timer and swaps which of Apply
    // and Stop is enabled.
    f.seconds()->setCursorPosition(0);
    QTest::keyClicks(f.seconds(), QStringLiteral("05"));
    QTest::mouseClick(f.apply(), Qt::LeftButton);
    EXPECT_TRUE(f.timer.isArmed());
    EXPECT_FALSE(f.apply()->isEnabled());
    EXPECT_TRUE(f.stop()->isEnabled());
    // Two seconds on the steady clock and one tick leave 3 of the 5 seconds shown.
    f.steady += 2000;
    f.timer.tick();
    EXPECT_EQ(f.shownTime(), "00:00:03");

    // Stop disarms the timer and resets the window: the action goes back to row 0, [Disabled], the
    // triggers are off with nothing chosen, Apply is on and Stop is off.
    QTest::mouseClick(f.stop(), Qt::LeftButton);
    EXPECT_FALSE(f.timer.isArmed());
    EXPECT_EQ(f.actions()->currentIndex(), 0);
    EXPECT_FALSE(f.triggers()->isEnabled());
    EXPECT_EQ(f.triggers()->currentIndex(), -1);
    EXPECT_TRUE(f.apply()->isEnabled());
    EXPECT_FALSE(f.stop()->isEnabled());
}
