#include "app/ui/ControlBar.h"
#include "app/ui/VolumeButtons.h"
#include "settings/Options.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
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

TEST(ControlBar, TheWindowsKeysAndTheTimeLabel)
{
    Rig rig;
    rig.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window));
    std::vector<std::pair<int, bool>> jumps;
    QObject::connect(rig.bar, &ControlBar::timeJumpRequested,
                     [&jumps](int jump, bool forward) { jumps.emplace_back(jump, forward); });
    QTest::keyClick(&rig.window, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&rig.window, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&rig.window, Qt::Key_Up, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(&rig.window, Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(jumps, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}, {2, false}}));

    QSignalSpy popup(rig.bar, &ControlBar::volumePopupToggled);
    QTest::keyClick(&rig.window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(popup.size(), 1);
    const QToolButton *up = rig.bar->volumeButtons()->upButton();
    EXPECT_EQ(popup.first().first().toPoint(), rig.bar->volumeButtons()->popupAnchor(up, -10));

    QSignalSpy clicked(rig.bar, &ControlBar::timeLabelClicked);
    QTest::mouseClick(rig.bar->findChild<QLabel *>("Duration"), Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
    QTest::mouseClick(rig.bar->findChild<QLabel *>("Length"), Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1) << "only the elapsed time switches the mode";
}
