// A DVD in the running player: the pause button's drop-down holds the disc's
// menus while it plays, and a click on the picture presses a menu button.
#include "app/CommandDispatcher.h"
#include "app/DvdCommands.h"
#include "app/MenuLayout.h"
#include "app/Services.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuSet.h"
#include "playback/DiscNavigation.h"
#include "playback/Player.h"
#include "support/DvdFolder.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"
#include "video/ui/VideoPanel.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tavlo;

TEST(DvdModule, ThePauseDropDownAndClicksOnThePictureServeTheDisc)
{
    const QString folder = test::makeDvdFolder(test::freshDir("dvd-module"));
    ASSERT_FALSE(folder.isEmpty());
    test::RunningPlayer running("dvdmodule");
    Services &s = running.app->services();
    s.player().setVideoSinkOverride("ximagesink", "fakesink sync=true");
    MainWindow &w = running.app->mainWindow();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *pause = w.findChild<QToolButton *>("ToolButton3");
    ASSERT_NE(pause, nullptr);
    QMenu *repeat = w.menus().menu(menu_id::PauseDropDown);
    QMenu *discMenus = w.menus().menu(menu_id::Dvd);
    EXPECT_EQ(pause->menu(), repeat);

    ASSERT_TRUE(s.dvd().openFolder(folder));
    EXPECT_EQ(pause->menu(), discMenus);
    DiscNavigation *disc = s.player().disc();
    ASSERT_NE(disc, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return disc->place().title == 0; }, 30000));

    // The surface is fitted to the picture: a click on the first button's
    // place plays title 1 once the menu's buttons have come in.
    QWidget *surface = w.videoPanel()->surface();
    ASSERT_TRUE(test::waitFor([&] { return surface->isVisible() && surface->width() > 100; }, 30000));
    const auto buttonOne = [surface] {
        return QPoint(int(test::kDvdButtonOne.x() * surface->width()), int(test::kDvdButtonOne.y() * surface->height()));
    };
    ASSERT_TRUE(test::waitFor([&] { return (QTest::mouseMove(surface, buttonOne()), QTest::mouseClick(surface, Qt::LeftButton, {}, buttonOne()),
                              s.player().disc() && s.player().disc()->place().title == 1); }, 30000));

    s.commands().perform(Command::Stop);
    EXPECT_EQ(pause->menu(), repeat);
}
