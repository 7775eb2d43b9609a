#pragma once

#include "FeatureModule.h"

#include <map>
#include <memory>
#include <vector>

namespace tavlo {

class EqualizerWindow;
class PluginParameterWindow;
class SettingsWindow;

// The audio side: the audio engine and the plug-ins brought up at start, the
// settings window, the equalizer window and the plug-ins' parameter windows.
class AudioModule : public FeatureModule {
public:
    AudioModule(Services &services, MainWindow &window);
    ~AudioModule() override;

    SettingsWindow &settingsWindow() { return *m_settingsWindow; }
    EqualizerWindow &equalizerWindow() { return *m_equalizerWindow; }
    // Before the options are written: hiding the equalizer stores its bands.
    void aboutToSave();

private:
    void configureDsp(int index);
    void showEffectEditors();
    void closeEffectEditors();

    std::unique_ptr<EqualizerWindow> m_equalizerWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    // Editors of the effects of the playing stream, and of the DSP plug-ins.
    std::vector<std::unique_ptr<PluginParameterWindow>> m_effectEditors;
    std::map<int, std::unique_ptr<PluginParameterWindow>> m_dspEditors;
};

} // namespace tavlo
