/*
 * Builds the main window together with its command actions and prompt layer, and registers the
 * window with the services as their way to ask the user and to read the selection. The constructor
 * also binds Exit to closing the window and connects two window signals to the playlist and
 * playback commands. The destructor undoes this, clearing the services' pointers before the window
 * goes, then rebinds Exit to quitting the application.
 */
#include "Shell.h"

#include "CommandActions.h"
#include "MainWindow.h"
#include "WindowPrompts.h"
#include "app/CommandDispatcher.h"
#include "app/PlaybackCommands.h"
#include "app/PlaylistCommands.h"
#include "app/Services.h"

#include <QCoreApplication>

namespace tavlo {

Shell::Shell(Services &services) : m_services(services)
{
    // Created before the window, which takes the actions by reference.
    m_actions = std::make_unique<CommandActions>(services.commands());
    m_window = std::make_unique<MainWindow>(services.options(), services.playlists(), services.adder(),
                                            services.commands(), *m_actions);
    m_prompts = std::make_unique<WindowPrompts>(m_window.get());
    services.setPrompts(m_prompts.get());
    services.setSelection(m_window.get());
    MainWindow &w = *m_window;
    // While the shell lives, Exit closes the main window.
    services.commands().setHandler(Command::Exit, [&w] { w.close(); });
    QObject::connect(&w, &MainWindow::playlistTabChosen, &services.playlistCommands(), &PlaylistCommands::tabChosen);
    QObject::connect(&w, &MainWindow::minimizedChanged, &services.playbackCommands(),
                     &PlaybackCommands::windowMinimized);
}

Shell::~Shell()
{
    // The services outlive the window they spoke through.
    m_services.setSelection(nullptr);
    m_services.setPrompts(nullptr);
    m_window.reset();
    // With no window left to close, Exit quits the application directly.
    m_services.commands().setHandler(Command::Exit, [] { QCoreApplication::quit(); });
}

} // namespace tavlo
