// The video module in a real main window: a generated clip played on the
// video engine (to a fake sink), the fullscreen window shown on the screen.
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/ui/AudioModule.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Shell.h"
#include "app/ui/VideoModule.h"
#include "metadata/FileAdder.h"
#include "playback/Player.h"
#include "platform/AppPaths.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/SettingsWindow.h"
#include "support/TestUtil.h"
#include "video/FullscreenPreferences.h"
#include "video/Playercore.h"
#include "video/VideoGeometry.h"
#include "video/ui/FullscreenWindow.h"
#include "video/ui/VideoPanel.h"

#include <QAbstractButton>
#include <QFile>
#include <QWindow>
#include <QFileInfo>
#include <QCheckBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

const QString &clip()
{
    // The clip is made once per test run; later calls return the same path without running
    // GStreamer again.
    static const QString path = [] {
        const QString p = test::freshDir("video-module-media") + "/clip.mkv";
        // 250 buffers at 25 frames a second make a 10-second 320×240 VP8 clip in Matroska.
        EXPECT_TRUE(test::gstLaunch(
            QStringLiteral("videotestsrc num-buffers=250 ! video/x-raw,width=320,height=240,framerate=25/1 "
                           "! videoconvert ! vp8enc deadline=1 ! matroskamux ! filesink location=%1")
                .arg(p)));
        return p;
    }();
    return path;
}

OptionsContext context()
{
    // Removing the options file makes every Rig start from the default options.
    QFile::remove(paths::optionsFile()); // every rig starts from the defaults
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The primary screen's size goes to the options along with the program and data folders.
    return {paths::programFolder(), paths::dataFolder(), screen.width(), screen.height()};
}

struct Rig {
    // Members are built in this order: the shell needs the services, the audio module needs the
    // shell's window, and the video module needs the audio module's settings window.
    Services services{context()};
    Shell shell{services};
    AudioModule audio{services, shell.window()};
    VideoModule video{services, shell.window(), audio.settingsWindow()};

    Rig()
    {
        // Video goes to fakesink; sync=true keeps it at the clip's own pace instead of as fast as
        // it decodes.
        services.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        window().show();
        // The main window must be shown and exposed before its frame geometry means anything.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    ~Rig()
    {
        // Playback stops and fullscreen is left before the members are destroyed in reverse order:
        // video, audio, shell, services.
        services.player().stop();
        video.leaveFullscreen();
    }
    MainWindow &window() { return shell.window(); }
    Options &options() { return services.options(); }
    Player &player() { return services.player(); }
    // Plays the clip and waits until its picture size is known.
    bool play()
    {
        // False if the file does not start, or if no picture size is known within five seconds.
        return player().playFile(clip()) && test::waitFor([&] {
                   return player().video() && !player().video()->videoSize().isEmpty();
               }, 5000);
    }
};

} // namespace

TEST(VideoModule, AVideoStartGoesFullscreenAndCentresTheWindowAsTicked)
{
    const struct {
        bool fullscreen, centre;
    } cases[] = {{true, false}, {false, true}, {false, false}};
    // Each case has its own Rig, so each starts from the default options before its two flags are
    // set.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fullscreen " << c.fullscreen << ", centre " << c.centre);
        Rig r;
        // Playback_A is the "go fullscreen at a video start" switch and Playback_B the "centre the
        // window" one in these cases.
        r.options().setFlag(opt::Playback_A, c.fullscreen);
        r.options().setFlag(opt::Playback_B, c.centre);
        MainWindow &w = r.window();
        w.move(20, 30);
        // Moving the window first to (20, 30) lets a centred window be told apart from one left
        // where it was.
        ASSERT_TRUE(test::waitFor([&] { return w.frameGeometry().topLeft() == QPoint(20, 30); }, 3000));
        ASSERT_TRUE(r.play());

        EXPECT_TRUE(test::waitFor([&] { return r.video.isFullscreen() == c.fullscreen; }, 3000));
        if (c.fullscreen) {
            EXPECT_TRUE(r.video.fullscreen().videoPanel()->surface()->isVisible()) << "the picture went along";
        }
        const QRect screen = w.screen()->geometry();
        const QSize frame = w.frameGeometry().size();
        // Each half is divided on its own: a 1920×1080 screen at the origin with an 800×600 frame
        // gives (960 − 400, 540 − 300) = (560, 240).
        const QPoint centre(screen.x() + screen.width() / 2 - frame.width() / 2,
                            screen.y() + screen.height() / 2 - frame.height() / 2);
        const QPoint expected = c.centre ? centre : QPoint(20, 30);
        EXPECT_TRUE(test::waitFor([&] { return w.frameGeometry().topLeft() == expected; }, 3000))
            << "at " << w.frameGeometry().x() << "," << w.frameGeometry().y();
    }
}

TEST(VideoModule, EnteringFullscreenLeavesTheOffsetsOutUntilAResizeOrTheNextFrameCommand)
{
    Rig r;
    ASSERT_TRUE(r.play());
    const QSize picture = r.player().video()->videoSize();
    // A ZoomPan model fed the same steps as the window, so the expected offsets come from the same
    // arithmetic.
    ZoomPan zoom;
    const struct {
        Command command;
        ZoomCommand zoom;
    } steps[] = {{Command::FrameIncrease, ZoomCommand::IncreaseSize},
                 {Command::FrameRight, ZoomCommand::MoveRight},
                 {Command::FrameRight, ZoomCommand::MoveRight},
                 {Command::FrameUp, ZoomCommand::MoveUp}};
    for (const auto &s : steps) {
        r.window().perform(s.command);
        zoom.apply(s.zoom);
    }
    // Both offsets must be nonzero, or placement with and without them could not be told apart.
    ASSERT_NE(zoom.offsetX, 0);
    ASSERT_NE(zoom.offsetY, 0);

    FullscreenWindow &fullscreen = r.video.fullscreen();
    VideoPanel *panel = fullscreen.videoPanel();
    auto placedWith = [&](int x, int y) {
        // Placed means shown and fitted to the panel's current size with the model's margin and
        // the given offsets.
        return panel->surface()->isVisible()
            && panel->surface()->geometry() == fitVideoRect(picture, panel->width(), panel->height(), zoom.margin, x, y);
    };
    auto where = [&] {
        const QRect g = panel->surface()->geometry();
        return testing::Message() << "surface " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    };
    r.window().perform(Command::Fullscreen);
    ASSERT_TRUE(test::waitFor([&] { return fullscreen.isVisible(); }, 3000));
    // Just after entering, the surface is placed without the offsets.
    EXPECT_TRUE(test::waitFor([&] { return placedWith(0, 0); }, 3000)) << where();

    // The side panel narrows the picture's room: a resize brings the offsets back.
    auto *side = fullscreen.findChild<QAbstractButton *>(QStringLiteral("SideButton"));
    ASSERT_NE(side, nullptr);
    // Opening the side panel resizes the picture's room, and the new placement includes the
    // offsets.
    side->click();
    EXPECT_TRUE(test::waitFor([&] { return placedWith(zoom.offsetX, zoom.offsetY); }, 3000)) << where();
    // A second click closes the side panel again.
    side->click();

    // Entered again: without them, until the next frame command.
    r.video.leaveFullscreen();
    r.window().perform(Command::Fullscreen);
    ASSERT_TRUE(test::waitFor([&] { return fullscreen.isVisible(); }, 3000));
    EXPECT_TRUE(test::waitFor([&] { return placedWith(0, 0); }, 3000)) << where();
    // The next frame command moves the window and the model alike, and the placement takes all the
    // offsets again.
    r.window().perform(Command::FrameDown);
    zoom.apply(ZoomCommand::MoveDown);
    EXPECT_TRUE(test::waitFor([&] { return placedWith(zoom.offsetX, zoom.offsetY); }, 3000)) << where();
}

TEST(VideoModule, TheFullscreenSwitchesTakeEffectAtOnce)
{
    Rig r;
    FullscreenPreferences &switches = r.video.fullscreenPreferences();
    // Both switches are on by default.
    EXPECT_TRUE(switches.keepOnTop());
    EXPECT_TRUE(switches.autoHide());
    FullscreenWindow &fullscreen = r.video.fullscreen();
    r.window().perform(Command::Fullscreen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fullscreen));
    auto onTop = [&] {
        // Reads the widget's flag and checks that the native window's flags agree, so a change
        // made on only one side is caught.
        const bool widget = fullscreen.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        EXPECT_EQ(fullscreen.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), widget)
            << "the window system is told the same";
        return widget;
    };
    EXPECT_TRUE(onTop());
    EXPECT_TRUE(fullscreen.autoHideRunning());

    // Changed while fullscreen is shown, the window changes in place without being hidden.
    switches.setKeepOnTop(false);
    EXPECT_FALSE(onTop());
    EXPECT_TRUE(fullscreen.isVisible()) << "switched in place";
    switches.setAutoHide(false);
    EXPECT_FALSE(fullscreen.autoHideRunning());
    EXPECT_TRUE(fullscreen.controlsVisible());
    // A mouse move shows the controls but starts no countdown.
    QTest::mouseMove(&fullscreen, QPoint(fullscreen.width() / 2, fullscreen.height() / 3));
    // Two positions 30 pixels apart, so the pointer really moves over the window.
    QTest::mouseMove(&fullscreen, QPoint(fullscreen.width() / 2 + 30, fullscreen.height() / 3 + 30));
    EXPECT_FALSE(fullscreen.autoHideRunning());

    // Entered again, the window keeps what was chosen.
    r.video.leaveFullscreen();
    r.window().perform(Command::Fullscreen);
    ASSERT_TRUE(test::waitFor([&] { return fullscreen.isVisible(); }, 3000));
    // Both switches stay off after leaving and entering again.
    EXPECT_FALSE(onTop());
    EXPECT_FALSE(fullscreen.autoHideRunning());

    // Turned back on, both apply at once to the shown window.
    switches.setKeepOnTop(true);
    switches.setAutoHide(true);
    EXPECT_TRUE(onTop());
    EXPECT_TRUE(fullscreen.autoHideRunning());
}

// The settings window's "Keep on top in Full screen" and "Allow autohide of
// playback controls" are the switches themselves.
TEST(VideoModule, TheSettingsCheckBoxesDriveTheFullscreenSwitches)
{
    Rig r;
    FullscreenPreferences &switches = r.video.fullscreenPreferences();
    // CheckBox28 and CheckBox29 in the settings window are the keep-on-top and auto-hide boxes.
    auto *keepOnTop = r.audio.settingsWindow().findChild<QCheckBox *>(QStringLiteral("CheckBox28"));
    auto *autoHide = r.audio.settingsWindow().findChild<QCheckBox *>(QStringLiteral("CheckBox29"));
    ASSERT_TRUE(keepOnTop && autoHide);
    EXPECT_TRUE(keepOnTop->isChecked());
    EXPECT_TRUE(autoHide->isChecked());
    // A click on one box changes only its own switch.
    keepOnTop->click();
    EXPECT_FALSE(switches.keepOnTop());
    EXPECT_TRUE(switches.autoHide());
    autoHide->click();
    EXPECT_FALSE(switches.autoHide());
    keepOnTop->click();
    EXPECT_TRUE(switches.keepOnTop());
}

// "Exit fullscreen after playback is stopped", unticked at every start:
// ticked, Stop and a playlist running past its end both leave fullscreen
// ("Exit fullscreen at the end of playback" stays off throughout).
TEST(VideoModule, StoppingLeavesFullscreenOnlyWhenTicked)
{
    Rig r;
    // Off because the options start from the defaults in every Rig.
    ASSERT_FALSE(r.options().flag(opt::Video_ExitEnd));
    auto *exitAfterStop = r.audio.settingsWindow().findChild<QCheckBox *>(QStringLiteral("CheckBox30"));
    ASSERT_TRUE(exitAfterStop);
    EXPECT_FALSE(exitAfterStop->isChecked());
    auto goFullscreen = [&] {
        r.window().perform(Command::Fullscreen);
        ASSERT_TRUE(test::waitFor([&] { return r.video.isFullscreen(); }, 3000));
    };

    ASSERT_TRUE(r.play());
    goFullscreen();
    // With the box unticked, Stop leaves the window in fullscreen.
    r.window().perform(Command::Stop);
    ASSERT_FALSE(r.player().isActive());
    EXPECT_TRUE(r.video.isFullscreen()) << "unticked";
    r.video.leaveFullscreen();

    // Ticking the box in the settings window turns the preference on at once.
    exitAfterStop->click();
    EXPECT_TRUE(r.video.fullscreenPreferences().exitAfterStop());
    ASSERT_TRUE(r.play());
    goFullscreen();
    r.window().perform(Command::Stop);
    EXPECT_TRUE(test::waitFor([&] { return !r.video.isFullscreen(); }, 3000)) << "Stop";
    EXPECT_TRUE(r.window().isVisible());

    // A new playlist holding only the clip, so running past its end ends the playlist.
    r.services.playlists().createPlaylist();
    r.services.adder().addFile(clip());
    r.window().perform(Command::Play);
    ASSERT_TRUE(test::waitFor([&] { return r.player().video() && r.player().length() > 0; }, 5000));
    goFullscreen();
    // Seeks to 800 before the end, so the clip runs out within the wait below.
    r.player().seek(r.player().length() - 800);
    EXPECT_TRUE(test::waitFor([&] { return !r.player().isActive(); }, 10000));
    EXPECT_TRUE(test::waitFor([&] { return !r.video.isFullscreen(); }, 3000)) << "the end of the playlist";
}
