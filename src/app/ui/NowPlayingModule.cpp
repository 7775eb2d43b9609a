/*
 * Announces each newly started item on the status line scroller, the info bar, the compact window
 * and the tray icon, and routes their controls back into commands and services. The constructor
 * makes the four views, links the settings window's info-bar look and preview to the info bar, and
 * on each Player::started builds one announcement from the playing track, the options and the
 * fullscreen state. bindTray and bindCompact then connect tray and compact-window requests to the
 * command dispatcher, the transport, the playlist set and the main window. Both bindings use the
 * tray and compact window, so they run only after those are made.
 */
#include "NowPlayingModule.h"

#include "MainWindow.h"
#include "app/CommandDispatcher.h"
#include "app/NowPlaying.h"
#include "app/PlaybackClock.h"
#include "app/Sequencer.h"
#include "app/Services.h"
#include "app/Transport.h"
#include "app/ui/CompactWindow.h"
#include "app/ui/InfoBarWindow.h"
#include "settings/ui/SettingsWindow.h"
#include "app/ui/NowPlayingViews.h"
#include "app/ui/TrayIcon.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QLabel>

#include <utility>

namespace tavlo {

NowPlayingModule::NowPlayingModule(Services &services, MainWindow &window, SettingsWindow &settings,
                                   std::function<bool()> fullscreenShown)
    : FeatureModule(services, window), m_fullscreenShown(std::move(fullscreenShown))
{
    Options &options = services.options();
    PlaylistSet &playlists = services.playlists();
    m_statusScroller = std::make_unique<StatusLineScroller>();
    // Plain text format keeps the label from rendering markup characters in titles as rich text.
    window.statusLine()->setTextFormat(Qt::PlainText);
    connect(m_statusScroller.get(), &StatusLineScroller::textChanged, window.statusLine(), &QLabel::setText);
    // The scroller measures candidate texts with the label's own font and width, through
    // fitsLabel.
    m_statusScroller->setFits(fitsLabel(window.statusLine()));
    m_statusScroller->setEnabled(options.flag(opt::InfoBar_Scroll));
    m_infoBar = std::make_unique<InfoBarWindow>(options);
    connect(&settings, &SettingsWindow::infoBarLookChanged, m_infoBar.get(), [this](const InfoBarLook &look) {
        m_infoBar->setColours(look.background, look.text);
        m_infoBar->setTextFont(look.font);
    });
    // The preview shows the playing item as the format has it, or the format itself.
    connect(&settings, &SettingsWindow::infoBarPreviewRequested, m_infoBar.get(), [this] {
        const QString format = this->services().options().text(opt::InfoBar_Format);
        const std::optional<NowPlayingTrack> track = this->services().playingTrack();
        m_infoBar->showText(track ? expandFormat(format, *track) : format);
    });
    // The compact window's buttons use the main window's own QAction objects, so they trigger the
    // same handlers and show the same enabled state.
    m_compact = std::make_unique<CompactWindow>(
        CompactWindow::Actions{window.action(Command::Previous), window.action(Command::Pause), window.action(Command::Stop),
                               window.action(Command::Next), window.action(Command::Exit)});
    m_tray = std::make_unique<TrayIcon>(options, window.action(Command::Mute));
    m_tray->setCompactWindow(m_compact.get());
    m_tray->setPlaylists(&playlists);
    // The tray asks for the playing track when it needs it; `services` is captured by reference
    // and must outlive the tray.
    m_tray->setTrackSource([&services] { return services.playingTrack(); });

    // Each new item is announced wherever the options say.
    connect(&services.player(), &Player::started, this, [this] {
        // A folder-pane file is no entry: the interrupted one's text would be wrong.
        if (this->services().clock().isInterrupted())
            return;
        const std::optional<NowPlayingTrack> track = this->services().playingTrack();
        if (!track)
            return;
        NowPlayingViews views;
        views.statusLine = m_statusScroller.get();
        views.infoBar = m_infoBar.get();
        views.compact = m_compact.get();
        views.tray = m_tray.get();
        // The fullscreen state is read when the item starts, so the announcement can differ
        // depending on whether a fullscreen video is shown at that moment.
        views.present(announce(*track, NowPlayingSettings::read(this->services().options()), m_fullscreenShown()));
    });
    // When the sequencer finishes, the status line is left without a stale title.
    connect(&services.sequencer(), &Sequencer::finished, m_statusScroller.get(),
            [this] { m_statusScroller->setNowPlaying(QString()); });
    // bindCompact connects compact-window signals to the tray, so both objects must already exist
    // here.
    bindTray();
    bindCompact();
    // Otherwise the icon is shown only when something asks for it, such as the compact window's
    // trayRequested.
    if (options.flag(opt::Tray_AlwaysShow))
        m_tray->setVisible(true);
}

NowPlayingModule::~NowPlayingModule() = default;

void NowPlayingModule::bindTray()
{
    CommandDispatcher &d = commands();
    // Tray requests go through the dispatcher, so they act exactly as the same commands from menus
    // and keys.
    connect(m_tray.get(), &TrayIcon::playPauseRequested, this, [&d] { d.perform(Command::Pause); });
    connect(m_tray.get(), &TrayIcon::nextRequested, this, [&d] { d.perform(Command::Next); });
    connect(m_tray.get(), &TrayIcon::smallPanelRequested, this, [&d] { d.perform(Command::SmallPanel); });
    connect(m_tray.get(), &TrayIcon::playlistChosen, &services().playlists(), &PlaylistSet::selectPlaylist);
    m_tray->setMainWindow(&window());
    connect(&window(), &MainWindow::minimizedChanged, m_tray.get(), &TrayIcon::mainWindowMinimized);
    // The compact window is hidden first, then the main window is restored, raised and activated
    // so it comes to the front.
    connect(m_tray.get(), &TrayIcon::restoreRequested, this, [this] {
        m_compact->hide();
        window().showNormal();
        window().raise();
        window().activateWindow();
    });
}

void NowPlayingModule::bindCompact()
{
    MainWindow &w = window();
    // "Small Panel": the compact window in place of the main one.
    handle(Command::SmallPanel, [this] {
        window().hide();
        m_compact->show();
    });
    connect(m_compact.get(), &CompactWindow::shownChanged, m_tray.get(), &TrayIcon::setSmallPanelChecked);
    connect(m_compact.get(), &CompactWindow::mainWindowRequested, this, [this] {
        // Hidden to the tray, the window is still minimized: it comes back normal.
        if (window().isMinimized())
            window().showNormal();
        else
            window().show();
        m_tray->hideUnlessAlwaysShown();
    });
    connect(m_compact.get(), &CompactWindow::trayRequested, this, [this] { m_tray->setVisible(true); });
    // The compact window's time-mode toggle goes through the main window's timeLabelClicked, so
    // both displays switch by one path.
    connect(m_compact.get(), &CompactWindow::timeModeToggled, &w, [&w] { emit w.timeLabelClicked(); });
    Transport &transport = services().transport();
    // The click's x over the bar's width gives the fraction: x = 50 on a width of 200 seeks to
    // 0.25; a zero or negative width seeks to 0 instead of dividing by zero.
    connect(m_compact.get(), &CompactWindow::seekClicked, this,
            [&transport](int x, int width) { transport.seekToFraction(width > 0 ? double(x) / width : 0.0); });
    // Each tick updates the compact window's time and position whether it is shown or not.
    connect(&services().clock(), &PlaybackClock::ticked, m_compact.get(), [this](const PlaybackClock::Reading &r) {
        m_compact->setTimeText(r.text);
        m_compact->setPosition(r.position, r.length);
    });
}

} // namespace tavlo
