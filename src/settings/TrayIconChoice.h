#pragma once

#include "settings/Options.h"

#include <QString>

namespace tavlo {

// The icon slider of the Tray page: six icons the program brings, and the
// user's own image after them once it is chosen and loads.
namespace trayicon {
inline constexpr int BuiltInCount = 6;
inline constexpr int CustomPosition = BuiltInCount;
inline constexpr int DefaultPosition = 2;
} // namespace trayicon

// What the tray shows: a built-in icon, or the user's image.
struct TrayIconChoice {
    int builtIn = trayicon::DefaultPosition;
    QString customPath; // set when the user's image is the one shown

    bool custom() const { return !customPath.isEmpty(); }
    bool operator==(const TrayIconChoice &) const = default;
};

// The user's image, when "Use a custom icon" names one (whether it loads is
// for the caller to find out).
QString customTrayIconPath(const Options &options);
// The slider reaches the user's image only when there is one that loads.
int trayIconSliderMaximum(bool customLoads);
// The icon at the slider's position, the position held to the slider's
// range: a stored 6 whose image no longer loads shows the last built-in icon,
// as the slider then stands there too.
TrayIconChoice chooseTrayIcon(const Options &options, bool customLoads);
// Where a built-in icon is kept; empty for the style's play icon, which the
// tray has always shown and which stays the default.
QString builtInTrayIconResource(int position);
// The keys the tray icon's picture follows.
bool isTrayIconKey(OptionKey key);

} // namespace tavlo
