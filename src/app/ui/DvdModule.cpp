/*
 * Connects DVD handling to the windows once, when the module is built. The resume question takes
 * its text from the language in use, and the settings' drive fields are passed on to the DVD
 * commands. Player start and stop switch the pause button's drop-down.
 */
#include "DvdModule.h"

#include "MainWindow.h"
#include "app/DvdCommands.h"
#include "app/Services.h"
#include "i18n/Language.h"
#include "playback/Player.h"
#include "settings/SettingsPages.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"

namespace tavlo {

namespace {

// The message table's entry that asks before a DVD resumes.
constexpr int kResumeQuestion = 4;

} // namespace

DvdModule::DvdModule(Services &services, MainWindow &window, SettingsWindow &settings, const Language &language)
    : FeatureModule(services, window)
{
    DvdCommands &dvd = services.dvd();
    // The language is captured by reference and asked each time the question is needed, so it must
    // outlive the DVD commands' use of this callback.
    dvd.setResumeQuestion([&language] { return language.message(kResumeQuestion); });

    SettingsBinder &binder = settings.binder();
    // Both fields are read from the binder rather than taking the changed value, so a change to
    // either one sends the whole pair; the first argument is true only when DvdDrive is 0.
    const auto applyDrive = [&dvd, &binder](const QVariant &) {
        dvd.setDriveChoice(binder.value(runonly::DvdDrive).toInt() == 0, binder.value(runonly::DvdPath).toString());
    };
    binder.setApply(runonly::DvdDrive, applyDrive);
    binder.setApply(runonly::DvdPath, applyDrive);
    // Applied once here so the DVD commands start with the stored choice before any edit.
    applyDrive({});

    Player &playing = player();
    connect(&playing, &Player::started, this, [&window, &playing] { window.useDvdDropDown(playing.disc() != nullptr); });
    connect(&playing, &Player::stopped, this, [&window] { window.useDvdDropDown(false); });
}

} // namespace tavlo
