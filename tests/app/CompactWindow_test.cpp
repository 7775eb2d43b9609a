/*
 * Tests for the compact player panel. They drive its widgets with simulated mouse clicks and check
 * the results through signal spies and the window's state. Each test builds its own window. Tests
 * that click child widgets show the window and wait for it to be exposed before clicking. The
 * checks cover: transport buttons firing the actions given to the constructor, the main and tray
 * buttons hiding the panel, the three-state on-top box, when the volume slider echoes changes, the
 * time label and seek bar, and dragging by the background.
 */
#include "app/ui/CompactWindow.h"

#include "support/TestUtil.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tavlo;

TEST(CompactWindow, TransportButtonsPerformTheirCommands)
{
    QAction previousAction, pauseAction, stopAction, nextAction, exitAction;
    // The actions go in the order previous, pause, stop, next, exit, and the button list below
    // pairs each button with the spy of the action at that position.
    CompactWindow w({&previousAction, &pauseAction, &stopAction, &nextAction, &exitAction});
    EXPECT_EQ(w.objectName(), QStringLiteral("TForm32"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    QSignalSpy previous(&previousAction, &QAction::triggered);
    QSignalSpy pause(&pauseAction, &QAction::triggered);
    QSignalSpy stop(&stopAction, &QAction::triggered);
    QSignalSpy next(&nextAction, &QAction::triggered);
    QSignalSpy exit(&exitAction, &QAction::triggered);
    const QList<QPair<QToolButton *, QSignalSpy *>> cases = {
        {w.previousButton(), &previous}, {w.pauseButton(), &pause}, {w.stopButton(), &stop},
        {w.nextButton(), &next},         {w.closeButton(), &exit},
    };
    for (const auto &[button, spy] : cases) {
        // Counts are taken before each click so the sum check proves the click fired exactly one
        // action in all, not only that its own spy rose. For example, with {1,0,0,0,0} before a
        // pause click, the total must become 2.
        const QList<int> before = {int(previous.count()), int(pause.count()), int(stop.count()), int(next.count()),
                                   int(exit.count())};
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(spy->count(), 1) << button->objectName().toStdString();
        const int total = int(previous.count() + pause.count() + stop.count() + next.count() + exit.count());
        EXPECT_EQ(total, before[0] + before[1] + before[2] + before[3] + before[4] + 1) << "one command per click";
    }
    EXPECT_TRUE(w.isVisible()) << "transport buttons leave the window up";
}

TEST(CompactWindow, MainAndTrayButtonsHideIt)
{
    CompactWindow w;
    // The spies are connected before show(), so the emission caused by showing is counted: one
    // call carrying true, then a second carrying false after the main button.
    QSignalSpy shown(&w, &CompactWindow::shownChanged);
    QSignalSpy main(&w, &CompactWindow::mainWindowRequested);
    QSignalSpy tray(&w, &CompactWindow::trayRequested);

    w.show();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(shown[0][0].toBool());
    QTest::mouseClick(w.mainButton(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(main.count(), 1);
    ASSERT_EQ(shown.count(), 2);
    EXPECT_FALSE(shown[1][0].toBool());

    w.show();
    QTest::mouseClick(w.trayButton(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(tray.count(), 1);
    // The main count stays at 1, which shows the tray button emits only trayRequested.
    EXPECT_EQ(main.count(), 1);
}

TEST(CompactWindow, OnTopBoxThreeStates)
{
    CompactWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // This spy is made after the window is already shown, so the count of zero after the click
    // reflects only the on-top change.
    QSignalSpy shown(&w, &CompactWindow::shownChanged);
    OnTopCheckBox *box = w.onTopBox();
    EXPECT_TRUE(box->isTristate());
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_FALSE(w.isOnTop());

    // A click ticks it: on top, and still showing where it was.
    const QPoint at = w.pos();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_TRUE(w.isOnTop());
    EXPECT_TRUE(w.isVisible());
    // Comparing the position checks that switching the on-top flag leaves the window where it was.
    EXPECT_EQ(w.pos(), at);
    EXPECT_EQ(shown.count(), 0) << "the flag change is not a hide and show of the panel";

    // The next click goes grey, which turns back into unticked: normal again.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_FALSE(w.isOnTop());
    EXPECT_TRUE(w.isVisible());

    // Grey set from outside is unticked too.
    box->setCheckState(Qt::Checked);
    ASSERT_TRUE(w.isOnTop());
    // Grey set from code must fold back to unticked, just as the user's second click does, and it
    // also clears the on-top flag.
    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_FALSE(w.isOnTop());

    // While hidden it only changes the flag; it does not show itself.
    w.hide();
    box->setCheckState(Qt::Checked);
    EXPECT_TRUE(w.isOnTop());
    EXPECT_FALSE(w.isVisible());
}

TEST(CompactWindow, VolumeSliderSetsTheLevelOnlyWhenTheUserMovesIt)
{
    CompactWindow w;
    QSignalSpy volume(&w, &CompactWindow::volumeChanged);
    // Range 300 with value 150 puts the slider halfway. Neither call emits volumeChanged, since
    // both stand for the player updating the panel.
    w.setVolumeRange(300); // sensitivity 3
    w.setVolume(150);
    EXPECT_EQ(w.volumeSlider()->maximum(), 300);
    EXPECT_EQ(w.volumeSlider()->value(), 150);
    EXPECT_EQ(volume.count(), 0) << "the player's own changes are not echoed back";

    // triggerAction behaves like a user move, so it is emitted, with a value of 150 plus one page
    // step.
    w.volumeSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(volume.count(), 1);
    EXPECT_EQ(volume[0][0].toInt(), 150 + w.volumeSlider()->pageStep());
    EXPECT_EQ(w.volumeSlider()->focusPolicy(), Qt::NoFocus) << "keys stay with the window";

    // Shrinking the range to 100 clamps the earlier value down to 100, still without emitting.
    w.setVolumeRange(100);
    EXPECT_EQ(w.volumeSlider()->value(), 100) << "clamped to the new range";
    EXPECT_EQ(volume.count(), 1);
}

TEST(CompactWindow, TimeLabelAndSeekBar)
{
    CompactWindow w;
    // A width of 500 gives the seek bar enough pixels for a click a quarter of the way along to
    // land at a distinct x.
    w.resize(500, w.sizeHint().height());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The text carries markup to show that the label displays it as is, because its format is
    // plain text.
    w.setTimeText(QStringLiteral("<b>01:05</b>"));
    EXPECT_EQ(w.timeLabel()->text(), QStringLiteral("<b>01:05</b>"));
    EXPECT_EQ(w.timeLabel()->textFormat(), Qt::PlainText);
    QSignalSpy toggled(&w, &CompactWindow::timeModeToggled);
    QTest::mouseClick(w.timeLabel(), Qt::LeftButton);
    EXPECT_EQ(toggled.count(), 1);

    CompactSeekBar *bar = w.seekBar();
    // 30 of 120 gives 0.25. A length of zero gives 0 instead of dividing. 500 of 120 is capped at
    // 1.0.
    w.setPosition(30, 120);
    EXPECT_DOUBLE_EQ(bar->fraction(), 0.25);
    w.setPosition(30, 0);
    EXPECT_DOUBLE_EQ(bar->fraction(), 0.0) << "no length: empty";
    w.setPosition(500, 120);
    EXPECT_DOUBLE_EQ(bar->fraction(), 1.0);

    QSignalSpy seek(&w, &CompactWindow::seekClicked);
    const int x = bar->width() / 4;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
    ASSERT_EQ(seek.count(), 1);
    // seekClicked carries the click's x and the bar's width, so the receiver can work out x/width.
    // The bar also moves its own fill to about that fraction, within 0.02 for pixel rounding.
    EXPECT_EQ(seek[0][0].toInt(), x);
    EXPECT_EQ(seek[0][1].toInt(), bar->width());
    EXPECT_NEAR(bar->fraction(), 0.25, 0.02);
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(x, 2));
    EXPECT_EQ(seek.count(), 1) << "only the left button seeks";
}

TEST(CompactWindow, DraggingTheBackgroundMovesIt)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "a window manager moves the window itself";
    CompactWindow w;
    w.move(100, 100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint start = w.pos();
    // A point of the window's own background, between the layout's rows.
    const QPoint grab(w.width() / 2, w.seekBar()->geometry().top() - 1);
    ASSERT_EQ(w.childAt(grab), nullptr);
    QTest::mousePress(&w, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&w, grab + QPoint(40, 25));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, grab + QPoint(40, 25));
    // The window moves by the mouse's offset of 40 right and 25 down.
    EXPECT_EQ(w.pos(), start + QPoint(40, 25));
}
