/*
 * Checks that VolumeButtons turns presses on a pair of tool buttons into volume steps, a passing
 * hint and requests for the volume popup. Each test builds its own shown window with the two
 * buttons side by side and watches the `stepRequested`, `held` and `popupRequested` signals
 * through QSignalSpy. Holding a button reports `held` true and then false, and repeats steps only
 * after a delay until release or a leave. Popup positions are measured from the window's frame and
 * the buttons' places in it.
 */
#include "app/ui/VolumeButtons.h"
#include "support/TestUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// A shown window with stretch and then the down and up buttons on its right. `buttons` is declared
// after `down` and `up`, so both pointers are set when it is constructed.
struct Bar {
    QWidget window;
    QToolButton *down = new QToolButton;
    QToolButton *up = new QToolButton;
    VolumeButtons buttons{down, up, &window};

    Bar()
    {
        // The layout reparents both buttons into `window`, which then deletes them with itself.
        auto *layout = new QHBoxLayout(&window);
        layout->addStretch();
        layout->addWidget(down);
        layout->addWidget(up);
        // A fixed place and size, so the frame geometry that the hint and popup positions are
        // checked against stays steady.
        window.setGeometry(100, 100, 400, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};
} // namespace

TEST(VolumeButtons, HoldingRepeatsFromTheSixthTickInItsDirection)
{
    Bar bar;
    QSignalSpy steps(&bar.buttons, &VolumeButtons::stepRequested);
    QSignalSpy held(&bar.buttons, &VolumeButtons::held);

    // A short press is a plain click: no repeated steps.
    QTest::mousePress(bar.down, Qt::LeftButton);
    // 150 ms is too short to reach the repeat, so only the two `held` signals come.
    QTest::qWait(150);
    QTest::mouseRelease(bar.down, Qt::LeftButton);
    EXPECT_TRUE(steps.isEmpty());
    ASSERT_EQ(held.size(), 2);
    EXPECT_TRUE(held.at(0).first().toBool());
    EXPECT_FALSE(held.at(1).first().toBool());

    QTest::mousePress(bar.down, Qt::LeftButton);
    QTest::qWait(600);
    QTest::mouseRelease(bar.down, Qt::LeftButton);
    const qsizetype whileHeld = steps.size();
    EXPECT_GE(whileHeld, 2);
    // In 600 ms about 600 / RepeatMs ticks pass, and steps start only at tick RepeatDelayTicks, so
    // at most that count minus the delay plus one can have fired.
    EXPECT_LE(whileHeld, 600 / VolumeButtons::RepeatMs - VolumeButtons::RepeatDelayTicks + 1);
    for (const QList<QVariant> &s : steps)
        EXPECT_FALSE(s.first().toBool()) << "\"Volume Down\" steps down";
    // 200 ms more with the button up must add nothing.
    QTest::qWait(200);
    EXPECT_EQ(steps.size(), whileHeld) << "letting go stops the repeat";

    // Leaving the button stops it too.
    steps.clear();
    QTest::mousePress(bar.up, Qt::LeftButton);
    // A Leave sent straight to the pressed button stops the repeat at once, before any tick.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar.up, &leave);
    EXPECT_FALSE(bar.buttons.isRepeating());
    QTest::qWait(400);
    EXPECT_TRUE(steps.isEmpty());
    // The pointer's button is up again for whatever test comes next.
    QTest::mouseRelease(bar.up, Qt::LeftButton);
}

TEST(VolumeButtons, HintExistsOnlyAfterAPressAndGoesAfterASecond)
{
    Bar bar;
    // Without a press first, showHint makes no label.
    bar.buttons.showHint("Volume [50.00%]");
    EXPECT_EQ(bar.buttons.hint(), nullptr) << "keys and menus alone show no hint";

    QTest::mouseClick(bar.up, Qt::LeftButton);
    bar.buttons.showHint("Volume [51.00%]");
    QLabel *hint = bar.buttons.hint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Volume [51.00%]");
    const QRect frame = bar.window.frameGeometry();
    // The hint sits 50 pixels left of the frame's horizontal centre, with its top at the frame's
    // vertical centre.
    EXPECT_EQ(hint->pos(), QPoint(frame.left() + frame.width() / 2 - 50, frame.top() + frame.height() / 2));
    // The label is removed again within three seconds.
    EXPECT_TRUE(test::waitFor([&] { return bar.buttons.hint() == nullptr; }, 3000));
}

TEST(VolumeButtons, RightClickAndHoverAskForThePopup)
{
    Bar bar;
    QSignalSpy popup(&bar.buttons, &VolumeButtons::popupRequested);
    const QRect frame = bar.window.frameGeometry();
    // The buttons' left edges inside the window, added to the frame's left to get screen
    // positions.
    const int upLeft = bar.up->mapTo(&bar.window, QPoint(0, 0)).x();
    const int downLeft = bar.down->mapTo(&bar.window, QPoint(0, 0)).x();

    QTest::mousePress(bar.down, Qt::RightButton);
    EXPECT_TRUE(popup.isEmpty()) << "only \"Volume Up\" opens it with the right button";
    QTest::mousePress(bar.up, Qt::RightButton);
    ASSERT_EQ(popup.size(), 1);
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the edge just under the frame; the
    // popup opens 30 above that and 10 left of the up button.
    EXPECT_EQ(popup.at(0).at(0).toPoint(), QPoint(frame.left() + upLeft - 10, frame.bottom() + 1 - 30));
    EXPECT_TRUE(popup.at(0).at(1).toBool()) << "framed";

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(bar.down, &enter);
    EXPECT_EQ(popup.size(), 1) << "hovering opens nothing unless asked";
    bool onHover = true;
    // The hover rule is a callable that is asked again on each Enter; it is set here to answer
    // yes.
    bar.buttons.setPopupOnHover([&] { return onHover; });
    QCoreApplication::sendEvent(bar.down, &enter);
    ASSERT_EQ(popup.size(), 2);
    // From a hover the popup opens 5 left of the down button, at the same height, and without a
    // frame.
    EXPECT_EQ(popup.at(1).at(0).toPoint(), QPoint(frame.left() + downLeft - 5, frame.bottom() + 1 - 30));
    EXPECT_FALSE(popup.at(1).at(1).toBool()) << "frameless";
    QTest::mouseRelease(bar.up, Qt::RightButton);
}
