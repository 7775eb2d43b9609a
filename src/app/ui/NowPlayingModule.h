#pragma once

#include "FeatureModule.h"

#include <functional>
#include <memory>

namespace tavlo {

class CompactWindow;
class InfoBarWindow;
class SettingsWindow;
class StatusLineScroller;
class TrayIcon;

// Where each new item is announced: the status line, the info bar, the tray
// and the compact window ("Small Panel"), with their own controls.
class NowPlayingModule : public FeatureModule {
public:
    // `fullscreenShown` tells whether the announcement goes over a fullscreen
    // video; the settings window's "Track Info" page sets the info bar's look.
    NowPlayingModule(Services &services, MainWindow &window, SettingsWindow &settings,
                     std::function<bool()> fullscreenShown);
    ~NowPlayingModule() override;

    StatusLineScroller &statusScroller() { return *m_statusScroller; }
    InfoBarWindow &infoBar() { return *m_infoBar; }
    CompactWindow &compact() { return *m_compact; }
    TrayIcon &tray() { return *m_tray; }

private:
    void bindTray();
    void bindCompact();

    std::function<bool()> m_fullscreenShown;
    std::unique_ptr<StatusLineScroller> m_statusScroller;
    std::unique_ptr<InfoBarWindow> m_infoBar;
    std::unique_ptr<CompactWindow> m_compact;
    std::unique_ptr<TrayIcon> m_tray;
};

} // namespace tavlo
