/*
 * Drives RepeatABWindow through its named child widgets: S copies the current position into the
 * start field, E copies it into the end field and starts the loop, and Stop ends it. The window
 * reads the position through the callback given at construction, which returns the fixture's
 * position, so each test sets position before clicking. QSignalSpy counts loopStarted and
 * loopStopped and MessageBoxCatcher collects any warning, which lets the tests check button
 * states, equal and reversed ends, typed digits and an empty start.
 */
#include "app/ui/RepeatABWindow.h"
#include "support/TestUtil.h"
#include "support/MessageBoxCatcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace tavlo;

namespace {

// Members are built in declaration order, so the catcher is in place before the window exists and
// the window before the spies attach to its signals.
struct Fixture {
    test::MessageBoxCatcher boxes;
    qint64 position = 0;
    RepeatABWindow window{[this] { return position; }};
    QSignalSpy started{&window, &RepeatABWindow::loopStarted};
    QSignalSpy stopped{&window, &RepeatABWindow::loopStopped};

    Fixture() { window.show(); }

    // Looks up a child by object name; a missing one records a failure naming it and returns null.
    template <typename T>
    T *child(const char *name) const
    {
        T *w = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QLineEdit *start() const { return child<QLineEdit>("Edit1"); }
    QLineEdit *end() const { return child<QLineEdit>("Edit2"); }
    QPushButton *s() const { return child<QPushButton>("Button1"); }
    QPushButton *e() const { return child<QPushButton>("Button2"); }
    QPushButton *stop() const { return child<QPushButton>("Button3"); }
};

} // namespace

TEST(RepeatABWindow, StartEndAndStopRunTheLoop)
{
    Fixture f;
    EXPECT_EQ(f.window.objectName(), "TForm23");
    EXPECT_EQ(f.window.windowTitle(), "Repeat A-B");
    EXPECT_TRUE(f.window.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(f.s()->text(), "S");
    EXPECT_EQ(f.e()->text(), "E");
    EXPECT_EQ(f.stop()->text(), "Stop");
    EXPECT_FALSE(f.stop()->isEnabled());
    EXPECT_FALSE(f.window.isLooping());

    f.position = 12;
    // S only fills the start field; no loop starts until E is clicked.
    QTest::mouseClick(f.s(), Qt::LeftButton);
    EXPECT_EQ(f.start()->text(), "12");
    EXPECT_EQ(f.started.count(), 0);

    f.position = 30;
    // With start 12 and position 30, E sends loopStarted(12, 30) and enables Stop.
    QTest::mouseClick(f.e(), Qt::LeftButton);
    EXPECT_EQ(f.end()->text(), "30");
    ASSERT_EQ(f.started.count(), 1);
    EXPECT_EQ(f.started[0][0].toLongLong(), 12);
    EXPECT_EQ(f.started[0][1].toLongLong(), 30);
    EXPECT_TRUE(f.window.isLooping());
    EXPECT_TRUE(f.stop()->isEnabled());

    QTest::mouseClick(f.stop(), Qt::LeftButton);
    EXPECT_EQ(f.stopped.count(), 1);
    EXPECT_FALSE(f.window.isLooping());
    EXPECT_FALSE(f.stop()->isEnabled());
    // Stopping from outside when nothing loops says nothing again.
    f.window.stop();
    EXPECT_EQ(f.stopped.count(), 1);

    // The same point for both ends is a loop; only an end before the start is refused.
    f.position = 30;
    QTest::mouseClick(f.s(), Qt::LeftButton);
    QTest::mouseClick(f.e(), Qt::LeftButton);
    ASSERT_EQ(f.started.count(), 2);
    EXPECT_EQ(f.started[1][0].toLongLong(), 30);
    EXPECT_EQ(f.started[1][1].toLongLong(), 30);
    f.window.stop();
    EXPECT_EQ(f.stopped.count(), 2);
    EXPECT_FALSE(f.stop()->isEnabled());
    EXPECT_TRUE(f.boxes.seen().isEmpty());
}

TEST(RepeatABWindow, EndBeforeStartWarnsAndDoesNotLoop)
{
    Fixture f;
    f.position = 40;
    QTest::mouseClick(f.s(), Qt::LeftButton);
    f.position = 25;
    QTest::mouseClick(f.e(), Qt::LeftButton);
    EXPECT_EQ(f.boxes.seen(), QStringList{"The end point (B) cannot be before the start point (A)|"});
    // A refused end is still written to the end field, but no loop starts and Stop stays disabled.
    EXPECT_EQ(f.end()->text(), "25");
    EXPECT_EQ(f.started.count(), 0);
    EXPECT_FALSE(f.window.isLooping());
    EXPECT_FALSE(f.stop()->isEnabled());
}

TEST(RepeatABWindow, StartPointCanBeTypedOrLeftEmpty)
{
    Fixture f;
    f.start()->setFocus();
    // Only digits are accepted, so typing "1x-5" leaves "15".
    QTest::keyClicks(f.start(), QStringLiteral("1x-5"));
    EXPECT_EQ(f.start()->text(), "15");
    f.position = 20;
    QTest::mouseClick(f.e(), Qt::LeftButton);
    ASSERT_EQ(f.started.count(), 1);
    EXPECT_EQ(f.started[0][0].toLongLong(), 15);

    // No start point yet: the loop runs from the item's beginning.
    f.start()->clear();
    f.position = 7;
    QTest::mouseClick(f.e(), Qt::LeftButton);
    ASSERT_EQ(f.started.count(), 2);
    EXPECT_EQ(f.started[1][0].toLongLong(), 0);
    EXPECT_EQ(f.started[1][1].toLongLong(), 7);
    // An empty start is filled in with the 0 the loop used.
    EXPECT_EQ(f.start()->text(), "0");
    EXPECT_TRUE(f.boxes.seen().isEmpty());
}
