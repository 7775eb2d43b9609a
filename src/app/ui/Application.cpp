#include "Application.h"

#include "MainWindow.h"
#include "MessageBoxes.h"
#include "app/HandOverReceiver.h"
#include "app/PlaybackClock.h"
#include "app/Sequencer.h"
#include "app/NowPlaying.h"
#include "app/ui/CompactWindow.h"
#include "app/ui/InfoBarWindow.h"
#include "app/ui/NowPlayingViews.h"
#include "app/ui/TrayIcon.h"
#include "app/SleepTimer.h"
#include "app/Transport.h"
#include "app/ui/AddSilenceWindow.h"
#include "app/ui/JumpWindow.h"
#include "app/ui/RepeatABWindow.h"
#include "app/ui/VolumePopup.h"
#include "platform/LauncherEntry.h"
#include "playlists/ui/EntryEditorWindow.h"
#include "playlists/ui/PlaylistWindow.h"
#include "video/ui/SeekSlider.h"
#include "app/ui/SleepTimerWindow.h"
#include "platform/PowerActions.h"
#include "playlists/PlayQueue.h"
#include "playlists/ui/PlaylistEditorWindow.h"
#include "playlists/ui/QueueWindow.h"
#include "audio/AudioStream.h"
#include "audio/EqualizerSettings.h"
#include "playback/Player.h"
#include "audio/PluginRack.h"
#include "audio/PluginEffect.h"
#include "audio/ui/EqualizerWindow.h"
#include "audio/ui/PluginParameterWindow.h"
#include "playlists/ui/PlaylistListModel.h"
#include "settings/ui/SettingsWindow.h"
#include "video/Playercore.h"
#include "video/Subtitles.h"
#include "video/VideoGeometry.h"
#include "video/ui/Snapshot.h"
#include "video/ui/SubtitleWindow.h"
#include "video/ui/ErrorWindow.h"
#include "video/ui/ElementPropertiesWindow.h"
#include "video/ui/FullscreenWindow.h"
#include "video/ui/ImageAdjustmentWindow.h"
#include "video/ui/ScreenSaverInhibitor.h"
#include "video/ui/SeekBarPreview.h"
#include "video/ui/VideoPanel.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "metadata/PlaylistTotals.h"
#include "metadata/TrackInfoReader.h"
#include "metadata/ui/ScanProgressWindow.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QActionGroup>
#include <QLabel>
#include <QMenuBar>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSlider>
#include <QMenu>
#include <QScreen>

#include <cstdio>

namespace tavlo {

Application::Application(SingleInstance &instance, QStringList arguments, QObject *parent)
    : QObject(parent), m_instance(instance), m_arguments(std::move(arguments))
{
    OptionsContext context{paths::programFolder(), paths::dataFolder(), 0, 0};
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        context.screenWidth = screen->size().width();
        context.screenHeight = screen->size().height();
    }
    m_options = std::make_unique<Options>(paths::optionsFile(), context);
    m_options->load();
    m_playlists = std::make_unique<PlaylistSet>();
    m_store = std::make_unique<PlaylistStore>(paths::playlistsFolder());
    m_adder = std::make_unique<FileAdder>(*m_playlists, *m_options);
    m_receiver = std::make_unique<HandOverReceiver>(*m_playlists, *m_options, *m_adder);
    m_signals = std::make_unique<TerminationSignals>();
    m_equalizer = std::make_unique<EqualizerSettings>(*m_options);
    m_equalizer->load();
    m_player = std::make_unique<Player>(*m_options);
    m_plugins = std::make_unique<PluginRack>(*m_options, *m_equalizer, paths::programFolder());
    m_player->setEffectChainBuilder([this] { return m_plugins->chain(); });
    connect(m_plugins.get(), &PluginRack::chainChanged, m_player.get(), &Player::refreshEffects);
    connect(m_equalizer.get(), &EqualizerSettings::balanceChanged, m_player.get(), &Player::setBalance);
}

Application::~Application() = default;

void Application::start()
{
    m_mainWindow = std::make_unique<MainWindow>(*m_options, *m_playlists, *m_adder);
    const MainWindow &w = *m_mainWindow;
    m_fullscreen = std::make_unique<FullscreenWindow>(FullscreenWindow::Actions{
        w.action(Command::Previous), w.action(Command::Next), w.action(Command::Stop), w.action(Command::Pause),
        w.action(Command::VolumeDown), w.action(Command::VolumeUp), w.action(Command::Mute),
        w.action(Command::ImageAdjustment)});
    m_freeWindow = std::make_unique<FreeVideoWindow>();
    StoredSet stored = m_store->load();
    m_playlists->reset(std::move(stored.playlists), stored.selected);
    m_equalizerWindow = std::make_unique<EqualizerWindow>(*m_equalizer, m_mainWindow.get());
    m_equalizerWindow->setWindowFlag(Qt::Window);
    m_errorWindow = std::make_unique<ErrorWindow>(m_mainWindow.get());
    createSettingsWindow();
    bindTransport();
    bindPlaybackExtras();
    bindAnnouncements();
    bindPlaylistServices();
    bindVideo();
    bindVideoWindows();
    bindSubtitles();
    bindControls();
    bindPlaylistWindows();

    connect(m_mainWindow.get(), &MainWindow::closed, qApp, &QCoreApplication::quit);
    connect(m_signals.get(), &TerminationSignals::requested, m_mainWindow.get(), [this] { m_mainWindow->close(); });
    connect(m_receiver.get(), &HandOverReceiver::raiseRequested, m_mainWindow.get(), &MainWindow::bringToFront);
    connect(&m_instance, &SingleInstance::received, m_receiver.get(), &HandOverReceiver::handle);

    m_mainWindow->show();
    resumeLastPosition();
    if (!m_arguments.isEmpty())
        m_receiver->handle(handOverFor(m_arguments, true));
    m_instance.listen();
}

void Application::bindPlaybackExtras()
{
    MainWindow &w = *m_mainWindow;

    // Power actions ask logind; the player saves everything before the
    // session or the machine goes away, and closes only once it agreed.
    m_power = std::make_unique<PowerActions>();
    m_power->setSaveFirst([this] { return shutdown(); });
    connect(m_power.get(), &PowerActions::finished, this, [this](const PowerResult &result) {
        if (!result.done)
            messages::error(m_mainWindow.get(), result.message);
        else if (PowerActions::endsSession(result.action))
            m_mainWindow->close();
    });
    connect(m_clock.get(), &PlaybackClock::afterPlaybackRequested, this, [this](AfterPlayback action) {
        switch (action) {
        case AfterPlayback::Close:
            m_mainWindow->close();
            break;
        case AfterPlayback::Hibernate:
            m_power->request(PowerAction::Hibernate);
            break;
        case AfterPlayback::Shutdown:
            m_power->request(PowerAction::Shutdown);
            break;
        case AfterPlayback::LogOff:
            m_power->request(PowerAction::LogOff);
            break;
        case AfterPlayback::Lock:
            m_power->request(PowerAction::Lock);
            break;
        case AfterPlayback::DoNothing:
            break;
        }
    });

    m_sleepWindow = std::make_unique<SleepTimerWindow>(*m_sleepTimer, m_mainWindow.get());
    w.bindCommand(Command::Timer, [this] {
        m_sleepWindow->show();
        m_sleepWindow->raise();
    });
    connect(m_sleepTimer.get(), &SleepTimer::closeRequested, &w, &QWidget::close);
    connect(m_sleepTimer.get(), &SleepTimer::shutdownRequested, this,
            [this] { m_power->request(PowerAction::Shutdown); });
    connect(m_sleepTimer.get(), &SleepTimer::playRequested, this, [this](const QString &path) { m_player->playFile(path); });
    connect(m_sleepTimer.get(), &SleepTimer::stopRequested, m_player.get(), &Player::stop);

    m_queueWindow = std::make_unique<QueueWindow>(*m_queue, m_mainWindow.get());
    w.bindCommand(Command::Queue, [this] {
        m_queueWindow->show();
        m_queueWindow->raise();
    });
    m_playlistEditor = std::make_unique<PlaylistEditorWindow>(*m_playlists, m_mainWindow.get());
    w.bindCommand(Command::PlaylistEditor, [this] { m_playlistEditor->open(); });
    connect(m_playlistEditor.get(), &PlaylistEditorWindow::newPlaylistRequested, this,
            [this] { m_mainWindow->perform(Command::NewPlaylist); });

    // Play > Miscellaneous: what happens around the end of each item.
    auto *play = w.menuBar()->findChild<QMenu *>(QStringLiteral("PlayBtn"));
    QMenu *misc = play->addMenu(QStringLiteral("Miscellaneous"));
    misc->setObjectName(QStringLiteral("Miscellaneous2"));
    QAction *stopAfter = misc->addAction(QStringLiteral("Stop after current"));
    stopAfter->setObjectName(QStringLiteral("Stopaftercurrent1"));
    stopAfter->setCheckable(true);
    connect(stopAfter, &QAction::toggled, this, [this](bool on) { m_clock->setStopAfterCurrent(on); });
    connect(m_clock.get(), &PlaybackClock::stopAfterCurrentChanged, stopAfter, &QAction::setChecked);
    QAction *follow = misc->addAction(QStringLiteral("Playback Follows Cursor"));
    follow->setObjectName(QStringLiteral("PlaybackFollowsCursor1"));
    follow->setCheckable(true);
    connect(follow, &QAction::toggled, this, [this](bool on) { m_sequencer->setFollowsCursor(on); });
    QAction *followCopy = w.pauseMenu()->addAction(QStringLiteral("Follow Cursor"));
    followCopy->setObjectName(QStringLiteral("FollowCursor1"));
    followCopy->setCheckable(true);
    connect(followCopy, &QAction::toggled, follow, &QAction::setChecked);
    connect(follow, &QAction::toggled, followCopy, &QAction::setChecked);

    QMenu *demo = misc->addMenu(QStringLiteral("Demo Mode"));
    auto *demoGroup = new QActionGroup(demo);
    demoGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QList<QPair<const char *, int>> intros = {{"Play 5 Seconds", 5},  {"Play 10 Seconds", 10}, {"Play 20 Seconds", 20},
                                                    {"Play 30 Seconds", 30}, {"Play 1 Minute", 60},  {"Play 2 Minute", 120},
                                                    {"Play 3 Minute", 180}};
    for (const auto &[caption, seconds] : intros) {
        QAction *a = demo->addAction(QString::fromLatin1(caption));
        a->setCheckable(true);
        demoGroup->addAction(a);
        connect(a, &QAction::toggled, this, [this, a, seconds = seconds](bool on) {
            if (on)
                m_clock->setIntroSeconds(seconds);
            else if (!a->actionGroup()->checkedAction())
                m_clock->setIntroSeconds(0);
        });
    }

    QMenu *after = misc->addMenu(QStringLiteral("After Playback"));
    auto *afterGroup = new QActionGroup(after);
    const QList<QPair<const char *, AfterPlayback>> actions = {
        {"Close", AfterPlayback::Close},     {"Hibernate", AfterPlayback::Hibernate}, {"Shutdown", AfterPlayback::Shutdown},
        {"Log Off", AfterPlayback::LogOff},  {"Lock", AfterPlayback::Lock},           {"Do Nothing", AfterPlayback::DoNothing}};
    for (const auto &[caption, action] : actions) {
        QAction *a = after->addAction(QString::fromLatin1(caption));
        a->setCheckable(true);
        a->setChecked(action == AfterPlayback::DoNothing);
        afterGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, action = action] { m_clock->setAfterPlayback(action); });
        // Hibernating puts the choice back to "Do Nothing".
        if (action == AfterPlayback::DoNothing)
            connect(m_clock.get(), &PlaybackClock::afterPlaybackRequested, a, [this, a] {
                if (m_clock->afterPlayback() == AfterPlayback::DoNothing)
                    a->setChecked(true);
            });
    }

    // Add to Queue: the selected entries of the displayed playlist.
    auto *playlistMenu = w.menuBar()->findChild<QMenu *>(QStringLiteral("PlaylistBtn"));
    QAction *enqueue = playlistMenu->addAction(QStringLiteral("Add to Queue"));
    enqueue->setObjectName(QStringLiteral("AddtoQueue1"));
    connect(enqueue, &QAction::triggered, this, [this] {
        if (m_playlists->current() >= 0)
            m_queue->appendEntries(*m_playlists, m_playlists->current(), m_mainWindow->selectedRows());
    });
}

void Application::bindAnnouncements()
{
    MainWindow &w = *m_mainWindow;
    m_statusScroller = std::make_unique<StatusLineScroller>();
    w.statusLine()->setTextFormat(Qt::PlainText);
    connect(m_statusScroller.get(), &StatusLineScroller::textChanged, w.statusLine(), &QLabel::setText);
    m_statusScroller->setFits(fitsLabel(w.statusLine()));
    m_statusScroller->setEnabled(m_options->flag(opt::InfoBar_Scroll));
    m_infoBar = std::make_unique<InfoBarWindow>(*m_options);
    m_compact = std::make_unique<CompactWindow>();
    m_tray = std::make_unique<TrayIcon>(*m_options);
    m_tray->setCompactWindow(m_compact.get());
    m_tray->setPlaylists(m_playlists.get());
    m_tray->setTrackSource([this] { return NowPlayingTrack::playing(*m_playlists); });

    // Each new item is announced wherever the options say.
    connect(m_player.get(), &Player::started, this, [this] {
        // A folder-pane file is no entry: the interrupted one's text would be wrong.
        if (m_clock->isInterrupted())
            return;
        const std::optional<NowPlayingTrack> track = NowPlayingTrack::playing(*m_playlists);
        if (!track)
            return;
        NowPlayingViews views;
        views.statusLine = m_statusScroller.get();
        views.infoBar = m_infoBar.get();
        views.compact = m_compact.get();
        views.tray = m_tray.get();
        views.present(announce(*track, NowPlayingSettings::read(*m_options), m_fullscreen->isVisible()));
    });
    connect(m_sequencer.get(), &Sequencer::finished, m_statusScroller.get(),
            [this] { m_statusScroller->setNowPlaying(QString()); });

    connect(m_tray.get(), &TrayIcon::playPauseRequested, &w, [this] { m_mainWindow->perform(Command::Pause); });
    connect(m_tray.get(), &TrayIcon::nextRequested, &w, [this] { m_mainWindow->perform(Command::Next); });
    connect(m_tray.get(), &TrayIcon::muteRequested, &w, [this] { m_mainWindow->perform(Command::Mute); });
    connect(m_tray.get(), &TrayIcon::smallPanelRequested, &w, [this] { m_mainWindow->perform(Command::SmallPanel); });
    connect(m_tray.get(), &TrayIcon::playlistChosen, m_playlists.get(), &PlaylistSet::selectPlaylist);
    connect(m_tray.get(), &TrayIcon::restoreRequested, &w, [this] {
        m_compact->hide();
        m_mainWindow->showNormal();
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    });

    // "Small Panel": the compact window in place of the main one.
    w.bindCommand(Command::SmallPanel, [this] {
        m_mainWindow->hide();
        m_compact->show();
    });
    connect(m_compact.get(), &CompactWindow::shownChanged, m_tray.get(), &TrayIcon::setSmallPanelChecked);
    connect(m_compact.get(), &CompactWindow::mainWindowRequested, this, [this] {
        m_mainWindow->show();
        m_tray->hideUnlessAlwaysShown();
    });
    connect(m_compact.get(), &CompactWindow::trayRequested, this, [this] { m_tray->setVisible(true); });
    connect(m_compact.get(), &CompactWindow::exitRequested, &w, &QWidget::close);
    connect(m_compact.get(), &CompactWindow::previousRequested, &w, [this] { m_mainWindow->perform(Command::Previous); });
    connect(m_compact.get(), &CompactWindow::nextRequested, &w, [this] { m_mainWindow->perform(Command::Next); });
    connect(m_compact.get(), &CompactWindow::pauseRequested, &w, [this] { m_mainWindow->perform(Command::Pause); });
    connect(m_compact.get(), &CompactWindow::stopRequested, &w, [this] { m_mainWindow->perform(Command::Stop); });
    connect(m_compact.get(), &CompactWindow::timeModeToggled, &w, [this] { emit m_mainWindow->timeLabelClicked(); });
    connect(m_compact.get(), &CompactWindow::seekClicked, this,
            [this](int x, int width) { m_transport->seekToFraction(width > 0 ? double(x) / width : 0.0); });
    connect(m_clock.get(), &PlaybackClock::ticked, m_compact.get(), [this](const PlaybackClock::Reading &r) {
        m_compact->setTimeText(r.text);
        m_compact->setPosition(r.position, r.length);
    });
    if (m_options->flag(opt::Tray_AlwaysShow))
        m_tray->setVisible(true);
}

void Application::bindPlaylistServices()
{
    m_scanProgress = std::make_unique<ScanProgressWindow>(m_adder->scanner(), m_mainWindow.get());
    m_sizes = std::make_unique<SizeCalculator>();
    MainWindow &w = *m_mainWindow;
    connect(m_sizes.get(), &SizeCalculator::playlistReady, &w, &MainWindow::setTotalText);
    connect(m_sizes.get(), &SizeCalculator::selectionReady, &w, &MainWindow::setSelectionText);

    // The totals follow the displayed playlist; bursts of changes (a scan
    // adding hundreds of files) start one calculation.
    auto *totalsSoon = new QTimer(this);
    totalsSoon->setSingleShot(true);
    totalsSoon->setInterval(200);
    connect(totalsSoon, &QTimer::timeout, this, [this] {
        const Playlist *p = m_playlists->currentPlaylist();
        if (!p || p->isEmpty()) {
            m_sizes->cancel();
            m_mainWindow->setTotalText(QString());
            return;
        }
        QStringList paths, durations;
        for (int i = 0; i < p->entryCount(); ++i) {
            paths << p->field(i, Field::Path);
            durations << p->field(i, Field::Duration);
        }
        m_sizes->startPlaylist(paths, durations);
    });
    auto later = [totalsSoon] { totalsSoon->start(); };
    connect(m_playlists.get(), &PlaylistSet::currentChanged, this, later);
    connect(m_playlists.get(), &PlaylistSet::playlistsReset, this, later);
    connect(m_playlists.get(), &PlaylistSet::entriesInserted, this,
            [this, later](int playlist) { if (playlist == m_playlists->current()) later(); });
    connect(m_playlists.get(), &PlaylistSet::entriesRemoved, this,
            [this, later](int playlist) { if (playlist == m_playlists->current()) later(); });
    connect(&w, &MainWindow::selectionChangedByMouse, this, [this] {
        const Playlist *p = m_playlists->currentPlaylist();
        if (!p)
            return;
        QStringList paths;
        for (int row : m_mainWindow->selectedRows())
            paths << p->field(row, Field::Path);
        m_sizes->startSelection(paths);
    });

    w.bindCommand(Command::RescanTags, [this] { rescanSelectedTags(); });
    w.bindCommand(Command::RescanAllTags, [this] {
        m_mainWindow->selectAllRows();
        rescanSelectedTags();
    });
    w.bindCommand(Command::MissingTags, [this] {
        if (collectMissingTags(*m_playlists, m_playlists->current()) >= 0)
            m_playlists->selectPlaylist(m_playlists->count() - 1);
    });
}

void Application::rescanSelectedTags()
{
    const QList<int> rows = m_mainWindow->selectedRows();
    const int playlist = m_playlists->current();
    if (rows.isEmpty() || playlist < 0)
        return;
    std::unique_ptr<QProgressDialog> progress;
    // Long lists show how far the rescan got, and can be stopped.
    if (m_playlists->entryCount(playlist) > 500) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Rescanning tags"), QStringLiteral("Cancel"), 0,
                                                     int(rows.size()), m_mainWindow.get());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
    }
    TrackInfoReader reader(ExtensionLists::from(*m_options));
    rescanTags(*m_playlists, playlist, rows, reader, [&](int done) {
        if (!progress)
            return true;
        progress->setValue(done);
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    });
    m_mainWindow->clearSelection();
}

void Application::createSettingsWindow()
{
    // The settings window's creation brings up the audio side: the audio
    // engine and the plug-ins (the volume comes with the controls).
    connect(m_player.get(), &Player::message, m_mainWindow.get(),
            [this](const QString &text, const QString &caption) { messages::error(m_mainWindow.get(), text, caption); });
    if (m_options->flag(opt::Audio_UseBASS))
        m_player->setAudioEngineEnabled(true);
    m_plugins->load(reinterpret_cast<void *>(m_mainWindow->winId()));
    m_settingsWindow = std::make_unique<SettingsWindow>(*m_options, *m_player, *m_plugins, m_mainWindow.get());
    connect(m_settingsWindow.get(), &SettingsWindow::configureDspRequested, this, &Application::configureDsp);
    connect(m_settingsWindow.get(), &SettingsWindow::emulateWinampChanged, m_mainWindow.get(), [this](bool on) {
        m_mainWindow->setWindowTitle(on ? QStringLiteral("Winamp v1.x") : QStringLiteral("Tavlo Media Player"));
    });
}

void Application::configureDsp(int index)
{
    const std::shared_ptr<PluginEffect> effect = m_plugins->dsp(index);
    if (!effect)
        return;
    auto &window = m_dspEditors[index];
    if (!window)
        window = std::make_unique<PluginParameterWindow>(*effect, m_settingsWindow.get());
    window->setWindowFlag(Qt::Window);
    window->show();
    window->raise();
}

void Application::showEffectEditors()
{
    // Each stream that starts with the effects on shows their editors, as many
    // as the slots allow.
    constexpr int kEditorSlots = 100;
    const int count = std::min(kEditorSlots, int(m_plugins->effectNames().size()));
    if (int(m_effectEditors.size()) != count) {
        m_effectEditors.clear();
        for (int i = 0; i < count; ++i) {
            auto window = std::make_unique<PluginParameterWindow>(*m_plugins->effect(i), m_mainWindow.get());
            window->setWindowFlag(Qt::Window);
            window->setObjectName(QStringLiteral("VST%1").arg(i));
            m_effectEditors.push_back(std::move(window));
        }
    }
    for (auto &window : m_effectEditors)
        window->show();
}

void Application::closeEffectEditors()
{
    for (auto &window : m_effectEditors)
        window->hide();
}

void Application::bindVideo()
{
    m_player->setEqualizer(m_equalizer.get());
    m_player->setVideoTarget([this] {
        VideoPanel *panel = currentPanel();
        return VideoTarget{panel->surfaceId(), panel->width(), panel->height()};
    });
    connect(m_player.get(), &Player::started, this, [this] {
        if (Playercore *video = m_player->video()) {
            if (video->hasVideo() && m_options->flag(opt::Video_SwFull) && !m_mainWindow->isVideoMode())
                m_mainWindow->perform(Command::VideoMode);
            fitVideo();
        }
        m_fullscreen->setTitle(QFileInfo(m_player->playingFile()).fileName());
    });
    connect(m_player.get(), &Player::stopped, this, [this] {
        currentPanel()->reset();
        fillFiltersMenu();
    });
    connect(m_player.get(), &Player::started, this, &Application::fillFiltersMenu);
    m_seekPreview = std::make_unique<SeekBarPreview>(
        m_mainWindow->seekBar(), m_mainWindow.get(), *m_options, [this] {
            Playercore *video = m_player->video();
            if (!video || !video->hasVideo())
                return SeekBarPreview::Source{};
            return SeekBarPreview::Source{m_player->playingFile(), video->length() * 10'000};
        });
    connect(m_player.get(), &Player::renderFailed, this,
            [this] { m_errorWindow->report(m_options->flag(opt::Playback_FailedToP)); });
    connect(m_player.get(), &Player::failed, this,
            [this] { m_errorWindow->report(m_options->flag(opt::Playback_FailedToP)); });
    connect(m_errorWindow.get(), &ErrorWindow::nextRequested, this, [this] { m_mainWindow->perform(Command::Next); });
    connect(m_errorWindow.get(), &ErrorWindow::codecsRequested, this, [this] {
        messages::refusal(m_errorWindow.get(),
                          QStringLiteral("Most formats play once these packages are installed:\n"
                                         "gstreamer1.0-plugins-good gstreamer1.0-plugins-bad "
                                         "gstreamer1.0-plugins-ugly gstreamer1.0-libav"));
    });
}

VideoPanel *Application::currentPanel() const
{
    if (m_fullscreen->isVisible())
        return m_fullscreen->videoPanel();
    if (m_freeWindow->isVisible())
        return m_freeWindow->videoPanel();
    return m_mainWindow->videoPanel();
}

void Application::fitVideo(VideoPanel *panel)
{
    Playercore *video = m_player->video();
    if (!video)
        return;
    // The panel places its surface to fit the picture; the sink then fills the surface.
    if (!panel)
        panel = currentPanel();
    panel->fit(video->videoSize(), m_zoomMargin, m_zoomX, m_zoomY);
    video->fillWindow(panel->surface()->width(), panel->surface()->height());
}

void Application::moveVideoTo(VideoPanel *panel)
{
    Playercore *video = m_player->video();
    if (!video || !video->hasVideo())
        return;
    const bool running = video->state() == PlaybackEngine::State::Playing;
    if (running)
        video->pause();
    for (VideoPanel *p : {m_mainWindow->videoPanel(), m_fullscreen->videoPanel(), m_freeWindow->videoPanel()})
        if (p != panel)
            p->reset();
    video->attachWindowed(panel->surfaceId(), panel->width(), panel->height());
    fitVideo(panel);
    if (running)
        video->playOrResume();
}

void Application::enterFullscreen()
{
    m_fullscreen->setTopBarEnabled(m_options->flag(opt::Interface_fsBar));
    m_fullscreen->setHideCursor(m_options->flag(opt::System_mCursor));
    m_fullscreen->enter(m_mainWindow.get());
    moveVideoTo(m_fullscreen->videoPanel());
    if (m_options->flag(opt::Video_PowerDown))
        m_fullscreenInhibitor->inhibit(QStringLiteral("Playing video in fullscreen"));
}

void Application::leaveFullscreen()
{
    if (!m_fullscreen->isVisible())
        return;
    if (m_fullscreen->sidePanel()) {
        m_fullscreen->setSidePanel(nullptr);
        m_mainWindow->returnPlaylistArea();
    }
    m_fullscreen->hide();
    m_fullscreenInhibitor->uninhibit();
    moveVideoTo(currentPanel());
}

void Application::bindVideoWindows()
{
    m_fullscreenInhibitor = std::make_unique<ScreenSaverInhibitor>();
    m_fullscreenInhibitor->setKeepAliveInterval(1000);
    m_mainInhibitor = std::make_unique<ScreenSaverInhibitor>();
    if (m_options->flag(opt::System_A))
        m_mainInhibitor->inhibit(QStringLiteral("Screen saver disabled in the player's settings"));

    MainWindow &w = *m_mainWindow;
    w.bindCommand(Command::Fullscreen, [this] { enterFullscreen(); });
    connect(m_fullscreen.get(), &FullscreenWindow::exitRequested, this, &Application::leaveFullscreen);
    connect(w.videoPanel(), &VideoPanel::doubleClicked, this, &Application::enterFullscreen);
    connect(m_fullscreen.get(), &FullscreenWindow::menuAboutToShow, this, &Application::addAudioTracks);
    connect(m_fullscreen.get(), &FullscreenWindow::sidePanelRequested, this, [this] {
        if (m_fullscreen->sidePanel()) {
            m_fullscreen->setSidePanel(nullptr);
            m_mainWindow->returnPlaylistArea();
        } else {
            m_fullscreen->setSidePanel(m_mainWindow->lendPlaylistArea());
        }
        fitVideo();
    });
    connect(w.videoPanel(), &VideoPanel::contextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_mainWindow.get());
        for (Command c : {Command::Fullscreen, Command::Snapshot, Command::ImageAdjustment, Command::ShowSubtitles})
            menu.addAction(m_mainWindow->action(c));
        addAudioTracks(&menu);
        menu.exec(at);
    });
    for (VideoPanel *p : {w.videoPanel(), m_fullscreen->videoPanel(), m_freeWindow->videoPanel()})
        connect(p, &VideoPanel::resized, this, [this, p] {
            if (p == currentPanel())
                fitVideo();
        });

    w.bindCommand(Command::LayoutVDual, [this] {
        // The main window keeps its pane on the side it was, without the video.
        const int layout = m_mainWindow->layoutNumber();
        m_mainWindow->applyLayout(layout == 2 || layout == 3 ? 2 : 1, false);
        m_freeWindow->show();
        m_freeWindow->raise();
        moveVideoTo(m_freeWindow->videoPanel());
        m_mainWindow->action(Command::Fullscreen)->setEnabled(false);
        m_mainWindow->action(Command::VideoMode)->setEnabled(false);
    });
    connect(m_freeWindow.get(), &FreeVideoWindow::closed, this, [this] {
        m_mainWindow->applyLayout(m_mainWindow->layoutNumber());
        m_mainWindow->action(Command::Fullscreen)->setEnabled(true);
        m_mainWindow->action(Command::VideoMode)->setEnabled(true);
        moveVideoTo(m_mainWindow->videoPanel());
    });

    const struct {
        Command command;
        ZoomCommand zoom;
    } zooms[] = {{Command::FrameNormal, ZoomCommand::NormalSize},  {Command::FrameIncrease, ZoomCommand::IncreaseSize},
                 {Command::FrameDecrease, ZoomCommand::DecreaseSize}, {Command::FrameRight, ZoomCommand::MoveRight},
                 {Command::FrameLeft, ZoomCommand::MoveLeft},      {Command::FrameUp, ZoomCommand::MoveUp},
                 {Command::FrameDown, ZoomCommand::MoveDown},      {Command::FrameCenter, ZoomCommand::Center}};
    for (const auto &z : zooms)
        w.bindCommand(z.command, [this, zoom = z.zoom] {
            ZoomPan state{m_zoomMargin, m_zoomX, m_zoomY};
            state.apply(zoom);
            m_zoomMargin = state.margin;
            m_zoomX = state.offsetX;
            m_zoomY = state.offsetY;
            fitVideo();
        });
}

void Application::loadSubtitles(const QString &path)
{
    auto track = path.isEmpty() ? std::nullopt : SubtitleTrack::load(path);
    if (track)
        m_subtitles = std::make_unique<SubtitleTrack>(std::move(*track));
    else
        m_subtitles.reset();
    m_subtitleWindow->clear();
}

void Application::fillFiltersMenu()
{
    QMenu *menu = m_mainWindow->filtersMenu();
    menu->clear();
    Playercore *video = m_player->video();
    const QStringList names = video ? video->filterNames() : QStringList();
    if (names.isEmpty()) {
        menu->addAction(QStringLiteral("(nothing is playing)"))->setEnabled(false);
        return;
    }
    for (const QString &name : names)
        menu->addAction(name, this, [this, name] {
            if (Playercore *engine = m_player->video()) {
                auto *window = new ElementPropertiesWindow(*engine, name, m_mainWindow.get());
                window->setAttribute(Qt::WA_DeleteOnClose);
                // The engine goes with the item; so does its property window.
                connect(m_player.get(), &Player::stopped, window, &QWidget::close);
                connect(m_player.get(), &Player::started, window, &QWidget::close);
                window->show();
            }
        });
}

void Application::addAudioTracks(QMenu *menu)
{
    Playercore *video = m_player->video();
    const auto tracks = video ? video->audioTracks() : QList<Playercore::AudioTrack>();
    if (tracks.size() < 2)
        return; // nothing to choose between
    menu->addSeparator();
    for (const Playercore::AudioTrack &track : tracks) {
        // Numbered, since tracks often carry the same name.
        QAction *item = menu->addAction(QStringLiteral("%1. %2").arg(track.index + 1).arg(
            track.name.isEmpty() ? QStringLiteral("Audio") : track.name));
        item->setCheckable(true);
        item->setChecked(track.current);
        connect(item, &QAction::triggered, this, [this, index = track.index] {
            if (Playercore *engine = m_player->video())
                engine->selectAudioTrack(index);
        });
    }
}

void Application::takeSnapshot()
{
    Playercore *video = m_player->video();
    if (!video || !video->hasVideo())
        return;
    const QImage image = snapshot::imageFromFrame(video->grabCurrentImage());
    if (image.isNull())
        return;
    const int playlist = m_playlists->current();
    snapshot::NameParts parts;
    parts.now = QDateTime::currentDateTime();
    parts.position = video->position() * 10'000;
    if (playlist >= 0 && m_playlists->at(playlist).playingIndex >= 0) {
        parts.playingIndex = m_playlists->at(playlist).playingIndex;
        parts.fileName = m_playlists->field(playlist, parts.playingIndex, Field::FileName);
    }
    const snapshot::Settings settings{m_options->text(opt::Video_Folder), m_options->integer(opt::Video_Format),
                                      m_options->integer(opt::Video_Type), false};
    snapshot::Result result = snapshot::save(image, settings, parts);
    if (result.status == snapshot::Result::Status::AskUser) {
        QString filter;
        const QString path = QFileDialog::getSaveFileName(m_mainWindow.get(), QStringLiteral("Snapshot"), result.path,
                                                          snapshot::askUserFilter(), &filter);
        if (path.isEmpty())
            return;
        const auto type = filter.contains(QLatin1String("png"), Qt::CaseInsensitive) ? snapshot::FileType::Png
                                                                                       : snapshot::FileType::Jpg;
        result = snapshot::saveAs(image, path, type);
    }
    if (result.status == snapshot::Result::Status::Failed)
        messages::error(m_mainWindow.get(), result.error);
}

void Application::bindSubtitles()
{
    m_subtitleWindow = std::make_unique<SubtitleWindow>(m_mainWindow.get());
    // Each tick of the clock shows the text at the video's position.
    connect(m_clock.get(), &PlaybackClock::ticked, this, [this] {
        Playercore *video = m_player->video();
        const bool show = video && m_subtitles && m_mainWindow->action(Command::ShowSubtitles)->isChecked();
        if (!show) {
            m_subtitleWindow->hide();
            return;
        }
        if (!m_subtitleWindow->isVisible())
            m_subtitleWindow->show();
        m_subtitleWindow->showAt(*m_subtitles, video->position(), m_settingsWindow->subtitleOffset());
    });
    m_settingsWindow->setSubtitleLook(m_subtitleWindow->textFont(), m_subtitleWindow->textColor());
    connect(m_settingsWindow.get(), &SettingsWindow::subtitleFontChosen, m_subtitleWindow.get(),
            &SubtitleWindow::setTextFont);
    connect(m_settingsWindow.get(), &SettingsWindow::subtitleColorChosen, m_subtitleWindow.get(),
            &SubtitleWindow::setTextColor);
    // A paused video shows the moved text at once.
    connect(m_settingsWindow.get(), &SettingsWindow::subtitleOffsetChanged, this, [this](int seconds) {
        if (m_subtitles && m_subtitleWindow->isVisible() && m_player->video())
            m_subtitleWindow->showAt(*m_subtitles, m_player->video()->position(), seconds);
    });
    connect(m_player.get(), &Player::started, this, [this] {
        if (m_player->video() && m_player->video()->hasVideo())
            loadSubtitles(findSubtitleFile(m_player->playingFile()));
    });
    connect(m_player.get(), &Player::stopped, this, [this] {
        m_subtitleWindow->hide();
        m_subtitles.reset();
    });
    MainWindow &w = *m_mainWindow;
    w.bindCommand(Command::ShowSubtitles, [] {}); // the clock's tick reads the check
    w.bindCommand(Command::Snapshot, [this] { takeSnapshot(); });

    m_imageAdjustment = std::make_unique<ImageAdjustmentWindow>(m_mainWindow.get());
    w.bindCommand(Command::ImageAdjustment, [this] {
        m_imageAdjustment->show();
        m_imageAdjustment->raise();
    });
    connect(m_imageAdjustment.get(), &ImageAdjustmentWindow::changed, this,
            [this](int brightness, int contrast, int hue, int saturation) {
                if (Playercore *video = m_player->video())
                    video->setImageAdjustment(brightness, contrast, hue, saturation);
            });
    // Every new video starts with the picture as it is.
    connect(m_player.get(), &Player::started, m_imageAdjustment.get(), [this] {
        if (m_player->video())
            m_imageAdjustment->reset();
    });
    w.bindCommand(Command::LoadSubtitles, [this] {
        const QString path = QFileDialog::getOpenFileName(m_mainWindow.get(), QStringLiteral("Load Subtitles"), {},
                                                          QStringLiteral("Subtitles (*.srt *.txt)"));
        if (!path.isEmpty())
            loadSubtitles(path);
    });
}

bool Application::playRow(int row)
{
    return playEntry(m_playlists->current(), row);
}

void Application::bindTransport()
{
    MainWindow &w = *m_mainWindow;
    m_queue = std::make_unique<PlayQueue>();
    Sequencer::Hooks hooks;
    hooks.takeQueued = [this]() -> std::optional<QString> {
        if (auto item = m_queue->takeNext())
            return item->path;
        return std::nullopt;
    };
    hooks.playPath = [this](const QString &path) {
        m_clock->clearInterruption(); // a queued file takes over for good
        return m_player->playFile(path);
    };
    hooks.playEntry = [this](int playlist, int entry) { return playEntry(playlist, entry); };
    hooks.selectedRow = [this] {
        const QList<int> rows = m_mainWindow->selectedRows();
        return rows.isEmpty() ? -1 : rows.first();
    };
    hooks.selectRow = [this](int row) { m_mainWindow->selectRow(row); };
    hooks.random = [](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; };
    m_sequencer = std::make_unique<Sequencer>(*m_playlists, *m_options, hooks);
    connect(m_sequencer.get(), &Sequencer::finished, this, [this] { m_player->stop(); });

    PlaybackClock::Hooks clockHooks;
    clockHooks.nextTrack = [this] { return m_sequencer->next(false); };
    clockHooks.stopPlayback = [this] { m_player->stop(); };
    clockHooks.historyFile = [] { return paths::dataFolder() + QStringLiteral("/playbackhistory.txt"); };
    m_sleepTimer = std::make_unique<SleepTimer>(*m_playlists);
    m_sleepTimer->setVideoPlaying([this] { return m_player->video() != nullptr; });
    clockHooks.timerWaitsForPlaylistEnd = [this] { return m_sleepTimer->waitsForPlaylistEnd(); };
    clockHooks.timerStopsAfterItem = [this] { return m_sleepTimer->stopsAfterItem(); };
    clockHooks.clearTimerStopRequest = [this] { m_sleepTimer->clearStopRequest(); };
    clockHooks.playlistFinished = [this] { m_sleepTimer->playlistFinished(); };
    clockHooks.trackAdvanced = [this] { m_sleepTimer->trackEnded(true); };
    clockHooks.replayPlayingEntry = [this] {
        const int p = m_playlists->playingPlaylist();
        return p >= 0 && playEntry(p, m_playlists->at(p).playingIndex);
    };
    m_clock = std::make_unique<PlaybackClock>(*m_player, *m_playlists, *m_options, clockHooks);

    auto syncMode = [this] { m_sequencer->setMode(m_mainWindow->playMode()); };
    for (Command c : {Command::RepeatTrack, Command::RepeatAll, Command::ShuffleTracks, Command::ShufflePlaylists})
        w.bindCommand(c, syncMode);
    connect(&w, &MainWindow::playModeChanged, this, syncMode);
    syncMode();

    w.bindCommand(Command::Play, [this] { m_sequencer->play(); });
    w.bindCommand(Command::Next, [this] {
        m_clock->stop();
        m_mainWindow->resetClock();
        m_sequencer->next(true);
    });
    w.bindCommand(Command::Previous, [this] {
        m_clock->stop();
        m_mainWindow->resetClock();
        m_sequencer->previous();
    });
    w.bindCommand(Command::Stop, [this] { m_player->stop(); });
    w.bindCommand(Command::Pause, [this] {
        if (m_player->isActive())
            m_player->pause();
        else
            m_sequencer->play(); // the pause button plays when nothing plays
        m_mainWindow->action(Command::Pause)->setChecked(m_player->isPaused());
    });
    w.bindCommand(Command::TimeElapsed, [this] { m_clock->setShowsRemaining(false); });
    w.bindCommand(Command::TimeRemaining, [this] { m_clock->setShowsRemaining(true); });
    connect(&w, &MainWindow::timeLabelClicked, this, [this] {
        m_mainWindow->perform(m_clock->showsRemaining() ? Command::TimeElapsed : Command::TimeRemaining);
    });
    w.bindCommand(Command::Equalizer, [this] {
        m_equalizerWindow->show();
        m_equalizerWindow->raise();
    });
    w.bindCommand(Command::Settings, [this] {
        m_settingsWindow->show();
        m_settingsWindow->raise();
    });
    // A double click selects the row; Play then plays the selection.
    connect(&w, &MainWindow::entryActivated, this, [this] { m_sequencer->play(); });

    connect(m_clock.get(), &PlaybackClock::ticked, this, [this](const PlaybackClock::Reading &r) {
        m_mainWindow->showClock(r.text, PlaybackClock::timeText(r.length), r.fraction);
    });
    connect(m_clock.get(), &PlaybackClock::itemEnded, &w, &MainWindow::resetClock);
    connect(&w, &MainWindow::seekDragging, this, [this](bool on) { m_clock->setDragging(on); });
    // While dragged, the label tells where the thumb would land.
    connect(&w, &MainWindow::seekDragged, this, [this](double fraction) {
        m_mainWindow->showTime(PlaybackClock::timeText(qint64(double(m_clock->read().length) * fraction)));
    });
    connect(&w, &MainWindow::seekRequested, this, [this](double fraction) { m_transport->seekToFraction(fraction); });

    connect(m_player.get(), &Player::started, this, [this] {
        m_positionRemembered = false; // a save before a refused power action is out of date
        if (m_plugins->effectsEnabled())
            showEffectEditors();
        if (m_player->length() != 0)
            m_clock->start();
    });
    connect(m_player.get(), &Player::stopped, this, [this] {
        if (const int current = m_playlists->current(); current >= 0)
            m_playlists->setPlayingIndex(current, -1);
        m_clock->stop();
        m_clock->clearInterruption();
        m_mainWindow->resetClock();
        m_mainWindow->setSeekEnabled(false);
        closeEffectEditors();
        m_mainWindow->action(Command::Pause)->setChecked(false);
        m_mainWindow->listModel()->setPaused(false);
    });
    connect(m_player.get(), &Player::pausedChanged, &w, [this](bool paused) {
        paused ? m_clock->stop() : m_clock->start();
        m_mainWindow->action(Command::Pause)->setChecked(paused);
        m_mainWindow->listModel()->setPaused(paused);
    });
}

bool Application::playEntry(int playlist, int entry)
{
    if (playlist < 0 || playlist >= m_playlists->count() || entry < 0 || entry >= m_playlists->entryCount(playlist))
        return false;
    const Playlist &p = m_playlists->at(playlist);
    const Player::CueEntry cue{p.field(entry, Field::Track), p.field(entry, Field::Duration)};
    // Marked first: what the start announces is this entry.
    m_playlists->setPlaying(playlist, entry);
    m_clock->clearInterruption();
    return m_player->playFile(p.field(entry, Field::Path), &cue);
}

bool Application::shutdown()
{
    leaveFullscreen();
    // A second save (after a power action's) keeps what the first remembered.
    if (m_player->isActive() || !m_positionRemembered)
        rememberPosition();
    m_positionRemembered = true;
    m_player->stop();
    if (m_equalizerWindow->isVisible())
        m_equalizerWindow->hide(); // hiding stores the bands
    m_plugins->unload();
    QString error;
    bool ok = m_store->save(*m_playlists, m_options->flag(opt::Playlist_Autosave), &error);
    m_mainWindow->writeState();
    QString optionsError;
    if (!m_options->save(&optionsError)) {
        ok = false;
        error = error.isEmpty() ? optionsError : error + u'\n' + optionsError;
    }
    if (!ok) {
        // A logout cannot wait for a click; the message still reaches the log.
        if (m_signals->received())
            std::fprintf(stderr, "tavlo: %s\n", qPrintable(error));
        else
            messages::error(nullptr, error);
    }
    return ok;
}

} // namespace tavlo
