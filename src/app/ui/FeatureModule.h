#pragma once

#include <QObject>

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

protected:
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
};

} // namespace tavlo
