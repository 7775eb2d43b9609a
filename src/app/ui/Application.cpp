/*
 * Builds the player's running parts and runs its start-up and exit. The constructor makes the
 * services, sized to the primary screen, and the termination-signal watcher. start() makes the
 * shell, then each feature module, each after the modules and windows it takes by reference, then
 * the translator once every window exists. It then connects closing, hand-over and media-control
 * signals, shows the main window, resumes, handles the command line and listens for later starts.
 * shutdown() leaves fullscreen, flushes the equalizer and window state, then saves the services
 * and reports a failure to stderr or in a message box.
 */
#include "Application.h"

#include "AppearanceModule.h"
#include "AudioCdModule.h"
#include "AudioModule.h"
#include "FileOperationsModule.h"
#include "FavoritesModule.h"
#include "FileInfoModule.h"
#include "CoverModule.h"
#include "DesktopModule.h"
#include "FolderPaneModule.h"
#include "KeysModule.h"
#include "MainWindow.h"
#include "platform/ui/MessageBoxes.h"
#include "NowPlayingModule.h"
#include "PlaylistWindowsModule.h"
#include "PlaylistEditModule.h"
#include "PlaylistFilesModule.h"
#include "SearchModule.h"
#include "SnapshotModule.h"
#include "TransportModule.h"
#include "DvdModule.h"
#include "UrlModule.h"
#include "VideoModule.h"
#include "i18n/Language.h"
#include "i18n/ui/LanguageBox.h"
#include "i18n/ui/Translator.h"
#include "Shell.h"
#include "SplashWindow.h"
#include "TrayIcon.h"
#include "app/CommandDispatcher.h"
#include "app/HandOverReceiver.h"
#include "app/Mpris.h"
#include "app/Services.h"
#include "platform/AppPaths.h"
#include "platform/GlobalKeys.h"
#include "platform/ui/GlobalKeysFactory.h"
#include "platform/PowerActions.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"
#include "video/ui/FullscreenWindow.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>

namespace tavlo {

namespace {
// Builds the options context from the program and data folders and the primary screen's size; with
// no primary screen, width and height stay 0.
OptionsContext screenContext()
{
    OptionsContext context{paths::programFolder(), paths::dataFolder(), 0, 0};
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        context.screenWidth = screen->size().width();
        context.screenHeight = screen->size().height();
    }
    return context;
}
} // namespace

Application::Application(SingleInstance &instance, QStringList arguments, QObject *parent)
    : QObject(parent), m_instance(instance), m_arguments(std::move(arguments))
{
    // Made here rather than in start(), so services() works before start() and shutdown() can
    // dereference m_services without a check.
    m_services = std::make_unique<Services>(screenContext());
    m_signals = std::make_unique<TerminationSignals>();
}

Application::~Application() = default;

// Valid only after start() has created m_shell; before that m_shell is null.
MainWindow &Application::mainWindow()
{
    return m_shell->window();
}

void Application::start()
{
    Services &s = *m_services;
    // Made before any module, because DvdModule and the translator take it by reference.
    m_language = std::make_unique<Language>(paths::programFolder() + QStringLiteral("/Language"));
    m_shell = std::make_unique<Shell>(s);
    MainWindow &w = m_shell->window();
    std::unique_ptr<SplashWindow> splash;
    // The splash covers the main window's geometry and is a local, so it never outlives start().
    if (s.options().flag(opt::Interface_Spscreen)) {
        splash = std::make_unique<SplashWindow>(w.geometry());
        splash->showNow();
    }
    s.restorePlaylists();
    // The power actions get shutdown() as a hook; its result tells whether every save succeeded.
    s.power().setSaveFirst([this] { return shutdown(); });

    // Order matters from here on: video, now-playing, settings, DVD and keys modules take
    // references to the audio module's settings window, the now-playing tray or the video module,
    // so each of those is made first.
    m_audio = std::make_unique<AudioModule>(s, w);
    m_video = std::make_unique<VideoModule>(s, w, m_audio->settingsWindow());
    // Fullscreen state is asked through a lambda, so the answer is read at the moment of the call,
    // not at construction.
    m_nowPlaying = std::make_unique<NowPlayingModule>(s, w, m_audio->settingsWindow(), [this] { return m_video->isFullscreen(); });
    m_transport = std::make_unique<TransportModule>(s, w, *m_nowPlaying, *m_video);
    m_snapshot = std::make_unique<SnapshotModule>(s, w);
    m_playlistFiles = std::make_unique<PlaylistFilesModule>(s, w);
    m_search = std::make_unique<SearchModule>(s, w);
    m_fileOperations = std::make_unique<FileOperationsModule>(s, w);
    m_playlistEdit = std::make_unique<PlaylistEditModule>(s, w);
    // The run-only option reaches the snapshot module through the settings binder, so m_snapshot
    // must already exist when the binder applies it.
    m_audio->settingsWindow().binder().setApply(runonly::CreateSnapshotFolders, [this](const QVariant &on) {
        m_snapshot->setCreateFoldersFromFileNames(on.toBool());
    });
    m_appearance = std::make_unique<AppearanceModule>(s, w);
    // The callback takes the side panel out of the fullscreen window, and only when one is set
    // there.
    m_playlistWindows = std::make_unique<PlaylistWindowsModule>(s, w, [this] {
        if (m_video->fullscreen().sidePanel())
            m_video->fullscreen().setSidePanel(nullptr);
    });
    m_favorites = std::make_unique<FavoritesModule>(s, w, m_nowPlaying->tray());
    m_folderPane = std::make_unique<FolderPaneModule>(s, w);
    m_cover = std::make_unique<CoverModule>(s, w);
    m_desktop = std::make_unique<DesktopModule>(s, w, m_audio->settingsWindow());
    m_fileInfo = std::make_unique<FileInfoModule>(s, w, m_nowPlaying->tray());
    m_audioCd = std::make_unique<AudioCdModule>(s, w);
    m_url = std::make_unique<UrlModule>(s, w);
    m_dvd = std::make_unique<DvdModule>(s, w, m_audio->settingsWindow(), *m_language);

    // No parent: the application owns it alone.
    m_globalKeys = makeGlobalKeys();
    // Keys get the fullscreen query and exit as lambdas. m_globalKeys is declared before m_keys,
    // so it is destroyed after the module that holds a reference to it.
    m_keys = std::make_unique<KeysModule>(s, w, m_audio->settingsWindow(), *m_globalKeys,
                                          KeysModule::Fullscreen{[this] { return m_video->isFullscreen(); },
                                                                 [this] { m_video->leaveFullscreen(); }});

    // Every window exists now; lists with translated items keep their selection.
    m_translator = std::make_unique<Translator>(*m_language);
    // Applying the saved language after the translator exists lets the one change reach every
    // window at once.
    m_language->apply(s.options().text(opt::Interface_Language));
    bindLanguageBox(m_audio->settingsWindow().languageBox(), *m_language, s.options());

    // Closing the main window ends the event loop, which ends the program.
    connect(&w, &MainWindow::closed, qApp, &QCoreApplication::quit);
    // A termination signal closes the main window, so it takes the same path to quit as a user's
    // close.
    connect(m_signals.get(), &TerminationSignals::requested, &w, [&w] { w.close(); });
    connect(&s.receiver(), &HandOverReceiver::raiseRequested, &w, &MainWindow::bringToFront);
    // Messages from later starts of the program go to the same receiver that handles this start's
    // command line.
    connect(&m_instance, &SingleInstance::received, &s.receiver(), &HandOverReceiver::handle);
    m_mpris = std::make_unique<Mpris>(s);
    connect(m_mpris.get(), &Mpris::raiseRequested, &w, &MainWindow::bringToFront);
    // Each time the cover module finds the playing item's cover file, MPRIS is given it as the
    // art.
    m_cover->setPlayingCoverListener([this](const QString &file) { m_mpris->setArtFile(file); });

    m_nowPlaying->tray().showMainWindowAtStart();
    if (splash) {
        splash->close(); // the main window takes its place
        splash.reset();
    }
    // The last position is resumed before the command line is handled, so files given on the
    // command line come after it.
    s.resumeLastPosition();
    if (!m_arguments.isEmpty())
        s.receiver().handle(handOverFor(m_arguments, true));
    // Listening comes last, so a later start is served only once every module and connection
    // exists.
    m_instance.listen();
}

bool Application::shutdown()
{
    // Each guard lets shutdown() run when start() has not made that part; m_services and m_signals
    // come from the constructor and need none.
    if (m_video)
        m_video->leaveFullscreen();
    if (m_audio)
        m_audio->aboutToSave(); // hiding the equalizer stores its bands
    if (m_shell)
        m_shell->window().writeState();
    QString error;
    // On failure save() fills error with the text shown below.
    const bool ok = m_services->save(&error);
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
