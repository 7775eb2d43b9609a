/*
 * Checks VolumePopup, a window with one vertical slider where the top means loudest. setLevel maps
 * a level and a sensitivity onto a slider from 0 to sensitivity × 100, with position = maximum −
 * level, clamped at both ends. Only moves of the slider emit levelChanged, never setLevel itself.
 * openAt shows it at a point as a framed or frameless tool window, another window's activation
 * hides it and emits `hidden`, toggleAt opens and closes it in turn, and setColour sets the colour
 * its margin paints.
 */
#include "app/ui/VolumePopup.h"

#include "support/TestUtil.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace tavlo;

TEST(VolumePopup, LevelAndSliderPositionMapBothWays)
{
    struct Case {
        int level;
        int sensitivity;
        int position;
    };
    // Each position is sensitivity × 100 − level: 37 at sensitivity 1 gives 100 − 37 = 63, and 550
    // at 10 gives 1000 − 550 = 450.
    const Case cases[] = {
        {100, 1, 0}, {0, 1, 100}, {37, 1, 63}, {100, 2, 100}, {200, 2, 0}, {0, 2, 200}, {550, 10, 450},
    };
    VolumePopup popup;
    EXPECT_EQ(popup.objectName(), "TForm20");
    QSlider *slider = popup.findChild<QSlider *>(QStringLiteral("TrackBar1"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    QSignalSpy changed(&popup, &VolumePopup::levelChanged);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " at S=" + std::to_string(c.sensitivity));
        popup.setLevel(c.level, c.sensitivity);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), c.sensitivity * 100);
        EXPECT_EQ(slider->value(), c.position);
        EXPECT_EQ(popup.level(), c.level);
        EXPECT_EQ(changed.count(), 0) << "setting the level is no move of the slider";

        // The other way: the slider moved to the position gives the level.
        slider->setValue(c.position == 0 ? 1 : 0);
        changed.clear();
        slider->setValue(c.position);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].toInt(), c.level);
        changed.clear();
    }

    // Levels out of range show at the ends; the sensitivity keeps to 1..10.
    popup.setLevel(150, 1);
    EXPECT_EQ(slider->value(), 0);
    // A sensitivity of 0 is raised to 1, giving a maximum of 100, and −5 is clamped to level 0,
    // which is position 100.
    popup.setLevel(-5, 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 100);
    // A sensitivity of 11 is lowered to 10, giving a maximum of 1000.
    popup.setLevel(0, 11);
    EXPECT_EQ(slider->maximum(), 1000);
    EXPECT_EQ(changed.count(), 0);
}

TEST(VolumePopup, TopIsLoudestForPointerAndKeys)
{
    VolumePopup popup;
    popup.setLevel(50, 1);
    popup.openAt(QPoint(100, 100), true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QSlider *slider = popup.slider();
    QSignalSpy changed(&popup, &VolumePopup::levelChanged);

    // A click on the groove near the top moves towards the top: louder.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 2));
    ASSERT_GE(changed.count(), 1);
    const int afterClick = changed.last()[0].toInt();
    EXPECT_GT(afterClick, 50);
    // A click near the bottom then lowers the level below what the first click gave.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() - 2));
    EXPECT_LT(changed.last()[0].toInt(), afterClick);

    popup.setLevel(50, 1);
    slider->setFocus();
    // Up is one step louder, 50 to 51, even though the slider's position runs the other way.
    QTest::keyClick(slider, Qt::Key_Up);
    EXPECT_EQ(changed.last()[0].toInt(), 51);
    QTest::keyClick(slider, Qt::Key_Down);
    QTest::keyClick(slider, Qt::Key_Down);
    EXPECT_EQ(changed.last()[0].toInt(), 49);
}

TEST(VolumePopup, OpensFramedOrBareAndHidesWhenLeft)
{
    QWidget main;
    main.resize(300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    VolumePopup popup(&main);
    QSignalSpy hidden(&popup, &VolumePopup::hidden);
    EXPECT_EQ(popup.size(), QSize(VolumePopup::PopupWidth, VolumePopup::PopupHeight));
    // Waits until the popup has become the active window.
    const auto active = [&popup] { return test::waitFor([&popup] { return QApplication::activeWindow() == &popup; }); };
    const auto frameless = [&popup] { return popup.windowFlags().testFlag(Qt::FramelessWindowHint); };

    popup.openAt(QPoint(40, 50), true);
    ASSERT_TRUE(active());
    EXPECT_TRUE(popup.isWindow());
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(frameless());
    EXPECT_EQ(popup.pos(), QPoint(40, 50));

    // Asked again while it shows, it moves and stays open as it is.
    popup.openAt(QPoint(60, 50), false);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_FALSE(frameless());
    EXPECT_EQ(popup.pos(), QPoint(60, 50));
    EXPECT_EQ(hidden.count(), 0);

    // Another window taking the activation closes it.
    main.activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return !popup.isVisible(); }, 5000));
    EXPECT_EQ(hidden.count(), 1);

    // Reopened bare, it is a tool window without a frame and closes the same way.
    popup.openAt(QPoint(45, 50), false);
    ASSERT_TRUE(active());
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(frameless());
    main.activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return !popup.isVisible(); }, 5000));
    EXPECT_EQ(hidden.count(), 2);

    // Ctrl+Q opens and closes it in turn.
    popup.toggleAt(QPoint(40, 50), true);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_FALSE(frameless());
    popup.toggleAt(QPoint(40, 50), true);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(hidden.count(), 3);
}

TEST(VolumePopup, PaintsInTheControlBarColour)
{
    VolumePopup popup;
    const QColor colour(0x20, 0x60, 0xa0);
    popup.setColour(colour);
    popup.openAt(QPoint(10, 20), false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popup.pos(), QPoint(10, 20));
    // grab() renders the popup into a pixmap, so no screen capture is needed.
    const QImage image = popup.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The margin around the slider shows the background.
    EXPECT_EQ(image.pixelColor(1, 1).rgb(), colour.rgb());
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2).rgb(), colour.rgb());
}
