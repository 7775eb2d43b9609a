/*
 * Drives the jump window as a user would: it is opened at a zero-based row with a track count,
 * digits are typed into its field, and the button or Enter either emits jumpRequested with a
 * zero-based row or shows a warning box. The window reads the playlist size through the callback
 * given at construction, so a test changes the size by setting the fixture's count after opening.
 */
#include "app/ui/JumpWindow.h"
#include "support/TestUtil.h"
#include "support/MessageBoxCatcher.h"

#include <QApplication>
#include <QLabel>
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

struct Fixture {
    test::MessageBoxCatcher boxes;
    int count = 10;
    // Declared after count, so the callback never reads an uninitialised value; the window asks it
    // at each press, not at open.
    JumpWindow window{[this] { return count; }};
    QLineEdit *field = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QPushButton *button = window.findChild<QPushButton *>(QStringLiteral("Button1"));
    // Built after the window exists; each recorded call holds the requested row as its first
    // argument.
    QSignalSpy jumps{&window, &JumpWindow::jumpRequested};

    void type(const QString &text)
    {
        // Clearing first makes each call replace the text rather than append to it.
        field->clear();
        QTest::keyClicks(field, text);
    }
};

} // namespace

TEST(JumpWindow, OpensAtThePlayingTrack)
{
    Fixture f;
    ASSERT_TRUE(f.field && f.button);
    EXPECT_EQ(f.window.objectName(), "TForm18");
    EXPECT_EQ(f.window.windowTitle(), "Jump");
    EXPECT_EQ(f.button->text(), "Jump to track");
    EXPECT_TRUE(f.window.windowFlags().testFlag(Qt::Tool));
    auto *label = f.window.findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_TRUE(label);

    // Row 4 of 12 shows as the one-based 5, both in the label and in the field.
    f.window.open(4, 12);
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(label->text(), "Jump to track (5/12)");
    EXPECT_EQ(f.field->text(), "5");
    EXPECT_EQ(f.jumps.count(), 0);

    // Only digits can be typed.
    f.type(QStringLiteral("a1-2 x"));
    EXPECT_EQ(f.field->text(), "12");
}

TEST(JumpWindow, NumberInRangeAsksForItsRow)
{
    Fixture f;
    f.window.open(0, 10);
    // The count is the one at the press: the playlist grew since the window opened.
    f.count = 20;
    f.type(QStringLiteral("15"));
    f.button->click();
    ASSERT_EQ(f.jumps.count(), 1);
    EXPECT_EQ(f.jumps[0][0].toInt(), 14);
    // Typing 15 with 20 entries gives row 14, and the label takes its total from the count at the
    // press.
    EXPECT_EQ(f.window.labelText(), "Jump to track (15/20)");
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_TRUE(f.boxes.seen().isEmpty());

    // Enter in the field does the same; both ends of the range are valid.
    for (const auto &[typed, row] : {std::pair{"1", 0}, std::pair{"20", 19}}) {
        const qsizetype before = f.jumps.count();
        f.type(QString::fromLatin1(typed));
        QTest::keyClick(f.field, Qt::Key_Return);
        ASSERT_EQ(f.jumps.count(), before + 1);
        EXPECT_EQ(f.jumps.last()[0].toInt(), row);
        EXPECT_EQ(f.window.labelText(), QStringLiteral("Jump to track (%1/20)").arg(typed));
    }
    EXPECT_TRUE(f.boxes.seen().isEmpty());
}

TEST(JumpWindow, NumberOutOfRangeWarnsAndJumpsNowhere)
{
    struct Case {
        const char *typed;
        int countAtPress;
        bool pressEnter;
    };
    const Case cases[] = {
        {"0", 10, false}, {"11", 10, false}, {"", 10, false},         {"", 10, true},
        {"9", 5, false},  {"1", 0, true},    {"999999999", 10, true},
    };
    for (const Case &c : cases) {
        // Names the failing case, e.g. "9 of 5", since all cases run in one loop.
        SCOPED_TRACE(std::string(c.typed) + " of " + std::to_string(c.countAtPress));
        Fixture f;
        f.window.open(2, 10);
        f.count = c.countAtPress;
        f.type(QString::fromLatin1(c.typed));
        if (c.pressEnter)
            QTest::keyClick(f.field, Qt::Key_Return);
        else
            f.button->click();
        // Each case falls outside 1..count: zero, above 10, empty text, 9 after the list shrank to
        // 5, any number for an empty list, and a number far past the count.
        EXPECT_EQ(f.boxes.seen(), QStringList{"Invalid track number|"});
        EXPECT_EQ(f.jumps.count(), 0);
        // The label keeps 3/10 from open(2, 10), so a refused number changes nothing shown.
        EXPECT_EQ(f.window.labelText(), "Jump to track (3/10)");
    }
}
