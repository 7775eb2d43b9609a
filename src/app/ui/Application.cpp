#include "Application.h"

#include "MainWindow.h"
#include "MessageBoxes.h"
#include "app/HandOverReceiver.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QApplication>
#include <QDir>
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
}

Application::~Application() = default;

void Application::start()
{
    m_mainWindow = std::make_unique<MainWindow>(*m_options, *m_playlists, *m_adder);
    StoredSet stored = m_store->load();
    m_playlists->reset(std::move(stored.playlists), stored.selected);

    connect(m_mainWindow.get(), &MainWindow::closed, qApp, &QCoreApplication::quit);
    connect(m_signals.get(), &TerminationSignals::requested, m_mainWindow.get(), [this] { m_mainWindow->close(); });
    connect(m_receiver.get(), &HandOverReceiver::raiseRequested, m_mainWindow.get(), &MainWindow::bringToFront);
    connect(&m_instance, &SingleInstance::received, m_receiver.get(), &HandOverReceiver::handle);

    m_mainWindow->show();
    if (!m_arguments.isEmpty())
        m_receiver->handle(handOverFor(m_arguments, true));
    m_instance.listen();
}

bool Application::shutdown()
{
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
