/*
 * Checks the add-silence window's object names, tool flag and starting value of 0. It then checks
 * that seconds typed into its spin box stay in force after Add hides the window and show again
 * when it reopens. Finally it checks that the box runs from 0 to 3600, with the arrow keys
 * stopping at both ends.
 */
#include "app/ui/AddSilenceWindow.h"
#include "support/TestUtil.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace tavlo;

TEST(AddSilenceWindow, TypedSecondsStayAfterAddClosesIt)
{
    AddSilenceWindow w;
    EXPECT_EQ(w.objectName(), "TForm22");
    EXPECT_EQ(w.windowTitle(), "Add Silense");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
    auto *spin = w.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
    auto *add = w.findChild<QPushButton *>(QStringLiteral("Button1"));
    ASSERT_TRUE(spin && add);
    EXPECT_EQ(add->text(), "Add");
    EXPECT_EQ(w.seconds(), 0);

    w.show();
    spin->setFocus();
    spin->selectAll();
    // selectAll first, so the typed digits replace the shown value instead of joining it.
    QTest::keyClicks(spin, QStringLiteral("3"));
    EXPECT_EQ(w.seconds(), 3);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.seconds(), 3);

    // Reopened, it shows the value in force; an hour is the most it takes.
    w.show();
    EXPECT_EQ(spin->value(), 3);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("3600"));
    EXPECT_EQ(w.seconds(), 3600);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(w.seconds(), 3600) << "an hour is the most";
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("0"));
    EXPECT_EQ(w.seconds(), 0);
    // Down at 0 stays at 0, so the range starts at zero.
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(w.seconds(), 0);
}
