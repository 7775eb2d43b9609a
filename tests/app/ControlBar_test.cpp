#include "app/ui/ControlBar.h"
#include "app/ui/VolumeButtons.h"
#include "app/ui/WindowDragger.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace tavlo;

namespace {
// The bar in a window of its own, on actions made for it.
struct Rig {
    Rig()
    {
        bar = new ControlBar([this](Command c) { return action(c); }, *options, &pauseMenu, &window);
        (new QVBoxLayout(&window))->addWidget(bar);
        window.resize(700, 60);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QAction *action(Command c)
    {
        std::unique_ptr<QAction> &a = actions[c];
        if (!a)
            a = std::make_unique<QAction>();
        return a.get();
    }

    std::map<Command, std::unique_ptr<QAction>> actions;
    std::unique_ptr<Options> options = test::freshOptions("bar");
    QMenu pauseMenu;
    QWidget window;
    ControlBar *bar = nullptr; // the window's
};
} // namespace

TEST(ControlBar, ButtonsRunTheirCommandsActions)
{
    Rig rig;
    const std::pair<const char *, Command> buttons[] = {
        {"ToolButton1", Command::Previous},   {"ToolButton2", Command::Play},     {"ToolButton3", Command::Pause},
        {"ToolButton4", Command::Stop},       {"ToolButton5", Command::Next},     {"ToolButton6", Command::VolumeDown},
        {"ToolButton7", Command::VolumeUp},   {"ToolButton8", Command::Mute}};
    for (const auto &[name, command] : buttons) {
        auto *button = rig.bar->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QSignalSpy triggered(rig.action(command), &QAction::triggered);
        button->click();
        EXPECT_EQ(triggered.size(), 1) << name;
    }
    // Holding a volume button steps through the command, not the action.
    std::vector<Command> asked;
    QObject::connect(rig.bar, &ControlBar::commandRequested, [&asked](Command c) { asked.push_back(c); });
    emit rig.bar->volumeButtons()->stepRequested(true);
    emit rig.bar->volumeButtons()->stepRequested(false);
    EXPECT_EQ(asked, (std::vector<Command>{Command::VolumeUp, Command::VolumeDown}));
}

// Ctrl+Q and the time jumps are the keys module's now (KeysModule_test).
TEST(ControlBar, TheTimeLabelSwitchesTheMode)
{
    Rig rig;
    QSignalSpy clicked(rig.bar, &ControlBar::timeLabelClicked);
    QTest::mouseClick(rig.bar->findChild<QLabel *>("Duration"), Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
    QTest::mouseClick(rig.bar->findChild<QLabel *>("Length"), Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1) << "only the elapsed time switches the mode";
}

namespace {
// Drags the bar by a point of its own (not a child's) from the press on, in
// global steps, and waits until the window stands where `expected` says after
// each step. The window moves on the display; its frame is read back there.
struct Drag {
    Rig &rig;
    QPoint pressAt; // global
    QPoint start;   // the window's frame at the press

    explicit Drag(Rig &r) : rig(r)
    {
        // Left of the toolbar, in its row: the bar itself.
        QWidget *toolbar = rig.bar->toolbar();
        const QPoint local(toolbar->x() / 2, toolbar->geometry().center().y());
        EXPECT_EQ(rig.bar->childAt(local), nullptr);
        pressAt = rig.bar->mapToGlobal(local);
        start = rig.window.frameGeometry().topLeft();
        send(QEvent::MouseButtonPress, pressAt, Qt::LeftButton);
    }
    void send(QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, rig.bar->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(rig.bar, &e);
    }
    // Moves the mouse so that, followed freely, the window's corner would be at `corner`.
    ::testing::AssertionResult to(QPoint corner, QPoint expected)
    {
        send(QEvent::MouseMove, pressAt + (corner - start), Qt::LeftButton);
        const bool there = test::waitFor([&] {
            return rig.window.frameGeometry().topLeft() == expected && rig.window.mapToGlobal(QPoint(0, 0)) == expected;
        }, 5000);
        if (there)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "asked " << corner.x() << "," << corner.y() << " expected "
                                             << expected.x() << "," << expected.y() << " got "
                                             << rig.window.frameGeometry().x() << "," << rig.window.frameGeometry().y();
    }
    void release() { send(QEvent::MouseButtonRelease, pressAt, Qt::NoButton); }
};

::testing::AssertionResult placed(QWidget &window, QPoint at)
{
    window.move(at);
    if (test::waitFor([&] { return window.mapToGlobal(QPoint(0, 0)) == at; }, 5000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window did not go to " << at.x() << "," << at.y();
}
} // namespace

TEST(ControlBar, DraggingItsEmptyAreaMovesTheWindowAndSnapsItToTheWorkArea)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (scripts/run-tests.sh starts Xvfb)";
    Rig rig;
    const QRect area = rig.window.screen()->availableGeometry();
    ASSERT_TRUE(placed(rig.window, area.topLeft() + QPoint(400, 300)));
    {
        Drag drag(rig); // "Snap to desktop edges" is on by default
        EXPECT_TRUE(drag.to(area.topLeft() + QPoint(300, 250), area.topLeft() + QPoint(300, 250)));
        EXPECT_TRUE(drag.to(area.topLeft() + QPoint(8, 250), area.topLeft() + QPoint(0, 250)));
        EXPECT_TRUE(drag.to(area.topLeft() + QPoint(-9, 6), area.topLeft()));
        const int right = area.right() + 1 - rig.window.frameGeometry().width();
        EXPECT_TRUE(drag.to({right - 10, area.top() + 200}, {right, area.top() + 200}));
        EXPECT_TRUE(drag.to(area.topLeft() + QPoint(200, 150), area.topLeft() + QPoint(200, 150)));
        drag.release();
    }
    // Let go, the mouse moves the window no more.
    QMouseEvent after(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rig.bar, &after);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window.frameGeometry().topLeft(), area.topLeft() + QPoint(200, 150));

    rig.options->setFlag(opt::Interface_Snap, false);
    {
        Drag drag(rig);
        EXPECT_TRUE(drag.to(area.topLeft() + QPoint(8, 5), area.topLeft() + QPoint(8, 5)));
        drag.release();
    }
}

TEST(ControlBar, AfterTheWindowManagersMoveTheWindowSettlesOntoTheEdges)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (scripts/run-tests.sh starts Xvfb)";
    // The display here has no window manager: its moves are played by ours.
    Rig rig;
    auto *dragger = rig.bar->findChild<WindowDragger *>();
    ASSERT_NE(dragger, nullptr);
    const QRect area = rig.window.screen()->availableGeometry();
    ASSERT_TRUE(placed(rig.window, area.topLeft() + QPoint(300, 300)));

    dragger->followWindowManager();
    ASSERT_TRUE(placed(rig.window, area.topLeft() + QPoint(120, 200)));
    rig.window.move(area.topLeft() + QPoint(7, 4)); // the settling may come before it is seen there
    EXPECT_TRUE(test::waitFor([&] { return rig.window.mapToGlobal(QPoint(0, 0)) == area.topLeft(); }));
    EXPECT_FALSE(dragger->isFollowingWindowManager());

    // Unticked, the window stays where the window manager left it.
    rig.options->setFlag(opt::Interface_Snap, false);
    dragger->followWindowManager();
    ASSERT_TRUE(placed(rig.window, area.topLeft() + QPoint(6, 9)));
    ASSERT_TRUE(test::waitFor([&] { return !dragger->isFollowingWindowManager(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window.mapToGlobal(QPoint(0, 0)), area.topLeft() + QPoint(6, 9));
}

TEST(ControlBar, DontCrossTheBorderHoldsTheWindowInsideWhileDragged)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (scripts/run-tests.sh starts Xvfb)";
    Rig rig;
    rig.options->setFlag(opt::Interface_Snap, false);
    rig.options->setFlag(opt::Interface_DacBorder, true);
    const QRect area = rig.window.screen()->availableGeometry();
    const QPoint start = area.topLeft() + QPoint(300, 300);
    ASSERT_TRUE(placed(rig.window, start));
    Drag drag(rig);
    // Past the left edge: x holds, y follows.
    EXPECT_TRUE(drag.to(area.topLeft() + QPoint(-40, 280), area.topLeft() + QPoint(300, 280)));
    // Back inside, the window catches up with the mouse.
    EXPECT_TRUE(drag.to(area.topLeft() + QPoint(20, 270), area.topLeft() + QPoint(20, 270)));
    // Past the top: y holds.
    EXPECT_TRUE(drag.to(area.topLeft() + QPoint(30, -5), area.topLeft() + QPoint(30, 270)));
    // Past the right and the bottom together.
    const QSize size = rig.window.frameGeometry().size();
    EXPECT_TRUE(drag.to(area.bottomRight() - QPoint(size.width() - 10, size.height() - 10),
                        area.topLeft() + QPoint(30, 270)));
    drag.release();

    // Unticked, the window follows the mouse out of the work area.
    rig.options->setFlag(opt::Interface_DacBorder, false);
    Drag free(rig);
    EXPECT_TRUE(free.to(area.topLeft() + QPoint(-40, 200), area.topLeft() + QPoint(-40, 200)));
    free.release();
}

TEST(ControlBar, VolumaticButtonsHideTheTimeLabelAndTheVolumeLevelAndMoveTheToolbar)
{
    Rig rig;
    auto *time = rig.bar->findChild<QLabel *>("Duration");
    auto *level = rig.bar->findChild<QToolButton *>("VolumeLevel");
    ASSERT_TRUE(time && level);
    QWidget *toolbar = rig.bar->toolbar();
    // Unticked: the time label right after the mute button, then the level.
    const QWidget *mute = rig.bar->findChild<QToolButton *>("ToolButton8");
    EXPECT_TRUE(time->isVisible() && level->isVisible());
    EXPECT_EQ(time->x(), mute->geometry().right() + 1 + toolbar->layout()->spacing());
    EXPECT_GT(level->x(), time->x());

    for (const int width : {700, 900, 1201}) {
        SCOPED_TRACE(width);
        rig.window.resize(width, rig.window.height());
        ASSERT_TRUE(test::waitFor([&] { const QMargins m = rig.window.layout()->contentsMargins();
            return rig.bar->width() == width - m.left() - m.right(); }));
        const int w = rig.bar->width();
        rig.bar->setVolumatic(true);
        EXPECT_FALSE(time->isVisible());
        EXPECT_FALSE(level->isVisible());
        EXPECT_EQ(rig.bar->toolbarIndent(), w / 2 + time->sizeHint().width() / 2 - 165);
        EXPECT_TRUE(test::waitFor([&] { return toolbar->x() == rig.bar->toolbarIndent(); }));
        const int narrower = toolbar->width();

        rig.bar->setVolumatic(false);
        EXPECT_TRUE(time->isVisible());
        EXPECT_TRUE(level->isVisible());
        EXPECT_EQ(rig.bar->toolbarIndent(), w / 2 - 167);
        EXPECT_TRUE(test::waitFor([&] { return toolbar->x() == rig.bar->toolbarIndent(); }));
        EXPECT_GT(toolbar->width(), narrower);
    }
}

TEST(ControlBar, TheVolumeLevelButtonAsksForThePopup)
{
    Rig rig;
    QSignalSpy popup(rig.bar, &ControlBar::volumePopupToggled);
    auto *level = rig.bar->findChild<QToolButton *>("VolumeLevel");
    ASSERT_NE(level, nullptr);
    level->click();
    ASSERT_EQ(popup.size(), 1);
    EXPECT_EQ(popup.first().first().toPoint(), rig.bar->volumeButtons()->popupAnchor(level, -10));
}
