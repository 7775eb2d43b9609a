/*
 * Tests for TrayIcon, run against a FakeSurface that records what the tray asks of the desktop
 * instead of showing anything. Each test builds a Rig: a loaded Options file, the fake surface and
 * a Mute action, with the TrayIcon taking ownership of the surface. Tests change options or drive
 * the tray, then check the surface's recorded icon, hint, balloons and visibility, the request
 * signals counted by Requests, or a test Window whose minimize changes MinimizeWatch reports back
 * to the tray. The last tests call the free text helpers and TrayIcon::volumePopupPosition
 * directly.
 */
#include "app/ui/TrackInfoPopup.h"
#include "app/ui/TrayIcon.h"

#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStyle>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Records what the tray icon asks of the desktop.
struct FakeSurface : TraySurface {
    // One recorded showBalloon call, kept in call order so tests can check its title, text and
    // timeout.
    struct Balloon {
        QString title, text;
        int msecs;
    };
    QString hint;
    QList<Balloon> balloons;
    // Counts removeBalloon calls; tests use it both to see an old balloon cleared and to see the
    // delay timer fire.
    int removals = 0;
    // Starts true; tests overwrite it before acting to set whether the icon was already showing.
    bool visible = true;
    // Set to false to stand for a desktop with no tray at all.
    bool available = true;
    // The last icon handed over; tests compare it pixel by pixel through picture().
    QIcon icon;

    void setHint(const QString &plainText) override { hint = plainText; }
    void showBalloon(const QString &title, const QString &plainText, int msecs) override
    {
        balloons.append({title, plainText, msecs});
    }
    void removeBalloon() override { ++removals; }
    void setVisible(bool on) override { visible = on; }
    bool isVisible() const override { return visible; }
    void setIcon(const QIcon &shown) override { icon = shown; }
    bool isAvailable() const override { return available; }
};

// Members are destroyed in reverse order, so the tray goes before the mute action and the options
// it refers to.
struct Rig {
    std::unique_ptr<Options> options;
    // Not owning: it points at the FakeSurface that the tray owns, so it is valid only while tray
    // lives.
    FakeSurface *surface = nullptr;
    QAction mute{QStringLiteral("Mute")};
    std::unique_ptr<TrayIcon> tray;
};

// Options are loaded before the tray is built, so the tray's constructor already sees the stored
// values.
void makeRig(Rig &r, const QString &name)
{
    r.options = std::make_unique<Options>(test::freshDir(name) + QStringLiteral("/options.ini"),
                                          OptionsContext{QStringLiteral("/opt/tavlo"), test::sandbox(), 1920, 1080});
    r.options->load();
    auto surface = std::make_unique<FakeSurface>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    r.surface = surface.get();
    r.tray = std::make_unique<TrayIcon>(*r.options, &r.mute, std::move(surface));
}

NowPlayingTrack sample()
{
    NowPlayingTrack t;
    // Markup and an ampersand in the title let the popup test check that it is shown literally.
    t.title = QStringLiteral("<b>Blue</b> & Train");
    t.artist = QStringLiteral("John Coltrane");
    t.album = QStringLiteral("Blue Train LP");
    t.duration = QStringLiteral("10:43");
    t.bitrate = QStringLiteral("320 kbps");
    t.ext = QStringLiteral("flac");
    return t;
}

// Which request signals a tray action produced, by name.
struct Requests {
    // Each spy connects here, so only signals emitted after construction are counted.
    explicit Requests(TrayIcon *tray)
        : playPause(tray, &TrayIcon::playPauseRequested), properties(tray, &TrayIcon::filePropertiesRequested),
          restore(tray, &TrayIcon::restoreRequested), volume(tray, &TrayIcon::volumeControlRequested),
          next(tray, &TrayIcon::nextRequested)
    {
    }
    // Names come in a fixed order, not in emission order, and repeats are ignored. For example,
    // two playPause and one next give "playPause,next". When nothing fired, the result is an empty
    // string.
    QString fired() const
    {
        QStringList names;
        if (playPause.count())
            names << QStringLiteral("playPause");
        if (properties.count())
            names << QStringLiteral("properties");
        if (restore.count())
            names << QStringLiteral("restore");
        if (volume.count())
            names << QStringLiteral("volume");
        if (next.count())
            names << QStringLiteral("next");
        return names.join(u',');
    }
    QSignalSpy playPause, properties, restore, volume, next;
};

QImage picture(const QIcon &icon, int size = 64)
{
    // Converting to a single format makes QImage equality compare pixels, whatever format the
    // icon's pixmap came in.
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What a built-in position must show: its picture in the resources, or the
// style's play icon the tray has always had.
QImage builtInPicture(int position)
{
    if (position == 2)
        return picture(QApplication::style()->standardIcon(QStyle::SP_MediaPlay));
    // Other positions load tray<N>.png from the resources; a missing file gives a null image,
    // which the first test asserts against.
    return QImage(QStringLiteral(":/tavlo/tray/tray%1.png").arg(position))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Tells the tray when the window is minimized and back, as the main window does.
struct MinimizeWatch : QObject {
    TrayIcon *tray = nullptr;
    bool minimized = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only real changes of the minimized state are passed on, so repeated state events with
        // the same state reach the tray once.
        if (event->type() == QEvent::WindowStateChange) {
            const bool now = static_cast<QWidget *>(watched)->isMinimized();
            if (now != minimized) {
                minimized = now;
                tray->mainWindowMinimized(now);
            }
        }
        // Returning false lets the widget still handle the event itself.
        return false;
    }
};

// A main window for the tray to stand in for.
struct Window {
    QWidget widget;
    MinimizeWatch watch;
    explicit Window(TrayIcon *tray)
    {
        widget.resize(300, 200);
        watch.tray = tray;
        // The filter is installed before the tray gets the window, so no state change goes
        // unreported.
        widget.installEventFilter(&watch);
        tray->setMainWindow(&widget);
    }
};

} // namespace

TEST(TrayIcon, TheIconIsTheOneAtTheSlidersPositionAndFollowsItAtOnce)
{
    Rig r;
    makeRig(r, QStringLiteral("tray-icons"));
    // Position 2 is what the tray shows before any option is set.
    EXPECT_EQ(picture(r.surface->icon), builtInPicture(2)) << "the default";
    std::vector<QImage> shown;
    for (int position = 0; position < 6; ++position) {
        SCOPED_TRACE(position);
        // Nothing processes events between setting the option and checking, so the tray must swap
        // its icon synchronously.
        r.options->setInteger(opt::Tray_Icon, position);
        const QImage expected = builtInPicture(position);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(picture(r.surface->icon), expected);
        EXPECT_EQ(picture(r.tray->icon()), expected);
        shown.push_back(picture(r.surface->icon));
    }
    // Pairwise check over the six positions, 15 comparisons, so no two positions share a picture.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_NE(shown[i], shown[j]) << i << " and " << j << " look alike";
}

TEST(TrayIcon, TheUsersImageShowsAtItsPositionAndOneThatDoesNotLoadLeavesABuiltInIcon)
{
    const QString dir = test::freshDir(QStringLiteral("tray-custom"));
    QImage mine(40, 40, QImage::Format_ARGB32_Premultiplied);
    mine.fill(Qt::transparent);
    // Checkerboard of 8-pixel squares: (x/8 + y/8) % 2 makes (0,0) transparent and (8,0) red. The
    // image is 40×40, so it is compared at size 40.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x / 8 + y / 8) % 2)
                mine.setPixel(x, y, qRgba(200, 40, 30, 255));
    const QString good = dir + "/mine.png";
    ASSERT_TRUE(mine.save(good));
    const QString broken = dir + "/broken.png";
    test::writeAll(broken, "not a picture at all, only words");

    struct Case {
        const char *name;
        QString path;
        bool useCustom;
        int position;
        int builtIn; // -1: the user's image
    };
    // Position 6 only ever shows the user's image; when it is unticked, unreadable or missing,
    // position 6 is expected to show built-in picture 5.
    const Case cases[] = {
        {"the image at position 6", good, true, 6, -1},
        {"a built-in position still shows its icon", good, true, 3, 3},
        {"unticked, the image is not offered", good, false, 6, 5},
        {"an image that does not load", broken, true, 6, 5},
        {"a file that is gone", dir + "/gone.png", true, 6, 5},
        {"a broken image leaves other positions alone", broken, true, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        makeRig(r, QStringLiteral("tray-custom-rig"));
        r.options->setFlag(opt::Tray_cstIcon, c.useCustom);
        r.options->setText(opt::Tray_cstIconPath, c.path);
        r.options->setInteger(opt::Tray_Icon, c.position);
        // Even in the failing cases the tray never leaves the surface without an icon.
        ASSERT_FALSE(r.surface->icon.isNull());
        if (c.builtIn < 0)
            EXPECT_EQ(picture(r.surface->icon, 40), mine);
        else
            EXPECT_EQ(picture(r.surface->icon), builtInPicture(c.builtIn));
    }
}

TEST(TrayIcon, AutohideTakesTheMinimizedWindowToTheTrayWhenThereIsOne)
{
    struct Case {
        const char *name;
        bool autohide, showWhenMinimized, alwaysShow, trayExists;
        bool windowHidden, iconWhileAway, iconWhenBack;
    };
    // In the case of autohide with show-when-minimized but no tray, the icon still counts as
    // shown, because the fake only reports the stored flag.
    const Case cases[] = {
        {"autohide", true, false, false, true, true, true, false},
        {"autohide, always shown", true, false, true, true, true, true, true},
        {"autohide, no tray: the window stays in the task bar", true, false, false, false, false, false, false},
        {"autohide and show when minimized, no tray", true, true, false, false, false, true, false},
        {"show when minimized", false, true, false, true, false, true, false},
        {"neither", false, false, false, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        makeRig(r, QStringLiteral("tray-autohide"));
        r.options->setFlag(opt::Tray_Autohide, c.autohide);
        r.options->setFlag(opt::Tray_ShowWM, c.showWhenMinimized);
        r.options->setFlag(opt::Tray_AlwaysShow, c.alwaysShow);
        // The icon starts out shown only when always-show is on, as it would after startup.
        r.surface->visible = c.alwaysShow;
        r.surface->available = c.trayExists;
        Window w(r.tray.get());
        w.widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.widget));

        w.widget.showMinimized();
        ASSERT_TRUE(w.widget.isMinimized());
        EXPECT_EQ(r.tray->isVisible(), c.iconWhileAway);
        if (c.windowHidden) {
            // Hiding may happen after the state change is handled, so it is waited for for up to
            // 3000 ms; otherwise one event pass must leave the window up.
            EXPECT_TRUE(test::waitFor([&] { return !w.widget.isVisible(); }, 3000));
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(w.widget.isVisible());
        }

        w.widget.showNormal();
        EXPECT_TRUE(w.widget.isVisible());
        EXPECT_FALSE(w.widget.isMinimized());
        // Back from minimize, only always-show keeps the icon.
        EXPECT_EQ(r.tray->isVisible(), c.iconWhenBack);
    }
}

TEST(TrayIcon, MinimizeToTrayAtStartupShowsOnlyTheIconUntilTheWindowIsRestored)
{
    struct Case {
        const char *name;
        bool toTray, alwaysShow, trayExists;
        bool windowShown, minimized, iconAtStart, iconWhenBack;
    };
    // With the tray to go to, the window stays hidden but in the minimized state; with no tray it
    // is shown minimized in the task bar.
    const Case cases[] = {
        {"off", false, false, true, true, false, false, false},
        {"on", true, false, true, false, true, true, false},
        {"on, always shown", true, true, true, false, true, true, true},
        {"on, no tray: minimized in the task bar", true, false, false, true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        makeRig(r, QStringLiteral("tray-start"));
        r.options->setFlag(opt::Tray_ToTray, c.toTray);
        r.options->setFlag(opt::Tray_AlwaysShow, c.alwaysShow);
        r.surface->visible = c.alwaysShow;
        r.surface->available = c.trayExists;
        Window w(r.tray.get());
        r.tray->showMainWindowAtStart();
        EXPECT_EQ(w.widget.isVisible(), c.windowShown);
        EXPECT_EQ(w.widget.isMinimized(), c.minimized);
        EXPECT_EQ(r.tray->isVisible(), c.iconAtStart);

        // The start is over before the user restores it.
        if (c.windowShown) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.widget));
        }
        // What the tray's "Restore" does with the main window.
        w.widget.showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.widget));
        // Leaving the minimized state may take effect after showNormal returns, hence the wait;
        // the state is printed on failure.
        EXPECT_TRUE(test::waitFor([&] { return !w.widget.isMinimized(); }, 3000)) << w.widget.windowState();
        EXPECT_EQ(r.tray->isVisible(), c.iconWhenBack);
    }
}

TEST(TrayIcon, AnnouncementSetsTheHintAndTheBalloon)
{
    Rig r;
    makeRig(r, QStringLiteral("tray-announce"));
    // With no balloon requested, only the hint is set and no countdown starts.
    Announcement quiet;
    quiet.nowPlaying = QStringLiteral("now");
    quiet.trayHint = QStringLiteral("now");
    r.tray->present(quiet);
    EXPECT_EQ(r.surface->hint, QStringLiteral("now"));
    EXPECT_TRUE(r.surface->balloons.isEmpty());
    EXPECT_FALSE(r.tray->isBalloonCounting());

    // The delay is set before presenting, so the balloon is shown with a 4000 ms timeout.
    r.options->setInteger(opt::Tray_Delay, 4000);
    Announcement loud;
    loud.trayHint = QStringLiteral("<i>a</i> - T");
    loud.showBalloon = true;
    loud.balloonTitle = loud.trayHint;
    loud.balloonText = QStringLiteral("10:43 / 320 kbps / flac / Evening");
    r.tray->present(loud);
    // The removal count covers both present calls.
    EXPECT_EQ(r.surface->removals, 1) << "the previous balloon goes first";
    EXPECT_EQ(r.surface->hint, QStringLiteral("<i>a</i> - T")) << "handed on as plain text";
    ASSERT_EQ(r.surface->balloons.size(), 1);
    EXPECT_EQ(r.surface->balloons[0].title, loud.balloonTitle);
    EXPECT_EQ(r.surface->balloons[0].text, loud.balloonText);
    EXPECT_EQ(r.surface->balloons[0].msecs, 4000);
    EXPECT_TRUE(r.tray->isBalloonCounting());
}

TEST(TrayIcon, BalloonIsRemovedAfterTheDelay)
{
    for (const int delay : {1000, 1500}) {
        SCOPED_TRACE(delay);
        Rig r;
        makeRig(r, QStringLiteral("tray-balloon"));
        r.options->setInteger(opt::Tray_Delay, delay);
        QElapsedTimer clock;
        clock.start();
        r.tray->showBalloon(QStringLiteral("T"), QStringLiteral("x"));
        // Waits for the timer to remove the balloon, for up to 5000 ms.
        ASSERT_TRUE(test::waitFor([&] { return r.surface->removals > 0; }, 5000));
        // Whole steps of a second: a delay between two steps ends at the next
        // one. Coarse timers may fire up to 5 % early.
        const qint64 expected = (delay + TrayIcon::BalloonStepMs - 1) / TrayIcon::BalloonStepMs * TrayIcon::BalloonStepMs;
        EXPECT_GE(clock.elapsed(), expected * 93 / 100);
        EXPECT_LT(clock.elapsed(), expected + 700);
        EXPECT_FALSE(r.tray->isBalloonCounting());
        EXPECT_EQ(r.surface->removals, 1);
    }
}

TEST(TrayIcon, MouseActionsFollowTheOptions)
{
    struct Case {
        const char *what;
        int single, dbl;
        bool left, middle;
        bool doubleClick;
        Qt::MouseButton button;
        const char *expected;
    };
    // The tables use 0 for nothing, 1 for play/pause, 2 for properties, 3 for restore, 4 for
    // volume and 5 for next; 0 as the double-click item and unknown values such as 42 fire
    // nothing.
    const QList<Case> cases = {
        {"defaults: a left click does nothing", 0, 3, true, false, false, Qt::LeftButton, ""},
        {"play/pause on a left click", 1, 3, true, false, false, Qt::LeftButton, "playPause"},
        {"file properties", 2, 3, true, false, false, Qt::LeftButton, "properties"},
        {"restore", 3, 0, true, false, false, Qt::LeftButton, "restore"},
        {"volume control", 4, 3, true, false, false, Qt::LeftButton, "volume"},
        {"next track", 5, 3, true, false, false, Qt::LeftButton, "next"},
        {"left button switched off", 5, 3, false, false, false, Qt::LeftButton, ""},
        {"middle button off by default", 5, 3, true, false, false, Qt::MiddleButton, ""},
        {"middle button switched on", 5, 3, true, true, false, Qt::MiddleButton, "next"},
        {"middle only: the left does nothing", 5, 3, false, true, false, Qt::LeftButton, ""},
        {"the right button only opens the menu", 5, 3, true, true, false, Qt::RightButton, ""},
        {"an unknown stored item is disabled", 42, 3, true, false, false, Qt::LeftButton, ""},
        {"double click: restore by default", 0, 3, true, false, true, Qt::LeftButton, "restore"},
        {"double click: next", 0, 5, false, false, true, Qt::LeftButton, "next"},
        {"double click disabled", 1, 0, true, false, true, Qt::LeftButton, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        makeRig(r, QStringLiteral("tray-mouse"));
        r.options->setInteger(opt::Tray_SClick, c.single);
        r.options->setInteger(opt::Tray_DClick, c.dbl);
        r.options->setFlag(opt::Tray_LeftBtn, c.left);
        r.options->setFlag(opt::Tray_MidBtn, c.middle);
        // Built after the options are set and just before the one action, so only that action's
        // signals are counted.
        Requests requests(r.tray.get());
        if (c.doubleClick)
            r.tray->doubleClick();
        else
            r.tray->press(c.button);
        EXPECT_EQ(requests.fired(), QLatin1String(c.expected));
    }
}

TEST(TrayIcon, DesktopActivationsMapToTheMouseActions)
{
    Rig r;
    makeRig(r, QStringLiteral("tray-activation"));
    r.options->setInteger(opt::Tray_SClick, 1);
    r.options->setFlag(opt::Tray_MidBtn, true);
    r.options->setInteger(opt::Tray_DClick, 5);
    Requests requests(r.tray.get());
    // The activation callback must already be set once the tray is built, before it is called.
    ASSERT_TRUE(r.surface->activated);
    r.surface->activated(QSystemTrayIcon::Trigger);
    r.surface->activated(QSystemTrayIcon::MiddleClick);
    r.surface->activated(QSystemTrayIcon::Context);
    // Trigger and the enabled middle button both use single-click item 1; Context fires nothing,
    // which gives a count of 2.
    EXPECT_EQ(requests.playPause.count(), 2);
    r.surface->activated(QSystemTrayIcon::DoubleClick);
    // A double click uses double-click item 5, next.
    EXPECT_EQ(requests.next.count(), 1);
    EXPECT_EQ(requests.fired(), QStringLiteral("playPause,next"));
}

TEST(TrayIcon, DoubleClickRestoreHidesTheIconUnlessAlwaysShown)
{
    Rig r;
    makeRig(r, QStringLiteral("tray-restore"));
    // Reset before each step, since the step before it may have hidden the icon.
    r.surface->visible = true;
    r.tray->doubleClick();
    EXPECT_FALSE(r.tray->isVisible());

    r.surface->visible = true;
    r.options->setFlag(opt::Tray_AlwaysShow, true);
    r.tray->doubleClick();
    EXPECT_TRUE(r.tray->isVisible());

    // A single-click restore keeps it either way.
    r.options->setFlag(opt::Tray_AlwaysShow, false);
    r.options->setInteger(opt::Tray_SClick, 3);
    r.tray->press(Qt::LeftButton);
    EXPECT_TRUE(r.tray->isVisible());
}

TEST(TrayIcon, TrackInfoPopupTogglesShowsPlainTextAndHidesItself)
{
    Rig r;
    makeRig(r, QStringLiteral("tray-popup"));
    r.options->setInteger(opt::Tray_SClick, 6);
    std::optional<NowPlayingTrack> playing;
    // The lambda captures playing by reference, so changing it changes what the tray reads on the
    // next press.
    r.tray->setTrackSource([&playing] { return playing; });
    TrackInfoPopup *popup = r.tray->trackInfoPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), QStringLiteral("TForm38"));

    r.tray->press(Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible()) << "nothing plays";

    playing = sample();
    r.tray->press(Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->line(0), QStringLiteral("<b>Blue</b> & Train"));
    EXPECT_EQ(popup->line(1), QStringLiteral("John Coltrane"));
    EXPECT_EQ(popup->line(2), QStringLiteral("Blue Train LP"));
    // The fourth line joins extension, bitrate and duration, in that order.
    EXPECT_EQ(popup->line(3), QStringLiteral("flac, 320 kbps, 10:43"));
    for (QLabel *label : popup->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The popup sits in the bottom-right corner of the primary screen's work area.
    EXPECT_EQ(popup->frameGeometry().bottomRight(), work.bottomRight());

    r.tray->press(Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible()) << "a second click hides it";

    r.tray->press(Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    // Local, scene and global positions for the pointer entering at (5,5).
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), popup->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(popup, &enter);
    EXPECT_FALSE(popup->isVisible()) << "the pointer reaching it hides it";

    r.tray->press(Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::waitFor([&] { return !popup->isVisible(); }, 6000));
    // It hides by itself after about ShowMs, with the same 93 % allowance for early timers.
    EXPECT_GE(clock.elapsed(), TrackInfoPopup::ShowMs * 93 / 100);

    r.tray->press(Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    playing.reset();
    r.tray->press(Qt::LeftButton);
    // When playback has stopped, a press on the open popup hides it instead of refreshing it.
    EXPECT_FALSE(popup->isVisible()) << "playback stopped: hidden";
}

TEST(TrayIcon, MenuListsPlaylistsAndFavorites)
{
    Rig r;
    makeRig(r, QStringLiteral("tray-menu"));
    EXPECT_EQ(r.tray->menu()->objectName(), QStringLiteral("PopupMenu5"));

    PlaylistSet set;
    set.createPlaylist(QStringLiteral("Rock"));
    set.createPlaylist(QStringLiteral("R&B"));
    r.tray->setPlaylists(&set);

    QMenu mainFavorites;
    mainFavorites.addAction(QStringLiteral("Add to favorites"));
    mainFavorites.addAction(QStringLiteral("Organize favorites"));
    mainFavorites.addAction(QStringLiteral("Bookmarks"));
    r.tray->setFavoritesMenu(&mainFavorites);

    r.tray->rebuildSubmenus();
    const QList<QAction *> lists = r.tray->playlistMenu()->actions();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0]->text(), QStringLiteral("Rock"));
    // The ampersand comes back doubled, so the menu shows it instead of taking it as a shortcut
    // marker.
    EXPECT_EQ(lists[1]->text(), QStringLiteral("R&&B")) << "an ampersand is shown, not taken as a mnemonic";
    QSignalSpy chosen(r.tray.get(), &TrayIcon::playlistChosen);
    lists[1]->trigger();
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the playlist's index, 1 for the second one.
    EXPECT_EQ(chosen[0][0].toInt(), 1);

    ASSERT_EQ(r.tray->favoritesMenu()->actions().size(), 1);
    // When the main favorites menu holds only its three fixed items, the tray shows a single "..."
    // entry.
    EXPECT_EQ(r.tray->favoritesMenu()->actions()[0]->text(), QStringLiteral("..."));

    QAction *jazz = mainFavorites.addAction(QStringLiteral("Jazz"));
    mainFavorites.addSeparator();
    QAction *blues = mainFavorites.addAction(QStringLiteral("Blues"));
    set.createPlaylist(QStringLiteral("Pop"));
    // Opening the menu rebuilds both submenus.
    emit r.tray->menu()->aboutToShow();
    EXPECT_EQ(r.tray->playlistMenu()->actions().size(), 3);
    const QList<QAction *> favourites = r.tray->favoritesMenu()->actions();
    ASSERT_EQ(favourites.size(), 2);
    // The tray lists the same QAction objects as the main menu, leaving out the fixed items and
    // the separator.
    EXPECT_EQ(favourites[0], jazz) << "the main menu's own items: choosing one plays it there";
    EXPECT_EQ(favourites[1], blues);
}

TEST(TrayIcon, MenuCommandsAskAndChecksFollowThePlayer)
{
    Rig r;
    makeRig(r, QStringLiteral("tray-commands"));
    QSignalSpy small(r.tray.get(), &TrayIcon::smallPanelRequested);
    r.tray->smallPanelAction()->trigger();
    EXPECT_EQ(small.count(), 1);
    // Triggering only emits the request; the check mark follows setSmallPanelChecked.
    EXPECT_FALSE(r.tray->smallPanelAction()->isChecked()) << "checked only when the window shows";
    r.tray->setSmallPanelChecked(true);
    EXPECT_TRUE(r.tray->smallPanelAction()->isChecked());
    // Mute is the command's own item, checked with it everywhere.
    EXPECT_TRUE(r.tray->menu()->actions().contains(&r.mute));
}

TEST(TrayIcon, HintAndBalloonTextsStayPlainOnBothKindsOfTray)
{
    const QString tag = QStringLiteral("<b>Bold</b> & <img src=x> \"Q\"");
    // Classic tray: the hint is a tool tip, which takes markup-looking text as
    // markup; the balloon is a plain label.
    const QString hint = trayHintText(tag, false);
    // The classic hint is escaped into markup whose rendered text is the original, quotes and
    // ampersand included; empty input stays empty.
    ASSERT_TRUE(Qt::mightBeRichText(hint));
    QTextDocument doc;
    doc.setHtml(hint);
    EXPECT_EQ(doc.toPlainText(), tag);
    EXPECT_EQ(trayBalloonBody(tag, false), tag);
    EXPECT_EQ(trayHintText(QString(), false), QString());

    // StatusNotifierItem host: the hint is a plain title; the notification
    // body is markup.
    EXPECT_EQ(trayHintText(tag, true), tag);
    doc.setHtml(trayBalloonBody(tag, true));
    EXPECT_EQ(doc.toPlainText(), tag);
}

TEST(TrayIcon, VolumePopupOpensAboveTheWorkAreaBottomAtThePointer)
{
    // The pointer at y 1060 is below the work area, which ends at 1040, on the task bar; the
    // expected top of 885 puts the bottom of the 150-high popup at 1035, just above that edge.
    EXPECT_EQ(TrayIcon::volumePopupPosition(QPoint(1500, 1060), QRect(0, 0, 1920, 1040), 150), QPoint(1485, 885));
}
