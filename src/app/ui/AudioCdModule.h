#pragma once

#include "FeatureModule.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace tavlo {

class AudioCdWindow;

// "Open CD": the window that turns the disc of a drive into entries.
class AudioCdModule : public FeatureModule {
public:
    // `drives` lists the drives the window offers (the machine's optical drives by default).
    AudioCdModule(Services &services, MainWindow &window, std::function<QStringList()> drives = {});
    ~AudioCdModule() override;

    AudioCdWindow &cdWindow() const { return *m_window; }

private:
    std::unique_ptr<AudioCdWindow> m_window;
};

} // namespace tavlo
