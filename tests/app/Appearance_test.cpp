// The main window's look on the running player: each Interface key takes
// effect as soon as it is stored, and a skin goes on and off in place.
#include "app/Services.h"
#include "app/ui/AppearanceModule.h"
#include "app/ui/ControlBar.h"
#include "app/ui/Application.h"
#include "app/ui/InfoBarWindow.h"
#include "app/ui/MainWindow.h"
#include "playback/Player.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "settings/Appearance.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/SettingsWindow.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"
#include "video/Playercore.h"
#include "video/ui/VideoPanel.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Each test builds its own player through this rig, named "look", with the full-size view switched
// off in the callback handed to the base. The members below reach into the main window by object
// name, so every lookup depends on the widget names the window gives its parts.
struct RunningPlayer : test::RunningPlayer {
    RunningPlayer()
        : test::RunningPlayer("look", [](Application &a) {
              a.services().options().setFlag(opt::View_FullSize, false); // the playlist in view
          })
    {
        // The palette, font and geometry checks that follow read a window already on screen.
        // Without this wait they could read one that is not yet exposed, whose layout and sizes
        // are not settled.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    }
    template <typename T = QWidget>
    T *part(const char *name)
    {
        // findChild searches every descendant, not only direct children, and yields nullptr when
        // no widget of type T carries the name. Callers that chain on the result therefore need
        // the name to exist in the main window.
        return app->mainWindow().findChild<T *>(QString::fromLatin1(name));
    }
    // Reads one role of the named part's palette at the moment of the call. The tests compare
    // right after a setting is stored, with no wait in between, so the colour must already be
    // applied.
    QColor colour(const char *name, QPalette::ColorRole role) { return part(name)->palette().color(role); }
};

// 0x00BBGGRR, as the options file keeps colours.
int stored(const QColor &c)
{
    // Red goes in the low byte and blue in the high one. The test colour (200, 40, 90) becomes 200
    // + 40·256 + 90·65536 = 5908680.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
} // namespace

TEST(Appearance, ColoursFontsAndWindowSettingsTakeEffectAtOnce)
{
    RunningPlayer p;
    struct ColourCase {
        OptionKey key;
        const char *part;
        QPalette::ColorRole role;
    };
    // Each case pairs a colour key with the widget it paints and the palette role it lands in. The
    // seek bar's colour is its Highlight; the others are background roles.
    const ColourCase colours[] = {
        {opt::Interface_PlaylistBc, "ListView1", QPalette::Base},
        {opt::Interface_ExplorerBc, "ShellTreeView1", QPalette::Base},
        {opt::Interface_Vb, "StatusBar1", QPalette::Window},
        {opt::Interface_SeekBar, "SeekBar", QPalette::Highlight},
    };
    const QColor chosen(200, 40, 90);
    // The value is stored and read back at once for each case, so the colour must reach the widget
    // within setInteger itself.
    for (const ColourCase &c : colours) {
        // Tags any failure inside the loop with the part's name, since all four cases share one
        // EXPECT.
        SCOPED_TRACE(c.part);
        p.options().setInteger(c.key, stored(chosen));
        EXPECT_EQ(p.colour(c.part, c.role), chosen);
    }
    p.options().setInteger(opt::Interface_Vs, stored(chosen));
    // A QSplitter's handle 0 is never shown, so handle 1, the one between the first two panes, is
    // where the splitter colour appears.
    EXPECT_EQ(p.part<QSplitter>("MainSplitter")->handle(1)->palette().color(QPalette::Window), chosen);

    // A face the system has is used as it is; one it lacks (the stored
    // default) gives way to the desktop's, and the stored name stays.
    const QString present = QFontDatabase::families().value(0);
    // The first family the font database lists is one the system has. value(0) yields an empty
    // string when the list is empty, and the assert stops the test in that case.
    ASSERT_FALSE(present.isEmpty());
    // The face is stored before size and style, and each setter applies at once. The font read
    // below therefore carries all three.
    p.options().setText(opt::Interface_fPlaylist, present);
    p.options().setInteger(opt::Interface_szPlaylist, 13);
    // The style is a bit set. The checks below read 1 as bold and 2 as italic, with underline left
    // clear.
    p.options().setInteger(opt::Interface_sPlaylist, 1 | 2);
    const QFont list = p.part("ListView1")->font();
    EXPECT_EQ(list.family(), present);
    EXPECT_EQ(list.pointSize(), 13);
    EXPECT_TRUE(list.bold() && list.italic() && !list.underline());
    p.options().setText(opt::Interface_fStatusbar, "No Such Face Anywhere");
    // The stored face is absent, so the status bar falls back to the desktop's general font
    // family. The next check shows the option text itself is not rewritten to the face in use.
    EXPECT_EQ(p.part("StatusBar1")->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(p.options().text(opt::Interface_fStatusbar), "No Such Face Anywhere");
    p.options().setInteger(opt::Interface_szTabcontrol, 12);
    // The tab bar's height follows its font size: at 12 points the control is expected to be 26
    // pixels high.
    EXPECT_EQ(p.part("TabControl1")->height(), 26);

    // Transparency: the slider's 0 … 255 against the window's opacity, opaque
    // again while active when asked to.
    p.options().setInteger(opt::Interface_Transparency, 51);
    // Opacity is (255 − value) / 255, so 51 gives 204 / 255 = 0.8.
    EXPECT_NEAR(p.app->mainWindow().windowOpacity(), 0.8, 0.01);
    p.options().setFlag(opt::Interface_TranspDis, true);
    // Activation is asynchronous on a real window system. The check waits until Qt reports the
    // window active before expecting it to be opaque.
    p.app->mainWindow().activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return p.app->mainWindow().isActiveWindow(); }));
    EXPECT_NEAR(p.app->mainWindow().windowOpacity(), 1.0, 0.01);

    // Thin splitters set the handle width to 2, and switching them back restores 7, so the test
    // leaves the setting as it found it.
    p.options().setFlag(opt::Interface_ThSp, true);
    EXPECT_EQ(p.part<QSplitter>("MainSplitter")->handleWidth(), 2);
    p.options().setFlag(opt::Interface_ThSp, false);
    EXPECT_EQ(p.part<QSplitter>("MainSplitter")->handleWidth(), 7);

    // "Reset" of the two groups.
    appearance::resetColours(p.options());
    // Reset writes the default of every colour key into the options. The playlist's default is the
    // application palette's Base, not a fixed colour, so the list view follows the desktop again.
    EXPECT_EQ(p.options().integer(opt::Interface_CbE), 14079702);
    EXPECT_EQ(p.colour("ListView1", QPalette::Base), QApplication::palette().color(QPalette::Base));
    // Font reset restores the stored sizes, 10 for the filter and 8 for the playlist. The list
    // view's font follows at once, undoing the 13 set earlier.
    appearance::resetFonts(p.options());
    EXPECT_EQ(p.options().integer(opt::Interface_szFilter), 10);
    EXPECT_EQ(p.options().integer(opt::Interface_szPlaylist), 8);
    EXPECT_EQ(p.part("ListView1")->font().pointSize(), 8);
}

TEST(Appearance, HintsCanBeSwitchedOff)
{
    RunningPlayer p;
    // The loop keeps the last visible tool bar button that has a tip, so any such button serves;
    // if there is none, the test stops.
    QToolButton *button = nullptr;
    for (QToolButton *b : p.part("ToolBar1")->findChildren<QToolButton *>())
        if (!b->toolTip().isEmpty() && b->isVisible())
            button = b;
    ASSERT_NE(button, nullptr);
    // Returns whether a tool tip appears for a synthetic ToolTip help event sent straight to the
    // button at (4, 4). Any tip still up from an earlier call is hidden and waited away first, or
    // it would pass for a new one.
    auto hover = [&] {
        QToolTip::hideText();
        EXPECT_TRUE(test::waitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(button, &help);
        return QToolTip::isVisible();
    };
    EXPECT_TRUE(hover());
    p.options().setFlag(opt::Interface_Hint, false);
    // With hints off, the same event must show nothing. Turning them on again shows the tip, so
    // the switch is checked both ways.
    EXPECT_FALSE(hover());
    p.options().setFlag(opt::Interface_Hint, true);
    EXPECT_TRUE(hover());
    // Leaves no tip on screen for the tests that follow.
    QToolTip::hideText();
}

TEST(Appearance, ASkinGoesOnAndOffInPlaceAndTheDesktopColoursFollowIt)
{
    RunningPlayer p;
    // The desktop's colours are read before the skin goes on, so the removal at the end can be
    // checked against them.
    const QColor desktopBase = p.colour("ListView1", QPalette::Base);
    const QColor desktopSeek = p.colour("SeekBar", QPalette::Highlight);
    // TAVLO_SOURCE_DIR is a string literal that the preprocessor joins to the relative path, so
    // the skin is read from the source tree.
    const QString dark = QStringLiteral(TAVLO_SOURCE_DIR "/resources/program/Skins/Dark.qss");
    p.options().setText(opt::Interface_Skin, dark);
    // The appearance module reports the file it applied; the stored path and the reported one must
    // agree.
    EXPECT_EQ(p.app->appearance().skin(), dark);
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    // The playlist's and the seek bar's colours are the desktop's by default:
    // they become the skin's.
    EXPECT_EQ(p.colour("ListView1", QPalette::Base), QColor("#1e1f22"));
    // Keys left at their defaults take the skin's colours; the expected values are the ones the
    // skin file sets.
    EXPECT_EQ(p.colour("SeekBar", QPalette::Highlight), QColor("#5c9fe6"));
    EXPECT_EQ(p.colour("StatusBar1", QPalette::Window), QColor("#393b40"));
    // The default black of the fonts would vanish on a dark skin.
    EXPECT_EQ(p.colour("ListView1", QPalette::Text), QColor("#dfe1e5"));
    // The settings window's swatch of the window colour shows it as it now is,
    // and the volume-level bars are drawn in the skin's text colour.
    QWidget *settings = nullptr;
    // The settings window is found by object name among all widgets, and the last match is kept.
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("TForm3"))
            settings = w;
    ASSERT_NE(settings, nullptr);
    // The swatch is checked while the window is shown. The wait allows its style sheet to be
    // rewritten after the skin change reaches it, and a failure prints the sheet as it stands.
    settings->show();
    auto *swatch = settings->findChild<QWidget *>("Panel2");
    ASSERT_NE(swatch, nullptr);
    EXPECT_TRUE(test::waitFor([&] { return swatch->styleSheet().contains("#1e1f22"); })) << swatch->styleSheet().toStdString();
    settings->hide();
    // The level bars are an icon, so it is rendered at 22 × 22 and each fully opaque pixel is
    // collected. OR-ing in 0xff000000 makes the entries comparable with QColor::rgb(), which
    // always carries full alpha.
    const QImage bars = p.part<QToolButton>("VolumeLevel")->icon().pixmap(22, 22).toImage();
    QSet<QRgb> inked;
    for (int y = 0; y < bars.height(); ++y)
        for (int x = 0; x < bars.width(); ++x)
            if (qAlpha(bars.pixel(x, y)) == 255)
                inked.insert(bars.pixel(x, y) | 0xff000000u);
    EXPECT_TRUE(inked.contains(p.part("VolumeLevel")->palette().color(QPalette::ButtonText).rgb()));
    // Black is the bar colour without a skin, so this check tells the skin's text colour apart
    // from the default.
    EXPECT_NE(p.part("VolumeLevel")->palette().color(QPalette::ButtonText), QColor(Qt::black));

    // A colour the user chose stays the user's.
    p.options().setInteger(opt::Interface_PlaylistBc, stored(QColor(10, 20, 30)));
    // An explicitly stored colour overrides the skin's. Writing appearance::WindowColour back
    // returns the key to following the desktop or skin, so the comparison with the desktop capture
    // below holds.
    EXPECT_EQ(p.colour("ListView1", QPalette::Base), QColor(10, 20, 30));
    p.options().setInteger(opt::Interface_PlaylistBc, appearance::WindowColour);

    // An empty skin path takes the application style sheet off and puts the captured desktop
    // colours back.
    p.options().setText(opt::Interface_Skin, "");
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(p.colour("ListView1", QPalette::Base), desktopBase);
    EXPECT_EQ(p.colour("SeekBar", QPalette::Highlight), desktopSeek);

    // A file that is not there leaves the desktop's look.
    p.options().setText(opt::Interface_Skin, "/nowhere/Missing.qss");
    // A path to no file is not kept as the skin: the module reports no skin and sets no style
    // sheet.
    EXPECT_TRUE(p.app->appearance().skin().isEmpty());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(Appearance, TheTrackInfoPageSetsTheInfoBarsLookAndPreviewsIt)
{
    RunningPlayer p;
    SettingsWindow *settings = nullptr;
    InfoBarWindow *bar = nullptr;
    // Both windows are found by object name among all widgets. qobject_cast yields nullptr when
    // the type does not match, which the assert catches.
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == QLatin1String("TForm3"))
            settings = qobject_cast<SettingsWindow *>(w);
        if (w->objectName() == QLatin1String("TForm15"))
            bar = qobject_cast<InfoBarWindow *>(w);
    }
    ASSERT_TRUE(settings && bar);

    InfoBarLook look;
    look.background = QColor(170, 20, 20);
    look.text = QColor(250, 240, 10);
    look.font.setPointSize(23);
    // Emitting the settings window's signal directly takes the place of editing the page. The info
    // bar picks the look up synchronously, as the checks right after it show.
    emit settings->infoBarLookChanged(look);
    EXPECT_EQ(bar->palette().color(QPalette::Window), look.background);
    EXPECT_EQ(bar->palette().color(QPalette::WindowText), look.text);
    EXPECT_EQ(bar->label()->font().pointSize(), 23);

    // Resetting the page restores its defaults: white bold 16-point text on navy (0, 0, 128).
    settings->resetPage(3); // "Track Info"
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(bar->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(bar->label()->font().pointSize(), 16);
    EXPECT_TRUE(bar->label()->font().bold());

    // With nothing playing the preview shows the format as it stands.
    p.options().setText(opt::InfoBar_Format, "a% :: T%");
    // Button26 is the page's preview button. The bar may appear only after the click returns,
    // hence the wait; with nothing playing, the stored format is shown without its fields filled
    // in.
    settings->findChild<QPushButton *>("Button26")->click();
    EXPECT_TRUE(test::waitFor([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->text(), "a% :: T%");
    // Hidden again so the info bar does not stay up for later tests.
    bar->hide();
}

TEST(Appearance, VolumaticControlButtonsApplyAtOnceAndAtStartUp)
{
    {
        // The first player lives in this block only. Its shutdown at the closing brace lets the
        // second player below take a fresh instance and start from what was stored.
        RunningPlayer p;
        auto *bar = p.part<ControlBar>("ControlBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isVolumatic());
        EXPECT_TRUE(p.part("Duration")->isVisible());
        EXPECT_TRUE(p.part("VolumeLevel")->isVisible());
        // By default the tool bar paints no background, so the bar's gradient shows through it.
        EXPECT_FALSE(p.part("ControlToolBar")->autoFillBackground()) << "transparent over the bar's gradient";

        // The colour is stored before the switch, so the flat fill checked below already uses it.
        p.options().setInteger(opt::Interface_CbS, stored(QColor(90, 120, 30)));
        p.options().setFlag(opt::Interface_vCtrls, true);
        // In the Volumatic layout the duration label and the level bars are hidden.
        EXPECT_FALSE(p.part("Duration")->isVisible());
        EXPECT_FALSE(p.part("VolumeLevel")->isVisible());
        QWidget *toolbar = p.part("ControlToolBar");
        EXPECT_TRUE(toolbar->autoFillBackground()) << "flat and opaque";
        EXPECT_EQ(toolbar->palette().color(QPalette::Window), QColor(90, 120, 30));
        // The tool bar's position is set by a later layout pass, so its indent is waited for
        // rather than read at once; the same holds when switching back.
        EXPECT_TRUE(test::waitFor([&] { return toolbar->x() == bar->toolbarIndent(); }));

        p.options().setFlag(opt::Interface_vCtrls, false);
        EXPECT_TRUE(p.part("Duration")->isVisible());
        EXPECT_TRUE(p.part("VolumeLevel")->isVisible());
        EXPECT_FALSE(toolbar->autoFillBackground());
        EXPECT_TRUE(test::waitFor([&] { return toolbar->x() == bar->toolbarIndent(); }));
        // Left on, so the stored option turns the Volumatic layout on at the next start.
        p.options().setFlag(opt::Interface_vCtrls, true); // kept for the next start
    }
    // The stored choice comes back at start-up (the rig keeps the options file this time).
    SingleInstance instance{QStringLiteral("look2-%1").arg(QCoreApplication::applicationPid())};
    ASSERT_TRUE(instance.acquire());
    // No files are handed over, because this start only checks the layout restored from the
    // options.
    auto app = std::make_unique<Application>(instance, QStringList{});
    app->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    auto *bar = app->mainWindow().findChild<ControlBar *>("ControlBar");
    EXPECT_TRUE(bar->isVolumatic());
    EXPECT_FALSE(bar->findChild<QLabel *>("Duration")->isVisible());
    // As above, the indent is applied by a layout pass after start, so it is waited for.
    EXPECT_TRUE(test::waitFor([&] { return bar->toolbar()->x() == bar->toolbarIndent(); }));
    // Switched off before shutdown, so the options left behind start the next player with the
    // default layout.
    app->services().options().setFlag(opt::Interface_vCtrls, false);
    app->shutdown();
}

namespace {
// Ten seconds of colour bars that slide sideways a little with every frame.
const QString &slidingBars()
{
    // The lambda runs once, on the first call, and every later call returns the same file.
    // horizontal-speed=3 shifts the pattern each frame, which videoKeepsShowing needs in order to
    // see two grabs differ.
    static const QString path = [] {
        const QString p = test::freshDir("tool-window-media") + "/bars.mkv";
        EXPECT_TRUE(test::gstLaunch(
            QStringLiteral("videotestsrc num-buffers=500 horizontal-speed=3 "
                           "! video/x-raw,width=320,height=240,framerate=25/1 "
                           "! videoconvert ! vp8enc deadline=1 ! matroskamux ! filesink location=%1")
                .arg(p)));
        return p;
    }();
    return path;
}

// The picture on the screen where the main window's video surface is.
QImage surfaceOnScreen(MainWindow &window)
{
    // The surface's top-left is mapped into the main window's coordinates and that rectangle is
    // grabbed from the screen. The image therefore holds what the screen shows there, including
    // what a video sink drew into the native window.
    QWidget *surface = window.videoPanel()->surface();
    const QRect inWindow(surface->mapTo(&window, QPoint(0, 0)), surface->size());
    return window.screen()->grabWindow(window.winId(), inWindow.x(), inWindow.y(), inWindow.width(),
                                       inWindow.height()).toImage();
}

// Colour bars across the middle: at least five clearly different colours.
bool showsBars(const QImage &image)
{
    // A failed grab yields a null image, and narrower than 50 pixels leaves too few samples to
    // count colours.
    if (image.isNull() || image.width() < 50)
        return false;
    QSet<QRgb> colours;
    // One row a third of the way down is sampled every 4 pixels. Each channel is floored to a
    // multiple of 64, so (200, 40, 90) counts as (192, 0, 64), and small shading differences fall
    // into the same bucket.
    const int y = image.height() / 3;
    for (int x = 0; x < image.width(); x += 4) {
        const QColor c = image.pixelColor(x, y);
        colours.insert(qRgb(c.red() / 64 * 64, c.green() / 64 * 64, c.blue() / 64 * 64));
    }
    return colours.size() >= 5;
}

// The video is on the screen in the main window, and still moving.
bool videoKeepsShowing(MainWindow &window)
{
    // First waits up to 8 seconds for bars, raising the window on each try so no other window
    // covers the surface. It then waits up to 8 seconds more for a grab that still shows bars but
    // differs from the first, which shows that frames keep arriving.
    QImage first;
    if (!test::waitFor([&] {
            window.raise();
            first = surfaceOnScreen(window);
            return showsBars(first);
        }, 8000))
        return false;
    return test::waitFor([&] {
        const QImage later = surfaceOnScreen(window);
        return showsBars(later) && later != first;
    }, 8000);
}
} // namespace

TEST(Appearance, TheToolWindowSwitchKeepsAPlayingVideoOnScreen)
{
    // Grabbing native windows and the X11 video output need the xcb platform; other platforms skip
    // the test.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (scripts/run-tests.sh starts Xvfb)";
    // 0: the automatic choice (OpenGL here), 1: the X11 output.
    for (const int renderer : {0, 1}) {
        // Each renderer gets its own player, and any failure is tagged with which one ran.
        SCOPED_TRACE(renderer);
        RunningPlayer p;
        MainWindow &window = p.app->mainWindow();
        // The renderer is set before any video plays, so this playback uses it.
        p.options().setInteger(opt::Video_VideoRender, renderer);
        // The first sink argument is left empty, and the second becomes a fakesink that keeps to
        // the clock.
        p.app->services().player().setVideoSinkOverride(QString(), QStringLiteral("fakesink sync=true"));
        window.setVideoMode(true);
        // A fixed size placed 40 pixels inside the available area keeps the whole surface on
        // screen for the grabs.
        window.setGeometry(QRect(window.screen()->availableGeometry().topLeft() + QPoint(40, 40), QSize(640, 520)));
        ASSERT_TRUE(p.app->services().player().playFile(slidingBars()));
        ASSERT_TRUE(videoKeepsShowing(window));
        // The native id of the surface before the switch, compared with the one after it.
        const WId surface = window.videoPanel()->surface()->winId();
        p.options().setFlag(opt::Interface_ToolWin, true);
        // The option applies as soon as it is stored: the main window carries the tool flag at
        // once.
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
        // The sink draws into the surface it was given: a new one would need it handed over.
        EXPECT_EQ(window.videoPanel()->surface()->winId(), surface);
        EXPECT_TRUE(videoKeepsShowing(window));

        // Paused, the picture must come back by itself after the window was
        // taken off the screen and put back.
        Playercore *video = p.app->services().player().video();
        ASSERT_NE(video, nullptr);
        // While paused, no new frames redraw the surface. The wait makes sure the engine has
        // reached Paused before the window's flags change.
        video->pause();
        ASSERT_TRUE(test::waitFor([&] { return video->state() == PlaybackEngine::State::Paused; }));
        p.options().setFlag(opt::Interface_ToolWin, false);
        // Clearing the flag takes effect at once. The grab loop then demands that the paused
        // picture show again without playback resuming.
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::Tool));
        EXPECT_TRUE(test::waitFor([&] {
            window.raise();
            return showsBars(surfaceOnScreen(window));
        }, 8000));
        // After resuming, frames must flow into the same surface again.
        video->playOrResume();
        EXPECT_TRUE(videoKeepsShowing(window));
        // Stopped inside the loop, so the second renderer's player starts with nothing playing.
        p.app->services().player().stop();
    }
}
