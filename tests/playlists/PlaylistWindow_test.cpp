#include "playlists/ui/PlaylistWindow.h"

#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

// A stand-in for the main window: a layout the panel lives in and comes back to.
struct Home {
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    QPointer<QWidget> panel = new QListWidget;
    int returned = 0;

    Home()
    {
        panel->setObjectName(QStringLiteral("PlaylistPanel"));
        layout->addWidget(panel);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void takeBack(PlaylistWindow &w)
    {
        QObject::connect(&w, &PlaylistWindow::panelReleased, &window, [this](QWidget *p) {
            ++returned;
            EXPECT_EQ(p, panel.data());
            EXPECT_EQ(p->parentWidget(), nullptr);
            layout->addWidget(p);
            p->show();
        });
    }
};

} // namespace

TEST(PlaylistWindow, HoldsThePanelUntilClosed)
{
    Home home;
    PlaylistWindow window;
    home.takeBack(window);
    EXPECT_EQ(window.objectName(), "TForm37");
    EXPECT_EQ(window.windowTitle(), "Playlist");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    home.panel->hide();
    window.showPanel(home.panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(home.panel->window(), &window);
    EXPECT_TRUE(home.panel->isVisible()); // shown even when it was hidden at home
    EXPECT_EQ(home.layout->indexOf(home.panel), -1);

    // Showing again with the same panel changes nothing.
    window.showPanel(home.panel);
    EXPECT_EQ(home.returned, 0);

    window.close();
    EXPECT_EQ(home.returned, 1);
    EXPECT_EQ(home.panel->window(), &home.window);
    EXPECT_GE(home.layout->indexOf(home.panel), 0);
    EXPECT_EQ(window.panel(), nullptr);

    // Closing again has nothing to give back.
    window.close();
    EXPECT_EQ(home.returned, 1);

    // And the window can take the panel again.
    window.showPanel(home.panel);
    EXPECT_EQ(home.panel->window(), &window);
}

TEST(PlaylistWindow, DestroyingTheWindowGivesThePanelBack)
{
    Home home;
    auto window = std::make_unique<PlaylistWindow>();
    home.takeBack(*window);
    window->showPanel(home.panel);
    window.reset();
    ASSERT_TRUE(home.panel); // not deleted with the window
    EXPECT_EQ(home.returned, 1);
    EXPECT_EQ(home.panel->window(), &home.window);

    // Nobody to take it: the panel still survives, parentless and hidden.
    auto lone = std::make_unique<PlaylistWindow>();
    lone->showPanel(home.panel);
    lone.reset();
    ASSERT_TRUE(home.panel);
    EXPECT_EQ(home.panel->parentWidget(), nullptr);
    EXPECT_FALSE(home.panel->isVisible());
    delete home.panel.data();
}
