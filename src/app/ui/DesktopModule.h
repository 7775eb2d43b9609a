#pragma once

#include "FeatureModule.h"

#include <memory>

namespace tavlo {

class AssociationsDialog;
class SettingsWindow;
class ShellIntegration;

// The settings that reach the desktop: default applications, the audio CD
// handler, the start with the session and the file managers' folder command.
class DesktopModule : public FeatureModule {
public:
    DesktopModule(Services &services, MainWindow &window, SettingsWindow &settings);
    ~DesktopModule() override;

    ShellIntegration &shell() { return *m_shell; }
    // The "Set Program Associations" dialog while it is open, else null.
    AssociationsDialog *associationsDialog() const { return m_dialog.get(); }

private:
    void showAssociations(SettingsWindow &settings);

    std::unique_ptr<ShellIntegration> m_shell;
    std::unique_ptr<AssociationsDialog> m_dialog;
};

} // namespace tavlo
