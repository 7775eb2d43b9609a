#pragma once

#include "app/Commands.h"

#include <QObject>

#include <functional>
#include <vector>

namespace tavlo {

class CommandDispatcher;
class MainWindow;
class Options;
class PlaybackClock;
class Player;
class PlaylistSet;
class Services;

// A feature of the running player that has windows: it owns them, registers
// its commands with the dispatcher and its menu items with the main window's
// menus, and joins them to the services. Adding a window means adding a
// module, not growing the application object or another window.
class FeatureModule : public QObject {
public:
    FeatureModule(Services &services, MainWindow &window) : m_services(services), m_window(window) {}
    // Its commands go with it: nothing reaches a module that is gone.
    ~FeatureModule() override;

protected:
    // Gives `c` a handler of this module's.
    void handle(Command c, std::function<void()> handler);
    Services &services() const { return m_services; }
    MainWindow &window() const { return m_window; }
    CommandDispatcher &commands() const;
    Options &options() const;
    Player &player() const;
    PlaylistSet &playlists() const;
    PlaybackClock &clock() const;

private:
    Services &m_services;
    MainWindow &m_window;
    std::vector<Command> m_handled;
};

} // namespace tavlo
