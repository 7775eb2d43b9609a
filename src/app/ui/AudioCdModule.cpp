/*
 * Builds the Open CD window over the services' audio CD commands and opens it on the OpenCd
 * command; with no drives function, AudioCdCommands::drives lists them.
 */
#include "AudioCdModule.h"

#include "AudioCdWindow.h"
#include "MainWindow.h"
#include "app/AudioCdCommands.h"
#include "app/Services.h"

namespace tavlo {

AudioCdModule::AudioCdModule(Services &services, MainWindow &window, std::function<QStringList()> drives)
    : FeatureModule(services, window)
{
    if (!drives)
        drives = &AudioCdCommands::drives;
    m_window = std::make_unique<AudioCdWindow>(services.audioCd(), std::move(drives), &window);
    handle(Command::OpenCd, [this] { m_window->open(); });
}

AudioCdModule::~AudioCdModule() = default;

} // namespace tavlo
