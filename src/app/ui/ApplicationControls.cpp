// The position and level controls, the list jumps, and the windows they open.
#include "Application.h"

#include "MainWindow.h"
#include "VolumeButtons.h"
#include "app/NowPlaying.h"
#include "app/PlaybackClock.h"
#include "app/Sequencer.h"
#include "app/Transport.h"
#include "app/ui/AddSilenceWindow.h"
#include "app/ui/CompactWindow.h"
#include "app/ui/JumpWindow.h"
#include "app/ui/RepeatABWindow.h"
#include "app/ui/TrayIcon.h"
#include "app/ui/VolumePopup.h"
#include "playback/Player.h"
#include "platform/LauncherEntry.h"
#include "playlists/PlayQueue.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/EntryEditorWindow.h"
#include "playlists/ui/PlaylistWindow.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/ui/FullscreenWindow.h"
#include "video/ui/ImageAdjustmentWindow.h"
#include "video/ui/SeekSlider.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSlider>

namespace tavlo {

// Creates the transport over the player and options and wires volume, seeking, the mouse wheel,
// the fullscreen seek bar, taskbar progress, speed, repeat A-B, add silence and the sequencer's
// advance to it. It ends by calling bindListJumps() and bindFolderPane(). It needs the main
// window, player, options, tray, compact window, clock, fullscreen window, image adjustment
// window, sequencer, playlists and status scroller to exist already.
void Application::bindControls()
{
    MainWindow &w = *m_mainWindow;
    m_transport = std::make_unique<Transport>(*m_player, *m_options);
    // The stored level is applied before any of this file's handlers are connected.
    m_transport->applyVolume();

    // Volume and mute: the menus, the buttons, the pop-up, the compact
    // window's slider and the tray all end in the one level.
    w.bindCommand(Command::VolumeUp, [this] { m_transport->stepVolume(true); });
    // Each direction moves the level by one step through the transport, the same step the wheel
    // uses.
    w.bindCommand(Command::VolumeDown, [this] { m_transport->stepVolume(false); });
    w.bindCommand(Command::Mute, [this] { m_transport->toggleMute(); });
    // Keeps the mute menu item and the tray's mute item in step; the call below sets both to the
    // state at start.
    auto showMuted = [this](bool muted) {
        m_mainWindow->action(Command::Mute)->setChecked(muted);
        m_tray->setMuteChecked(muted);
    };
    connect(m_transport.get(), &Transport::mutedChanged, this, showMuted);
    showMuted(m_transport->isMuted());
    VolumeButtons *buttons = w.volumeButtons();
    // Every level change updates the buttons' hint, the pop-up's slider and the compact window's
    // slider, whichever of them changed it.
    connect(m_transport.get(), &Transport::levelChanged, this, [this, buttons](int level) {
        buttons->showHint(m_transport->volumeHint());
        m_volumePopup->setLevel(level, m_transport->sensitivity());
        m_compact->setVolume(level);
    });
    // The status line holds still while a volume button is held.
    connect(buttons, &VolumeButtons::held, this, [this](bool held) {
        // Releasing the button resumes scrolling only when the scroll option is on, so a held
        // button never starts a scroll the user turned off.
        if (held)
            m_statusScroller->pause();
        else if (m_options->flag(opt::InfoBar_Scroll))
            m_statusScroller->resume();
    });

    m_volumePopup = std::make_unique<VolumePopup>();
    // The pop-up opens above its anchor with the current level: anchor (100, 500) and a pop-up 120
    // high give a top-left of (100, 380). toggle chooses toggleAt, which can also close it, over
    // openAt.
    auto openPopup = [this](QPoint bottomLeft, bool framed, bool toggle) {
        m_volumePopup->setLevel(m_transport->level(), m_transport->sensitivity());
        const QPoint topLeft(bottomLeft.x(), bottomLeft.y() - m_volumePopup->height());
        toggle ? m_volumePopup->toggleAt(topLeft, framed) : m_volumePopup->openAt(topLeft, framed);
    };
    // The volume buttons only open the pop-up, framed as the signal says; the main window's
    // request toggles it, always framed.
    connect(buttons, &VolumeButtons::popupRequested, this,
            [openPopup](QPoint bottomLeft, bool framed) { openPopup(bottomLeft, framed, false); });
    connect(&w, &MainWindow::volumePopupToggled, this, [openPopup](QPoint bottomLeft) { openPopup(bottomLeft, true, true); });
    connect(m_tray.get(), &TrayIcon::volumeControlRequested, this, [this](const QPoint &pointer) {
        m_volumePopup->setLevel(m_transport->level(), m_transport->sensitivity());
        // The pop-up is placed on the screen under the pointer; with no screen there, an empty
        // rectangle is passed to the position helper.
        const QScreen *screen = QGuiApplication::screenAt(pointer);
        const QRect area = screen ? screen->availableGeometry() : QRect();
        m_volumePopup->toggleAt(TrayIcon::volumePopupPosition(pointer, area, m_volumePopup->height()), true);
    });
    // The pop-up's slider feeds the transport directly, and the transport's levelChanged then
    // updates the other controls.
    connect(m_volumePopup.get(), &VolumePopup::levelChanged, m_transport.get(), &Transport::setLevel);
    connect(m_volumePopup.get(), &VolumePopup::hidden, this, [this] {
        // When the pop-up hides, the main window is raised, and only while it is visible.
        if (m_mainWindow->isVisible())
            m_mainWindow->raise();
    });
    // The range is set before the level, so the level is given against the new maximum.
    auto showRange = [this] {
        m_compact->setVolumeRange(m_transport->maximum());
        m_compact->setVolume(m_transport->level());
    };
    showRange();
    // A new sensitivity changes what the level means at once.
    connect(m_options.get(), &Options::changed, this, [this, showRange](const QString &section, const QString &key) {
        // Only the System/VolSens key reapplies the volume; every other option change is ignored
        // here.
        if (section == QLatin1String("System") && key == QLatin1String("VolSens")) {
            m_transport->applyVolume();
            showRange();
        }
    });
    // The compact window's slider sets the same level as every other volume control.
    connect(m_compact.get(), &CompactWindow::volumeChanged, m_transport.get(), &Transport::setLevel);

    // Seeking by steps.
    w.bindCommand(Command::FiveSecondsBack, [this] { m_transport->seekBy(-5); });
    // Steps are in seconds: five forward or back from the current position.
    w.bindCommand(Command::FiveSecondsForward, [this] { m_transport->seekBy(5); });
    connect(&w, &MainWindow::rewindClicked, m_transport.get(), &Transport::rewind);
    connect(&w, &MainWindow::fastForwardClicked, m_transport.get(), &Transport::fastForward);
    connect(&w, &MainWindow::timeJumpRequested, this, [this](int jump, bool forward) {
        // Jump 1 reads JT1 and any other jump JT2, clamped to 1..20000 seconds: 0 gives 1 and
        // 30000 gives 20000; a backward jump negates it.
        const int seconds = std::clamp(m_options->integer(jump == 1 ? opt::Playback_JT1 : opt::Playback_JT2), 1, 20000);
        m_transport->seekBy(forward ? seconds : -seconds);
    });
    connect(&w, &MainWindow::wheelTurned, this, [this](int delta, Qt::KeyboardModifiers modifiers) {
        // The wheel does nothing while no item plays, including for window size and image
        // controls.
        if (!m_player->isActive())
            return;
        // The direction comes from the wheel's delta and the action from the held modifier keys.
        const bool forward = m_transport->wheelForward(delta);
        switch (m_transport->wheelAction(modifiers)) {
        case Transport::WheelAction::Seek:
            m_transport->wheelSeek(forward);
            break;
        case Transport::WheelAction::Volume:
            m_transport->stepVolume(forward);
            break;
        case Transport::WheelAction::WindowSize:
            m_mainWindow->perform(forward ? Command::WindowPlus : Command::WindowMinus);
            break;
        case Transport::WheelAction::Brightness:
        case Transport::WheelAction::Contrast: {
            // The action is asked again only to choose between the two image sliders.
            const auto control = m_transport->wheelAction(modifiers) == Transport::WheelAction::Brightness
                                     ? ImageAdjustmentWindow::Brightness
                                     : ImageAdjustmentWindow::Contrast;
            QSlider *slider = m_imageAdjustment->slider(control);
            // The slider moves one step; QSlider keeps the value inside its range at either end.
            slider->setValue(slider->value() + (forward ? 1 : -1));
            break;
        }
        case Transport::WheelAction::Nothing:
            break;
        }
    });

    // The seek bars: the main window's, the fullscreen window's, the compact window's.
    SeekSlider *fullscreenBar = m_fullscreen->seekBar();
    // While the bar is dragged the clock is told, and a release asks the transport to seek to the
    // fraction of the length.
    connect(fullscreenBar, &SeekSlider::dragging, this, [this](bool on) { m_clock->setDragging(on); });
    connect(fullscreenBar, &SeekSlider::seekRequested, m_transport.get(), &Transport::seekToFraction);
    // Each clock tick shows the time text and the played fraction on the fullscreen bar.
    connect(m_clock.get(), &PlaybackClock::ticked, this, [this](const PlaybackClock::Reading &r) {
        m_fullscreen->setTime(r.text);
        m_fullscreen->seekBar()->showFraction(r.fraction);
    });
    auto resetFullscreenClock = [this] {
        m_fullscreen->setTime(QStringLiteral("00:00"));
        m_fullscreen->seekBar()->reset();
    };
    // At an item's end the bar is reset, and fullscreen is left only when the option to exit at
    // the end is on.
    connect(m_clock.get(), &PlaybackClock::itemEnded, this, [this, resetFullscreenClock] {
        resetFullscreenClock();
        if (m_options->flag(opt::Video_ExitEnd))
            leaveFullscreen();
    });
    connect(m_player.get(), &Player::stopped, this, [this, resetFullscreenClock] {
        resetFullscreenClock();
        // A stop also disables the bar, which a mere item end does not.
        m_fullscreen->seekBar()->setEnabled(false);
    });

    // Taskbar progress, where the desktop shows one.
    m_launcher = std::make_unique<LauncherEntry>(QStringLiteral("tavlo.desktop"), QDBusConnection::sessionBus());
    connect(m_clock.get(), &PlaybackClock::ticked, this, [this](const PlaybackClock::Reading &r) {
        // The option is read at every tick, so turning it off clears the progress at the next
        // tick.
        m_options->flag(opt::System_TbWin7) ? m_launcher->setProgress(r.fraction) : m_launcher->clear();
    });
    connect(m_player.get(), &Player::stopped, m_launcher.get(), &LauncherEntry::clear);
    connect(m_clock.get(), &PlaybackClock::itemEnded, m_launcher.get(), &LauncherEntry::clear);

    // Speed of videos.
    w.bindCommand(Command::SpeedIncrease, [this] { m_transport->changeSpeed(0.1); });
    w.bindCommand(Command::SpeedDecrease, [this] { m_transport->changeSpeed(-0.1); });
    w.bindCommand(Command::SpeedReset, [this] { m_transport->resetSpeed(); });

    // Repeat A-B: the loop itself runs in the clock.
    m_repeatWindow = std::make_unique<RepeatABWindow>([this] { return m_clock->read().position; }, m_mainWindow.get());
    w.bindCommand(Command::RepeatAB, [this] {
        m_repeatWindow->show();
        m_repeatWindow->raise();
    });
    connect(m_repeatWindow.get(), &RepeatABWindow::loopStarted, this, [this](qint64 a, qint64 b) {
        // The window's points are in seconds and the player seeks in milliseconds: a = 12 seeks to
        // 12000.
        m_player->seek(a * 1000);
        m_clock->setLoop(a, b, true);
    });
    // Zero points with the flag off end the loop in the clock.
    connect(m_repeatWindow.get(), &RepeatABWindow::loopStopped, this, [this] { m_clock->setLoop(0, 0, false); });

    // Add Silence: read at each new item.
    m_silenceWindow = std::make_unique<AddSilenceWindow>(m_mainWindow.get());
    w.bindCommand(Command::AddSilence, [this] {
        m_silenceWindow->show();
        m_silenceWindow->raise();
    });
    // The transport reads the silence length through this lambda, so a change in the window counts
    // from the next item.
    m_transport->setSilenceSource([this] { return m_silenceWindow->seconds(); });
    // What follows a start by Next: the silence, the list shown, the row in view.
    connect(m_sequencer.get(), &Sequencer::advanced, this, [this](int playlist, int entry) {
        // The playlist is selected only with Playlist_Spl on, and the row is scrolled into view
        // only with Playlist_B on and that playlist shown.
        m_transport->holdSilence();
        if (m_options->flag(opt::Playlist_Spl))
            m_playlists->selectPlaylist(playlist);
        if (m_options->flag(opt::Playlist_B) && m_playlists->current() == playlist)
            m_mainWindow->scrollToRow(entry);
    });
    // Called last, so the sequencer, player and clock bindings above are already made.
    bindListJumps();
    bindFolderPane();
}

void Application::bindListJumps()
{
    MainWindow &w = *m_mainWindow;
    // The jump window sizes itself from the playing playlist's entry count, 0 when nothing plays.
    m_jumpWindow = std::make_unique<JumpWindow>(
        [this] {
            const int playing = m_playlists->playingPlaylist();
            return playing >= 0 ? m_playlists->entryCount(playing) : 0;
        },
        m_mainWindow.get());
    w.bindCommand(Command::JumpToTrack, [this] {
        const int playing = m_playlists->playingPlaylist();
        // Opens only while an item plays from a playing playlist that has at least one entry,
        // starting at the playing row.
        if (!m_player->isActive() || playing < 0 || m_playlists->entryCount(playing) == 0)
            return;
        m_jumpWindow->open(m_playlists->at(playing).playingIndex, m_playlists->entryCount(playing));
    });
    // Rows count in the playing playlist, so it is shown first.
    auto playRow = [this](int row) {
        // The selection is cleared first, so only the target row is selected when the sequencer
        // plays.
        m_mainWindow->perform(Command::ShowCurrent);
        m_mainWindow->clearSelection();
        m_mainWindow->selectRow(row);
        m_sequencer->play();
    };
    connect(m_jumpWindow.get(), &JumpWindow::jumpRequested, this, playRow);
    const std::pair<Command, Sequencer::Jump> jumps[] = {{Command::JumpTenBack, Sequencer::Jump::TenBack},
                                                         {Command::JumpTenForward, Sequencer::Jump::TenForward},
                                                         {Command::StartOfList, Sequencer::Jump::Start},
                                                         {Command::EndOfList, Sequencer::Jump::End}};
    // jump = jump copies the structured binding, which a C++17 lambda cannot capture by name.
    for (const auto &[command, jump] : jumps)
        w.bindCommand(command, [this, playRow, jump = jump] {
            // With nothing playing the jump works in the shown playlist, and with neither it does
            // nothing.
            int list = m_playlists->playingPlaylist();
            if (list < 0)
                list = m_playlists->current();
            if (list < 0)
                return;
            // jumpRow works from the playing index and the count; a negative row means there is no
            // row to jump to.
            const int row = Sequencer::jumpRow(jump, m_playlists->at(list).playingIndex, m_playlists->entryCount(list));
            if (row >= 0)
                playRow(row);
        });
}

void Application::bindPlaylistWindows()
{
    MainWindow &w = *m_mainWindow;
    // The editor reads the main window's selected rows through the lambda at each open.
    m_entryEditor = std::make_unique<EntryEditorWindow>(*m_playlists, [this] { return m_mainWindow->selectedRows(); },
                                                        m_mainWindow.get());
    w.bindCommand(Command::EditEntry, [this] { m_entryEditor->open(); });

    // The submenu and its item get object names that other code can find them by.
    QMenu *addTo = w.entryMenu()->addMenu(QStringLiteral("Add to"));
    addTo->setObjectName(QStringLiteral("Addto1"));
    QAction *queue = addTo->addAction(QStringLiteral("Queue"));
    queue->setObjectName(QStringLiteral("Queue2"));
    connect(queue, &QAction::triggered, this, [this] {
        // The selected rows of the shown playlist are appended to the queue, and only when a
        // playlist is shown.
        if (m_playlists->current() >= 0)
            m_queue->appendEntries(*m_playlists, m_playlists->current(), m_mainWindow->selectedRows());
    });

    // View > Show > Playlist: the playlist area in a window of its own while
    // video mode hides it.
    m_playlistWindow = std::make_unique<PlaylistWindow>(m_mainWindow.get());
    w.bindCommand(Command::ShowPlaylistWindow, [this] {
        // A second use of the command closes the window, which makes the command a toggle.
        if (m_playlistWindow->panel()) {
            m_playlistWindow->close();
            return;
        }
        // The area is taken from the fullscreen side panel and returned to the main window before
        // it is lent, so it is in one place at a time.
        if (m_fullscreen->sidePanel())
            m_fullscreen->setSidePanel(nullptr);
        m_mainWindow->returnPlaylistArea();
        m_playlistWindow->showPanel(m_mainWindow->lendPlaylistArea());
        m_mainWindow->action(Command::ShowPlaylistWindow)->setChecked(true);
    });
    // However the window lets go of the panel, the area goes back and the menu item is unchecked.
    connect(m_playlistWindow.get(), &PlaylistWindow::panelReleased, this, [this] {
        m_mainWindow->returnPlaylistArea();
        m_mainWindow->action(Command::ShowPlaylistWindow)->setChecked(false);
    });
    connect(w.action(Command::VideoMode), &QAction::toggled, this, [this](bool on) {
        // Leaving video mode closes the playlist window while it holds the panel.
        if (!on && m_playlistWindow->panel())
            m_playlistWindow->close();
    });
}

void Application::bindFolderPane()
{
    // A file of the folder pane plays at once; the entry it interrupts may
    // take up again where it was once the file ends.
    connect(m_mainWindow.get(), &MainWindow::folderFileActivated, this, [this](const QString &path) {
        // The interrupted position is kept only while an entry of a playing playlist plays and no
        // interruption is already held, so a second folder file keeps the first position.
        const int p = m_playlists->playingPlaylist();
        if (m_player->isActive() && !m_clock->isInterrupted() && p >= 0 && m_playlists->at(p).playingIndex >= 0)
            m_clock->setInterruption(m_player->position());
        m_player->playFile(path);
    });
}

void Application::resumeLastPosition()
{
    bool resumed = false;
    // Resumes only with Video_Resume on and a stored PlaybackPos section; a negative stored time
    // becomes 0.
    if (m_options->flag(opt::Video_Resume) && m_options->hasSection("PlaybackPos")) {
        const QString file = m_options->text(opt::PlaybackPos_File);
        const qint64 seconds = qMax(0, m_options->integer(opt::PlaybackPos_Time));
        if (!file.isEmpty() && m_player->playFile(file)) {
            // The stored time is in seconds and the player seeks in milliseconds: 95 seeks to
            // 95000.
            m_player->seek(seconds * 1000);
            resumed = true;
        }
    }
    // A resumed item is not cut short by the start-up Play.
    if (m_options->flag(opt::Playback_PlayOnS) && !resumed)
        m_mainWindow->perform(Command::Play);
}

// The section is erased first, so no stale position stays when resume is off or nothing plays.
void Application::rememberPosition()
{
    m_options->eraseSection("PlaybackPos");
    if (!m_options->flag(opt::Video_Resume) || !m_player->isActive())
        return;
    // For a cue track the cue's start is added: position 65000 ms with cueStart 120000 ms stores
    // 185; the division truncates to whole seconds.
    const qint64 cueStart = m_player->isCueTrack() ? m_player->cueStart() : 0;
    m_options->setInteger(opt::PlaybackPos_Time, int((m_player->position() + cueStart) / 1000));
    m_options->setText(opt::PlaybackPos_File, m_player->playingFile());
}

} // namespace tavlo
