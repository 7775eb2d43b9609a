/*
 * Wires the playback transport to the interface. Clock ticks drive the main window's time label,
 * the fullscreen window's bar and the launcher's taskbar progress, while the window's seek, wheel
 * and volume signals feed the Transport service. The module owns the volume pop-up, the launcher
 * entry and the Repeat A-B, Add Silence and Jump windows, all created during construction through
 * bindControls and bindJumpWindow. Transport is given a silence source that reaches into this
 * module, so the destructor withdraws it.
 */
#include "TransportModule.h"

#include "MainWindow.h"
#include "NowPlayingModule.h"
#include "VideoModule.h"
#include "VolumeButtons.h"
#include "WindowState.h"
#include "app/CommandDispatcher.h"
#include "app/NowPlaying.h"
#include "app/PlaybackClock.h"
#include "app/PlaybackCommands.h"
#include "app/Sequencer.h"
#include "app/Services.h"
#include "app/Transport.h"
#include "app/ui/AddSilenceWindow.h"
#include "app/ui/CompactWindow.h"
#include "app/ui/JumpWindow.h"
#include "app/ui/RepeatABWindow.h"
#include "app/ui/TrayIcon.h"
#include "app/ui/VolumePopup.h"
#include "playback/Player.h"
#include "platform/LauncherEntry.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/PlaylistListModel.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/ui/FullscreenWindow.h"
#include "video/ui/ImageAdjustmentWindow.h"
#include "video/ui/SeekSlider.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>

namespace tavlo {

TransportModule::TransportModule(Services &services, MainWindow &window, NowPlayingModule &nowPlaying,
                                 VideoModule &video)
    : FeatureModule(services, window), m_nowPlaying(nowPlaying), m_video(video)
{
    bindClockDisplay();
    bindControls();
    // On Top's rule is the commands'; the window only follows it.
    connect(&services.playbackCommands(), &PlaybackCommands::keepsOnTopChanged, &window,
            [&window](bool on) { WindowState::setStaysOnTop(window, on); });
}

TransportModule::~TransportModule()
{
    // The source captures this and reads m_silenceWindow, so it is removed while both still exist,
    // before the members are destroyed.
    services().transport().setSilenceSource({});
}

void TransportModule::bindClockDisplay()
{
    MainWindow &w = window();
    PlaybackClock &c = clock();
    connect(&c, &PlaybackClock::ticked, &w, [&w](const PlaybackClock::Reading &r) {
        // One reading gives the label text, the length as time text, and the fraction for the bar.
        w.showClock(r.text, PlaybackClock::timeText(r.length), r.fraction);
    });
    connect(&c, &PlaybackClock::itemEnded, &w, &MainWindow::resetClock);
    connect(&services().playbackCommands(), &PlaybackCommands::clockReset, &w, &MainWindow::resetClock);
    connect(&w, &MainWindow::timeLabelClicked, this, [this, &c] {
        // The click flips the mode: remaining time shown asks for elapsed, and elapsed asks for
        // remaining.
        commands().perform(c.showsRemaining() ? Command::TimeElapsed : Command::TimeRemaining);
    });
    // The clock learns when a drag starts and ends, as it does for the fullscreen bar further
    // down.
    connect(&w, &MainWindow::seekDragging, &c, &PlaybackClock::setDragging);
    // While dragged, the label tells where the thumb would land.
    connect(&w, &MainWindow::seekDragged, this, [&w, &c](double fraction) {
        // A length of 200000 at a fraction of 0.25 shows the time text for 50000.
        w.showTime(PlaybackClock::timeText(qint64(double(c.read().length) * fraction)));
    });
    connect(&w, &MainWindow::seekRequested, &services().transport(), &Transport::seekToFraction);
    // A double click selects the row; Play then plays the selection.
    connect(&w, &MainWindow::entryActivated, this, [this] { commands().perform(Command::Play); });
    // A stop resets the clock, disables seeking and clears the list's paused mark.
    connect(&player(), &Player::stopped, &w, [&w] {
        w.resetClock();
        w.setSeekEnabled(false);
        w.listModel()->setPaused(false);
    });
    connect(&player(), &Player::pausedChanged, &w, [&w](bool paused) { w.listModel()->setPaused(paused); });
}

void TransportModule::bindControls()
{
    MainWindow &w = window();

    // Volume and mute: the menus, the buttons, the pop-up, the compact
    // window's slider and the tray all end in the one level.
    VolumeButtons *buttons = w.volumeButtons();
    // Every level change, whatever its source, refreshes the buttons' hint, the pop-up and the
    // compact window from this one place.
    connect(&services().transport(), &Transport::levelChanged, this, [this, buttons](int level) {
        buttons->showHint(services().transport().volumeHint());
        m_volumePopup->setLevel(level, services().transport().sensitivity());
        m_nowPlaying.compact().setVolume(level);
    });
    // The status line holds still while a volume button is held.
    connect(buttons, &VolumeButtons::held, this, [this](bool held) {
        // Releasing resumes scrolling only when InfoBar_Scroll is on, so a held button never
        // starts a scroll that is turned off.
        if (held)
            m_nowPlaying.statusScroller().pause();
        else if (options().flag(opt::InfoBar_Scroll))
            m_nowPlaying.statusScroller().resume();
    });

    // Created before openPopup and the tray handler, which reach it through the member.
    m_volumePopup = std::make_unique<VolumePopup>();
    auto openPopup = [this](QPoint bottomLeft, bool framed, bool toggle) {
        m_volumePopup->setLevel(services().transport().level(), services().transport().sensitivity());
        // Callers give the bottom-left corner, so (100, 500) with a popup height of 150 opens at
        // (100, 350).
        const QPoint topLeft(bottomLeft.x(), bottomLeft.y() - m_volumePopup->height());
        // The buttons only open it; the window's toggle and the tray open or close it.
        toggle ? m_volumePopup->toggleAt(topLeft, framed) : m_volumePopup->openAt(topLeft, framed);
    };
    connect(buttons, &VolumeButtons::popupRequested, this,
            [openPopup](QPoint bottomLeft, bool framed) { openPopup(bottomLeft, framed, false); });
    connect(&w, &MainWindow::volumePopupToggled, this, [openPopup](QPoint bottomLeft) { openPopup(bottomLeft, true, true); });
    connect(&m_nowPlaying.tray(), &TrayIcon::volumeControlRequested, this, [this](const QPoint &pointer) {
        m_volumePopup->setLevel(services().transport().level(), services().transport().sensitivity());
        const QScreen *screen = QGuiApplication::screenAt(pointer);
        // With no screen under the pointer, an empty area is passed on.
        const QRect area = screen ? screen->availableGeometry() : QRect();
        m_volumePopup->toggleAt(TrayIcon::volumePopupPosition(pointer, area, m_volumePopup->height()), true);
    });
    connect(m_volumePopup.get(), &VolumePopup::levelChanged, &services().transport(), &Transport::setLevel);
    // The wheel over either volume slider takes "Volume step"s.
    connect(m_volumePopup.get(), &VolumePopup::stepRequested, &services().transport(), &Transport::stepVolume);
    connect(&m_nowPlaying.compact(), &CompactWindow::volumeStepRequested, &services().transport(), &Transport::stepVolume);
    connect(m_volumePopup.get(), &VolumePopup::hidden, this, [this] {
        // After the pop-up hides, the main window is raised again if it is visible.
        if (window().isVisible())
            window().raise();
    });
    auto showRange = [this] {
        m_nowPlaying.compact().setVolumeRange(services().transport().maximum());
        m_nowPlaying.compact().setVolume(services().transport().level());
    };
    // Applied once for the starting range, then again on each sensitivity change.
    showRange();
    // A new sensitivity changes what the level means at once.
    connect(&options(), &Options::changed, this, [this, showRange](OptionKey key) {
        // Every other option change is ignored here.
        if (key == opt::System_VolSens) {
            services().transport().applyVolume();
            showRange();
        }
    });
    connect(&m_nowPlaying.compact(), &CompactWindow::volumeChanged, &services().transport(), &Transport::setLevel);

    connect(&w, &MainWindow::rewindClicked, &services().transport(), &Transport::rewind);
    connect(&w, &MainWindow::fastForwardClicked, &services().transport(), &Transport::fastForward);
    connect(&w, &MainWindow::timeJumpRequested, &services().transport(), &Transport::timeJump);
    connect(&w, &MainWindow::wheelTurned, this, [this](int delta, Qt::KeyboardModifiers modifiers) {
        // The wheel does nothing while the player is inactive.
        if (!player().isActive())
            return;
        // The direction comes from the delta, through Transport, and the action comes from the
        // held modifiers.
        const bool forward = services().transport().wheelForward(delta);
        switch (services().transport().wheelAction(modifiers)) {
        case Transport::WheelAction::Seek:
            services().transport().wheelSeek(forward);
            break;
        case Transport::WheelAction::Volume:
            services().transport().stepVolume(forward);
            break;
        case Transport::WheelAction::WindowSize:
            window().perform(forward ? Command::WindowPlus : Command::WindowMinus);
            break;
        case Transport::WheelAction::Brightness:
        case Transport::WheelAction::Contrast: {
            // Both image actions share this branch, which asks for the action again to pick the
            // slider.
            const auto control = services().transport().wheelAction(modifiers) == Transport::WheelAction::Brightness
                                     ? ImageAdjustmentWindow::Brightness
                                     : ImageAdjustmentWindow::Contrast;
            QSlider *slider = m_video.imageAdjustment().slider(control);
            // One slider step per wheel event; QSlider clamps the value to its own range.
            slider->setValue(slider->value() + (forward ? 1 : -1));
            break;
        }
        case Transport::WheelAction::Nothing:
            break;
        }
    });

    // The seek bars: the main window's, the fullscreen window's, the compact window's.
    SeekSlider *fullscreenBar = m_video.fullscreen().seekBar();
    // The fullscreen bar reports drags and seeks just as the main window's does.
    connect(fullscreenBar, &SeekSlider::dragging, this, [this](bool on) { clock().setDragging(on); });
    connect(fullscreenBar, &SeekSlider::seekRequested, &services().transport(), &Transport::seekToFraction);
    connect(&clock(), &PlaybackClock::ticked, this, [this](const PlaybackClock::Reading &r) {
        m_video.fullscreen().setTime(r.text);
        m_video.fullscreen().seekBar()->showFraction(r.fraction);
    });
    auto resetFullscreenClock = [this] {
        m_video.fullscreen().setTime(QStringLiteral("00:00"));
        m_video.fullscreen().seekBar()->reset();
    };
    connect(&clock(), &PlaybackClock::itemEnded, this, [this, resetFullscreenClock] {
        resetFullscreenClock();
        // With Video_ExitEnd on, the end of an item also leaves fullscreen.
        if (options().flag(opt::Video_ExitEnd))
            m_video.leaveFullscreen();
    });
    connect(&player(), &Player::stopped, this, [this, resetFullscreenClock] {
        resetFullscreenClock();
        m_video.fullscreen().seekBar()->setEnabled(false);
    });

    // Taskbar progress, where the desktop shows one.
    m_launcher = std::make_unique<LauncherEntry>(QStringLiteral("tavlo.desktop"), QDBusConnection::sessionBus());
    // Progress follows each tick only while System_TbWin7 is on; with it off, every tick clears
    // the entry.
    connect(&clock(), &PlaybackClock::ticked, this, [this](const PlaybackClock::Reading &r) {
        options().flag(opt::System_TbWin7) ? m_launcher->setProgress(r.fraction) : m_launcher->clear();
    });
    // Both a stop and the end of an item clear it, so no old progress stays shown.
    connect(&player(), &Player::stopped, m_launcher.get(), &LauncherEntry::clear);
    connect(&clock(), &PlaybackClock::itemEnded, m_launcher.get(), &LauncherEntry::clear);

    // Repeat A-B: the loop itself runs in the clock.
    m_repeatWindow = std::make_unique<RepeatABWindow>([this] { return clock().read().position; }, &window());
    handle(Command::RepeatAB, [this] {
        m_repeatWindow->show();
        m_repeatWindow->raise();
    });
    connect(m_repeatWindow.get(), &RepeatABWindow::loopStarted, this, [this](qint64 a, qint64 b) {
        // A is multiplied by 1000 for the seek, while the clock gets A and B unscaled.
        player().seek(a * 1000);
        clock().setLoop(a, b, true);
    });
    // Stopping passes zeros with the loop flag off.
    connect(m_repeatWindow.get(), &RepeatABWindow::loopStopped, this, [this] { clock().setLoop(0, 0, false); });

    // Add Silence: read at each new item.
    m_silenceWindow = std::make_unique<AddSilenceWindow>(&window());
    handle(Command::AddSilence, [this] {
        m_silenceWindow->show();
        m_silenceWindow->raise();
    });
    // Transport pulls the value through this callback; the window sends nothing when its value
    // changes.
    services().transport().setSilenceSource([this] { return m_silenceWindow->seconds(); });
    bindJumpWindow();
}

void TransportModule::bindJumpWindow()
{
    // The count is the playing playlist's entry count, or 0 when no playlist is playing.
    m_jumpWindow = std::make_unique<JumpWindow>(
        [this] {
            const int playing = playlists().playingPlaylist();
            return playing >= 0 ? playlists().entryCount(playing) : 0;
        },
        &window());
    handle(Command::JumpToTrack, [this] {
        const int playing = playlists().playingPlaylist();
        // The window opens only while the player is active and the playing playlist has entries,
        // starting at its playing index.
        if (!player().isActive() || playing < 0 || playlists().entryCount(playing) == 0)
            return;
        m_jumpWindow->open(playlists().at(playing).playingIndex, playlists().entryCount(playing));
    });
    // Rows count in the playing playlist, so it is shown first.
    connect(m_jumpWindow.get(), &JumpWindow::jumpRequested, this, [this](int row) {
        commands().perform(Command::ShowCurrent);
        // Clearing first leaves the chosen row as the whole selection when play() runs.
        services().selection().clearSelection();
        services().selection().selectRow(row);
        services().sequencer().play();
    });
}

} // namespace tavlo
