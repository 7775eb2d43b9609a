#pragma once

#include "FeatureModule.h"

namespace tavlo {

class Language;
class SettingsWindow;

// What DVDs show in the windows: the pause button's disc menus while one
// plays, the resume question in the language in use, and the settings'
// drive choice handed to the DVD commands.
class DvdModule : public FeatureModule {
public:
    DvdModule(Services &services, MainWindow &window, SettingsWindow &settings, const Language &language);
};

} // namespace tavlo
