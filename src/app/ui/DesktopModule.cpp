#include "DesktopModule.h"

#include "AssociationsDialog.h"
#include "app/Services.h"
#include "app/ShellIntegration.h"
#include "platform/AppPaths.h"
#include "settings/ui/SettingsWindow.h"

namespace tavlo {

DesktopModule::DesktopModule(Services &services, MainWindow &window, SettingsWindow &settings)
    : FeatureModule(services, window)
{
    // The desktop starts the `tavlo` command beside the player, which hands
    // over to a running player or becomes one.
    m_shell = std::make_unique<ShellIntegration>(
        services.options(), [&services]() -> UserPrompts & { return services.prompts(); }, XdgDirs::fromEnvironment(),
        paths::programFolder() + QStringLiteral("/tavlo"),
        paths::dataFolder() + QStringLiteral("/associations.list"));
    connect(&settings, &SettingsWindow::registerFormatsRequested, m_shell.get(), &ShellIntegration::registerFormats);
    connect(&settings, &SettingsWindow::cdPlayerRequested, m_shell.get(), &ShellIntegration::setAsCdPlayer);
    connect(&settings, &SettingsWindow::programAssociationsRequested, this,
            [this, &settings] { showAssociations(settings); });
    m_shell->startUp();
}

DesktopModule::~DesktopModule() = default;

void DesktopModule::showAssociations(SettingsWindow &settings)
{
    // Made afresh each time: the ticks show what the desktop says now.
    m_dialog = std::make_unique<AssociationsDialog>(*m_shell, &settings);
    connect(m_dialog.get(), &QDialog::finished, this, [this] { m_dialog.release()->deleteLater(); });
    m_dialog->open();
}

} // namespace tavlo
