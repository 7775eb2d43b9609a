/*
 * Picks which of three video panels shows the picture (the fullscreen window, the free video
 * window or the main window), moves the player's output between them, and fits the picture with
 * the zoom and pan kept in m_zoom. Player started and stopped signals apply the video options,
 * refill the Filters menu, pick up a subtitle file found beside the video and reset image
 * adjustment. Clock ticks drive the subtitle window. The constructor's order matters: the
 * fullscreen and free windows must exist before bindPlayer and bindWindows use them, and
 * bindWindows creates the screen-saver inhibitors that enterFullscreen and leaveFullscreen use.
 */
#include "VideoModule.h"

#include "MainWindow.h"
#include "app/CommandDispatcher.h"
#include "app/MenuLayout.h"
#include "app/ui/MenuSet.h"
#include "app/PlaybackClock.h"
#include "app/Services.h"
#include "playback/DiscNavigation.h"
#include "playback/Player.h"
#include "platform/ui/MessageBoxes.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"
#include "video/FullscreenPreferences.h"
#include "video/Playercore.h"
#include "video/Subtitles.h"
#include "video/VideoGeometry.h"
#include "video/ui/ElementPropertiesWindow.h"
#include "video/ui/ErrorWindow.h"
#include "video/ui/FullscreenWindow.h"
#include "video/ui/ImageAdjustmentWindow.h"
#include "video/ui/ScreenSaverInhibitor.h"
#include "video/ui/SeekBarPreview.h"
#include "video/ui/SeekSlider.h"
#include "video/ui/SubtitleWindow.h"
#include "video/ui/VideoPanel.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QScreen>

namespace tavlo {

VideoModule::VideoModule(Services &services, MainWindow &window, SettingsWindow &settings)
    : FeatureModule(services, window)
{
    const MainWindow &w = window;
    m_fullscreenPreferences = std::make_unique<FullscreenPreferences>();
    // The fullscreen controls get the main window's own action objects, so they run the same
    // commands and share their enabled and checked state.
    m_fullscreen = std::make_unique<FullscreenWindow>(FullscreenWindow::Actions{
        w.action(Command::Previous), w.action(Command::Next), w.action(Command::Stop), w.action(Command::Pause),
        w.action(Command::VolumeDown), w.action(Command::VolumeUp), w.action(Command::Mute),
        w.action(Command::ImageAdjustment)});
    // The current preferences are applied once; the connections below carry later changes.
    m_fullscreen->setKeepOnTop(m_fullscreenPreferences->keepOnTop());
    m_fullscreen->setAutoHide(m_fullscreenPreferences->autoHide());
    connect(m_fullscreenPreferences.get(), &FullscreenPreferences::keepOnTopChanged, m_fullscreen.get(),
            &FullscreenWindow::setKeepOnTop);
    connect(m_fullscreenPreferences.get(), &FullscreenPreferences::autoHideChanged, m_fullscreen.get(),
            &FullscreenWindow::setAutoHide);
    m_freeWindow = std::make_unique<FreeVideoWindow>();
    m_errorWindow = std::make_unique<ErrorWindow>(&window);
    bindPlayer();
    bindWindows();
    bindSubtitles(settings);
    // These run-only settings write into the preferences, whose change signals then reach the
    // fullscreen window.
    settings.binder().setApply(runonly::KeepOnTopInFullscreen,
                               [this](const QVariant &on) { m_fullscreenPreferences->setKeepOnTop(on.toBool()); });
    settings.binder().setApply(runonly::AutoHideControls,
                               [this](const QVariant &on) { m_fullscreenPreferences->setAutoHide(on.toBool()); });
    settings.binder().setApply(runonly::ExitFullscreenAfterStop,
                               [this](const QVariant &on) { m_fullscreenPreferences->setExitAfterStop(on.toBool()); });
}

VideoModule::~VideoModule()
{
    // The video target callback captures this and reads the panels, so it is cleared before the
    // module goes.
    player().setVideoTarget({});
}

bool VideoModule::isFullscreen() const
{
    return m_fullscreen->isVisible();
}

void VideoModule::bindPlayer()
{
    // The player asks for the target when it needs one, and gets whichever panel currently shows
    // video, with that panel's surface id and size.
    player().setVideoTarget([this] {
        VideoPanel *panel = currentPanel();
        return VideoTarget{panel->surfaceId(), panel->width(), panel->height()};
    });
    // Video mode is switched before fitting and fullscreen comes after it; without a Playercore
    // only the fullscreen title is set.
    connect(&player(), &Player::started, this, [this] {
        if (Playercore *video = player().video()) {
            if (video->hasVideo() && options().flag(opt::Video_SwFull) && !window().isVideoMode())
                window().setVideoMode(true);
            fitVideo();
            if (video->hasVideo() && options().flag(opt::Playback_A) && !isFullscreen())
                enterFullscreen();
            // Centres the frame's current size on the window's screen.
            if (video->hasVideo() && options().flag(opt::Playback_B))
                window().move(centredOnScreen(window().frameGeometry().size(), window().screen()->geometry()));
        }
        // The title is the file name without its folder.
        m_fullscreen->setTitle(QFileInfo(player().playingFile()).fileName());
    });
    connect(&player(), &Player::stopped, this, [this] {
        // By Stop or at the end of the list alike; leaving shows the main window's panel.
        if (m_fullscreenPreferences->exitAfterStop() && isFullscreen())
            leaveFullscreen();
        // Runs after any leaving of fullscreen, so it resets the panel that now shows.
        currentPanel()->reset();
        fillFiltersMenu();
    });
    // A second started connection; for the same signal it runs after the one above.
    connect(&player(), &Player::started, this, &VideoModule::fillFiltersMenu);
    m_seekPreview = std::make_unique<SeekBarPreview>(
        window().seekBar(), &window(), options(), [this] {
            Playercore *video = player().video();
            // Without a picture the preview gets an empty source.
            if (!video || !video->hasVideo())
                return SeekBarPreview::Source{};
            return SeekBarPreview::Source{player().playingFile(), video->length() * 10'000};
        });
    // A failed start and a failed render are both reported the same way, with the same option.
    connect(&player(), &Player::failed, this,
            [this] { m_errorWindow->report(options().flag(opt::Playback_FailedToP)); });
    connect(&player(), &Player::renderFailed, this,
            [this] { m_errorWindow->report(options().flag(opt::Playback_FailedToP)); });
    connect(m_errorWindow.get(), &ErrorWindow::nextRequested, this, [this] { window().perform(Command::Next); });
    connect(m_errorWindow.get(), &ErrorWindow::codecsRequested, this, [this] {
        messages::refusal(m_errorWindow.get(),
                          QStringLiteral("Most formats play once these packages are installed:\n"
                                         "gstreamer1.0-plugins-good gstreamer1.0-plugins-bad "
                                         "gstreamer1.0-plugins-ugly gstreamer1.0-libav"));
    });
}

// Fullscreen takes precedence over the free window, and the free window over the main window.
VideoPanel *VideoModule::currentPanel() const
{
    if (m_fullscreen->isVisible())
        return m_fullscreen->videoPanel();
    if (m_freeWindow->isVisible())
        return m_freeWindow->videoPanel();
    return window().videoPanel();
}

void VideoModule::fitVideo(VideoPanel *panel)
{
    fitVideo(panel, m_zoom);
}

void VideoModule::fitVideo(VideoPanel *panel, const ZoomPan &zoom)
{
    Playercore *video = player().video();
    if (!video)
        return;
    // The panel places its surface to fit the picture; the sink then fills the surface.
    if (!panel)
        panel = currentPanel();
    // The margin and offsets come from the given zoom, so callers can fit with values other than
    // m_zoom.
    panel->fit(video->videoSize(), zoom.margin, zoom.offsetX, zoom.offsetY);
    video->fillWindow(panel->surface()->width(), panel->surface()->height());
}

void VideoModule::moveVideoTo(VideoPanel *panel, const ZoomPan &zoom)
{
    Playercore *video = player().video();
    if (!video || !video->hasVideo())
        return;
    // A playing video is paused while it is reattached and resumed afterwards; a paused one stays
    // paused.
    const bool running = video->state() == PlaybackEngine::State::Playing;
    if (running)
        video->pause();
    // Every other panel is reset, so only the target shows the picture.
    for (VideoPanel *p : {window().videoPanel(), m_fullscreen->videoPanel(), m_freeWindow->videoPanel()})
        if (p != panel)
            p->reset();
    video->attachWindowed(panel->surfaceId(), panel->width(), panel->height());
    fitVideo(panel, zoom);
    if (running)
        video->playOrResume();
}

void VideoModule::enterFullscreen()
{
    m_fullscreen->setTopBarEnabled(options().flag(opt::Interface_fsBar));
    m_fullscreen->setHideCursor(options().flag(opt::System_mCursor));
    m_fullscreen->enter(&window());
    // The picture comes in centred, at the zoom; the offsets return with the
    // next resize or frame command.
    moveVideoTo(m_fullscreen->videoPanel(), {m_zoom.margin, 0, 0});
    // The fullscreen inhibitor is held only when the option asks for it; leaveFullscreen releases
    // it.
    if (options().flag(opt::Video_PowerDown))
        m_fullscreenInhibitor->inhibit(QStringLiteral("Playing video in fullscreen"));
}

void VideoModule::leaveFullscreen()
{
    // Does nothing when fullscreen is not showing, so a repeated exit request is harmless.
    if (!m_fullscreen->isVisible())
        return;
    // A playlist area lent to the side panel goes back to the main window before the fullscreen
    // window hides.
    if (m_fullscreen->sidePanel()) {
        m_fullscreen->setSidePanel(nullptr);
        window().returnPlaylistArea();
    }
    m_fullscreen->hide();
    m_fullscreenInhibitor->uninhibit();
    // With fullscreen hidden, currentPanel is the free window's panel or the main window's.
    moveVideoTo(currentPanel(), m_zoom);
}

void VideoModule::bindWindows()
{
    m_fullscreenInhibitor = std::make_unique<ScreenSaverInhibitor>();
    m_fullscreenInhibitor->setKeepAliveInterval(1000);
    m_mainInhibitor = std::make_unique<ScreenSaverInhibitor>();
    // The option is read only here, so the main inhibitor stays as it was set at construction for
    // the module's lifetime.
    if (options().flag(opt::System_A))
        m_mainInhibitor->inhibit(QStringLiteral("Screen saver disabled in the player's settings"));

    MainWindow &w = window();
    // The main window's panel shows the logo while no picture plays, and
    // moves the window when dragged.
    const QPixmap logo(options().text(opt::Interface_Logo));
    // Falls back to the built-in logo when the configured picture cannot be loaded.
    w.videoPanel()->setCoverPicture(logo.isNull() ? QPixmap(QStringLiteral(":/tavlo/logo.png")) : logo);
    w.videoPanel()->setDragsWindow(true);
    handle(Command::Fullscreen, [this] { enterFullscreen(); });
    connect(m_fullscreen.get(), &FullscreenWindow::exitRequested, this, &VideoModule::leaveFullscreen);
    connect(w.videoPanel(), &VideoPanel::doubleClicked, this, &VideoModule::enterFullscreen);
    // A DVD's buttons follow the pointer on whichever panel shows the picture.
    for (VideoPanel *panel : {w.videoPanel(), m_fullscreen->videoPanel(), m_freeWindow->videoPanel()}) {
        connect(panel, &VideoPanel::pointerMoved, this, [this](QPointF where) {
            if (DiscNavigation *disc = player().disc())
                disc->pointAt(where);
        });
        connect(panel, &VideoPanel::pointerClicked, this, [this](QPointF where) {
            if (DiscNavigation *disc = player().disc())
                disc->clickAt(where);
        });
    }
    connect(m_fullscreen.get(), &FullscreenWindow::menuAboutToShow, this, &VideoModule::addAudioTracks);
    // Toggles the lent playlist area, then refits because the picture's area has changed.
    connect(m_fullscreen.get(), &FullscreenWindow::sidePanelRequested, this, [this] {
        if (m_fullscreen->sidePanel()) {
            m_fullscreen->setSidePanel(nullptr);
            window().returnPlaylistArea();
        } else {
            m_fullscreen->setSidePanel(window().lendPlaylistArea());
        }
        fitVideo();
    });
    connect(w.videoPanel(), &VideoPanel::contextMenuRequested, this, [this](const QPoint &at) {
        // The described items, then this item's audio tracks.
        QMenu menu(&window());
        // The menu is built fresh each time and lives only while exec runs, so added audio items
        // never pile up in the Video menu.
        menu.addActions(window().menus().menu(menu_id::Video)->actions());
        addAudioTracks(&menu);
        menu.exec(at);
    });
    for (VideoPanel *p : {w.videoPanel(), m_fullscreen->videoPanel(), m_freeWindow->videoPanel()})
        connect(p, &VideoPanel::resized, this, [this, p] {
            // Only the panel now showing the picture refits; resizes of hidden panels are ignored.
            if (p == currentPanel())
                fitVideo();
        });

    handle(Command::LayoutVDual, [this] {
        // The main window keeps its pane on the side it was, without the video.
        const int layout = window().layoutNumber();
        // Layouts 2 and 3 become 2 and any other becomes 1; for example 3 gives 2 and 5 gives 1.
        window().applyLayout(layout == 2 || layout == 3 ? 2 : 1, false);
        m_freeWindow->show();
        m_freeWindow->raise();
        moveVideoTo(m_freeWindow->videoPanel(), m_zoom);
        // Fullscreen and video mode stay disabled while the free window shows; its closing enables
        // them again.
        commands().setEnabled(Command::Fullscreen, false);
        commands().setEnabled(Command::VideoMode, false);
    });
    connect(m_freeWindow.get(), &FreeVideoWindow::closed, this, [this] {
        // Reapplies the window's own layout number, undoing the layout chosen above.
        window().applyLayout(window().layoutNumber());
        commands().setEnabled(Command::Fullscreen, true);
        commands().setEnabled(Command::VideoMode, true);
        moveVideoTo(window().videoPanel(), m_zoom);
    });

    // Each frame command and the zoom step it applies.
    const struct {
        Command command;
        ZoomCommand zoom;
    } zooms[] = {{Command::FrameNormal, ZoomCommand::NormalSize},  {Command::FrameIncrease, ZoomCommand::IncreaseSize},
                 {Command::FrameDecrease, ZoomCommand::DecreaseSize}, {Command::FrameRight, ZoomCommand::MoveRight},
                 {Command::FrameLeft, ZoomCommand::MoveLeft},      {Command::FrameUp, ZoomCommand::MoveUp},
                 {Command::FrameDown, ZoomCommand::MoveDown},      {Command::FrameCenter, ZoomCommand::Center}};
    for (const auto &z : zooms)
        handle(z.command, [this, zoom = z.zoom] {
            m_zoom.apply(zoom);
            fitVideo();
        });
}

void VideoModule::loadSubtitles(const QString &path)
{
    // An empty path or a file that does not load leaves no track.
    auto track = path.isEmpty() ? std::nullopt : SubtitleTrack::load(path);
    if (track)
        m_subtitles = std::make_unique<SubtitleTrack>(std::move(*track));
    else
        m_subtitles.reset();
    // Cleared either way, so the old text does not stay on screen.
    m_subtitleWindow->clear();
}

void VideoModule::fillFiltersMenu()
{
    QMenu *menu = window().menus().menu(menu_id::Filters);
    menu->clear();
    Playercore *video = player().video();
    const QStringList names = video ? video->filterNames() : QStringList();
    // No engine, or an engine with no filters, gives one disabled placeholder item.
    if (names.isEmpty()) {
        menu->addAction(QStringLiteral("(nothing is playing)"))->setEnabled(false);
        return;
    }
    for (const QString &name : names)
        menu->addAction(name, this, [this, name] {
            if (Playercore *engine = player().video()) {
                // Each click opens a new window, which is deleted when it closes.
                auto *properties = new ElementPropertiesWindow(*engine, name, &window());
                properties->setAttribute(Qt::WA_DeleteOnClose);
                // The engine goes with the item; so does its property window.
                connect(&player(), &Player::stopped, properties, &QWidget::close);
                connect(&player(), &Player::started, properties, &QWidget::close);
                properties->show();
            }
        });
}

void VideoModule::addAudioTracks(QMenu *menu)
{
    Playercore *video = player().video();
    const auto tracks = video ? video->audioTracks() : QList<Playercore::AudioTrack>();
    // With fewer than two tracks the menu gets neither a separator nor items.
    if (tracks.size() < 2)
        return; // nothing to choose between
    menu->addSeparator();
    for (const Playercore::AudioTrack &track : tracks) {
        // Numbered, since tracks often carry the same name.
        QAction *item = menu->addAction(QStringLiteral("%1. %2").arg(track.index + 1).arg(
            track.name.isEmpty() ? QStringLiteral("Audio") : track.name));
        item->setCheckable(true);
        item->setChecked(track.current);
        // The index is captured by value for each item.
        connect(item, &QAction::triggered, this, [this, index = track.index] {
            if (Playercore *engine = player().video())
                engine->selectAudioTrack(index);
        });
    }
}

void VideoModule::bindSubtitles(SettingsWindow &settings)
{
    m_subtitleWindow = std::make_unique<SubtitleWindow>(&window());
    // Each tick of the clock shows the text at the video's position.
    connect(&clock(), &PlaybackClock::ticked, this, [this, &settings] {
        Playercore *video = player().video();
        // The window hides when there is no engine, no loaded track, or "Show subtitles" is
        // unchecked.
        const bool show = video && m_subtitles && window().action(Command::ShowSubtitles)->isChecked();
        if (!show) {
            m_subtitleWindow->hide();
            return;
        }
        if (!m_subtitleWindow->isVisible())
            m_subtitleWindow->show();
        m_subtitleWindow->showAt(*m_subtitles, video->position(), settings.subtitleOffset());
    });
    // The settings window starts from the subtitle window's current font and colour.
    settings.setSubtitleLook(m_subtitleWindow->textFont(), m_subtitleWindow->textColor());
    connect(&settings, &SettingsWindow::subtitleFontChosen, m_subtitleWindow.get(),
            &SubtitleWindow::setTextFont);
    connect(&settings, &SettingsWindow::subtitleColorChosen, m_subtitleWindow.get(),
            &SubtitleWindow::setTextColor);
    // A paused video shows the moved text at once.
    connect(&settings, &SettingsWindow::subtitleOffsetChanged, this, [this](int seconds) {
        if (m_subtitles && m_subtitleWindow->isVisible() && player().video())
            m_subtitleWindow->showAt(*m_subtitles, player().video()->position(), seconds);
    });
    // A file found beside the video goes with that video; one the user
    // loaded stays until another is loaded.
    connect(&player(), &Player::started, this, [this] {
        // A file the user loaded keeps priority; otherwise the file found beside the video
        // replaces the track, and loadSubtitles clears it when the path is empty.
        if (!m_userSubtitles && player().video() && player().video()->hasVideo())
            loadSubtitles(findSubtitleFile(player().playingFile()));
    });
    connect(&player(), &Player::stopped, m_subtitleWindow.get(), &QWidget::hide);
    handle(Command::ShowSubtitles, [] {}); // the clock's tick reads the check

    m_imageAdjustment = std::make_unique<ImageAdjustmentWindow>(&window());
    handle(Command::ImageAdjustment, [this] {
        m_imageAdjustment->show();
        m_imageAdjustment->raise();
    });
    connect(m_imageAdjustment.get(), &ImageAdjustmentWindow::changed, this,
            [this](int brightness, int contrast, int hue, int saturation) {
                if (Playercore *video = player().video())
                    video->setImageAdjustment(brightness, contrast, hue, saturation);
            });
    // Every new video starts with the picture as it is.
    connect(&player(), &Player::started, m_imageAdjustment.get(), [this] {
        // Reset only when an engine exists.
        if (player().video())
            m_imageAdjustment->reset();
    });
    handle(Command::LoadSubtitles, [this] {
        const QString path = QFileDialog::getOpenFileName(&window(), QStringLiteral("Load Subtitles"), {},
                                                          QStringLiteral("Subtitles (*.srt *.txt)"));
        // Cancelling the dialog keeps the current track.
        if (path.isEmpty())
            return;
        loadSubtitles(path);
        // True only when the load succeeded; after a failed load the track is gone and the next
        // video may take the file beside it again.
        m_userSubtitles = m_subtitles != nullptr;
    });
}

} // namespace tavlo
