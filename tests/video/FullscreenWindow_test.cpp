/*
 * Tests the video panel and the fullscreen window. VideoPanel sizes its native surface with
 * fitVideoRect and refits on each resize. It hides its cover picture when too small, and when
 * asked it moves its top-level window on a left-button drag while still reporting context-menu
 * requests and double clicks. FullscreenWindow covers its screen, hides its controls and blanks
 * the cursor after the pointer rests, and brings them back on movement. Both Escape and closing
 * the window emit exitRequested.
 */
#include "video/VideoGeometry.h"
#include "video/ui/FullscreenWindow.h"
#include "video/ui/VideoPanel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(VideoPanel, TheSurfaceFitsThePicture)
{
    VideoPanel panel;
    panel.resize(400, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_NE(panel.surfaceId(), 0u);
    // Before any fit, the surface fills the whole panel.
    EXPECT_EQ(panel.surface()->geometry(), QRect(0, 0, 400, 300));

    panel.fit(QSize(640, 360)); // wider than the panel: full width, bars above and below
    EXPECT_EQ(panel.surface()->geometry(), fitVideoRect(QSize(640, 360), 400, 300, 0, 0, 0));
    // The exact width expected is 398, as fitVideoRect gives it for these sizes.
    EXPECT_EQ(panel.surface()->width(), 398);

    // A resize alone refits the surface using the last picture size.
    panel.resize(800, 300); // the picture follows the panel
    EXPECT_EQ(panel.surface()->geometry(), fitVideoRect(QSize(640, 360), 800, 300, 0, 0, 0));
    // The three extra values are passed straight through to fitVideoRect.
    panel.fit(QSize(640, 360), -20, 5, 0);
    EXPECT_EQ(panel.surface()->geometry(), fitVideoRect(QSize(640, 360), 800, 300, -20, 5, 0));

    panel.reset();
    EXPECT_FALSE(panel.surface()->isVisible());
}

TEST(VideoPanel, HidesItsCoverWhenSmallAndDragsItsWindow)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto *panel = new VideoPanel(&window);
    panel->setGeometry(0, 0, 400, 300);
    QPixmap picture(64, 64);
    picture.fill(Qt::yellow);
    panel->setCoverPicture(picture);
    panel->setDragsWindow(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *cover = panel->findChild<QWidget *>(QStringLiteral("CoverPicture"));
    ASSERT_NE(cover, nullptr);

    // The cover shows only at 130 wide or more and 110 high or more. One pixel less in either
    // direction hides it, and growing back shows it again.
    const struct {
        QSize size;
        bool shown;
    } sizes[] = {{{400, 300}, true},  {{129, 300}, false}, {{130, 110}, true},
                 {{130, 109}, false}, {{400, 109}, false}, {{400, 300}, true}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << s.size.width() << "x" << s.size.height());
        panel->resize(s.size);
        EXPECT_EQ(cover->isVisible(), s.shown);
    }

    // A left-button drag moves the whole window by the mouse's way.
    const QPoint start = window.frameGeometry().topLeft();
    // A drag of (40, 20) inside the panel must move the window's frame by exactly (40, 20).
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(panel, QPoint(90, 70));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(90, 70));
    EXPECT_TRUE(test::waitFor([&] { return window.frameGeometry().topLeft() == start + QPoint(40, 20); }, 3000))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();

    // The right button opens the menu and moves nothing; a double click still asks for fullscreen.
    const QPoint moved = window.frameGeometry().topLeft();
    QSignalSpy menu(panel, &VideoPanel::contextMenuRequested);
    QSignalSpy doubleClicked(panel, &VideoPanel::doubleClicked);
    // A right-button drag over a larger distance must not move the window.
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseMove(panel, QPoint(120, 90));
    QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(120, 90));
    // The window system follows a right press with the menu request.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(50, 50), panel->mapToGlobal(QPoint(50, 50)));
    QCoreApplication::sendEvent(panel, &request);
    ASSERT_EQ(menu.count(), 1);
    // The request carries the global position of the click.
    EXPECT_EQ(menu.at(0).at(0).toPoint(), panel->mapToGlobal(QPoint(50, 50)));
    QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(doubleClicked.count(), 1);
    QCoreApplication::processEvents();
    // After pending events are handled, neither the right drag nor the double click has moved the
    // window.
    EXPECT_EQ(window.frameGeometry().topLeft(), moved);

    // Panels that do not drag their window leave the press to it.
    panel->setDragsWindow(false);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(panel, QPoint(90, 70));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(90, 70));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), moved);
}

TEST(FullscreenWindow, CoversTheScreenHidesItsControlsAndLeavesOnRequest)
{
    QAction a(nullptr);
    // Every one of the eight action slots is filled with the same action.
    FullscreenWindow w({&a, &a, &a, &a, &a, &a, &a, &a});
    EXPECT_EQ(w.objectName(), "TForm8");
    QSignalSpy exit(&w, &FullscreenWindow::exitRequested);
    w.enter(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Entering fullscreen makes the window's geometry match its screen's exactly.
    EXPECT_EQ(w.geometry(), w.screen()->geometry());
    EXPECT_TRUE(w.controlsVisible());

    // The pointer rests above the bottom zone: after the idle time the controls go.
    QCursor::setPos(w.mapToGlobal(QPoint(w.width() / 2, w.height() / 3)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.controlsVisible(); }, 6000));
    EXPECT_EQ(w.cursor().shape(), Qt::BlankCursor);

    // Moving the pointer by (40, 40) must bring back the controls and a visible cursor within two
    // seconds.
    QCursor::setPos(w.mapToGlobal(QPoint(w.width() / 2 + 40, w.height() / 3 + 40)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.controlsVisible(); }, 2000));
    EXPECT_NE(w.cursor().shape(), Qt::BlankCursor);

    QTest::keyClick(&w, Qt::Key_Escape);
    // Escape emits exitRequested once.
    EXPECT_EQ(exit.count(), 1);
    w.close(); // closing asks to leave, it does not destroy the window's state
    EXPECT_EQ(exit.count(), 2);
}
