#pragma once

#include "FeatureModule.h"

#include <memory>

namespace tavlo {

class AddSilenceWindow;
class JumpWindow;
class LauncherEntry;
class NowPlayingModule;
class RepeatABWindow;
class VideoModule;
class VolumePopup;

// The transport's windows and controls: the clock's displays and the seek
// bars, the volume buttons and pop-up, the wheel, taskbar progress, repeat
// A-B, add silence and the jump window.
class TransportModule : public FeatureModule {
public:
    TransportModule(Services &services, MainWindow &window, NowPlayingModule &nowPlaying, VideoModule &video);
    ~TransportModule() override;

private:
    void bindClockDisplay();
    void bindControls();
    void bindJumpWindow();

    NowPlayingModule &m_nowPlaying;
    VideoModule &m_video;
    std::unique_ptr<VolumePopup> m_volumePopup;
    std::unique_ptr<JumpWindow> m_jumpWindow;
    std::unique_ptr<AddSilenceWindow> m_silenceWindow;
    std::unique_ptr<RepeatABWindow> m_repeatWindow;
    std::unique_ptr<LauncherEntry> m_launcher;
};

} // namespace tavlo
