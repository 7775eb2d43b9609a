#pragma once

#include "app/NowPlaying.h"

#include <functional>

class QLabel;

namespace tavlo {

class CompactWindow;
class InfoBarWindow;
class TrayIcon;

// Where an announcement goes. Views left null are skipped.
struct NowPlayingViews {
    StatusLineScroller *statusLine = nullptr;
    InfoBarWindow *infoBar = nullptr;
    CompactWindow *compact = nullptr;
    TrayIcon *tray = nullptr;
    // Hides the fullscreen window's top-bar text, which the info bar replaces.
    std::function<void()> hideTopBarText;

    void present(const Announcement &announcement) const;
};

// Whether a text fits on `label` in its font: the status line's measure.
std::function<bool(const QString &)> fitsLabel(const QLabel *label);

} // namespace tavlo
