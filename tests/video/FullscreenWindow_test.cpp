#include "video/VideoGeometry.h"
#include "video/ui/FullscreenWindow.h"
#include "video/ui/VideoPanel.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

TEST(VideoPanel, TheSurfaceFitsThePicture)
{
    VideoPanel panel;
    panel.resize(400, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_NE(panel.surfaceId(), 0u);
    EXPECT_EQ(panel.surface()->geometry(), QRect(0, 0, 400, 300));

    panel.fit(QSize(640, 360)); // wider than the panel: full width, bars above and below
    EXPECT_EQ(panel.surface()->geometry(), fitVideoRect(QSize(640, 360), 400, 300, 0, 0, 0));
    EXPECT_EQ(panel.surface()->width(), 398);

    panel.resize(800, 300); // the picture follows the panel
    EXPECT_EQ(panel.surface()->geometry(), fitVideoRect(QSize(640, 360), 800, 300, 0, 0, 0));
    panel.fit(QSize(640, 360), -20, 5, 0);
    EXPECT_EQ(panel.surface()->geometry(), fitVideoRect(QSize(640, 360), 800, 300, -20, 5, 0));

    panel.reset();
    EXPECT_FALSE(panel.surface()->isVisible());
}

TEST(FullscreenWindow, CoversTheScreenHidesItsControlsAndLeavesOnRequest)
{
    QAction a(nullptr);
    FullscreenWindow w({&a, &a, &a, &a, &a, &a, &a, &a});
    EXPECT_EQ(w.objectName(), "TForm8");
    QSignalSpy exit(&w, &FullscreenWindow::exitRequested);
    w.enter(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.geometry(), w.screen()->geometry());
    EXPECT_TRUE(w.controlsVisible());

    // The pointer rests above the bottom zone: after the idle time the controls go.
    QCursor::setPos(w.mapToGlobal(QPoint(w.width() / 2, w.height() / 3)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.controlsVisible(); }, 6000));
    EXPECT_EQ(w.cursor().shape(), Qt::BlankCursor);

    QCursor::setPos(w.mapToGlobal(QPoint(w.width() / 2 + 40, w.height() / 3 + 40)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.controlsVisible(); }, 2000));
    EXPECT_NE(w.cursor().shape(), Qt::BlankCursor);

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(exit.count(), 1);
    w.close(); // closing asks to leave, it does not destroy the window's state
    EXPECT_EQ(exit.count(), 2);
}
