#pragma once

#include <memory>

namespace tavlo {

class CommandActions;
class MainWindow;
class Services;
class WindowPrompts;

// The main window with what every module shows through it: the commands'
// actions and the user's voice. While it lives, the services speak and
// select through it; Exit closes it.
class Shell {
public:
    explicit Shell(Services &services);
    ~Shell();

    MainWindow &window() { return *m_window; }

private:
    Services &m_services;
    std::unique_ptr<CommandActions> m_actions;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WindowPrompts> m_prompts;
};

} // namespace tavlo
