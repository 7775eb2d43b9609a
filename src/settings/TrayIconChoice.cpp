/*
 * Turns the Tray page's stored options into the icon the tray shows. chooseTrayIcon holds the
 * stored slider position to the range trayIconSliderMaximum allows, and at the custom position
 * reads the image path through customTrayIconPath. builtInTrayIconResource maps a built-in
 * position to its image resource.
 */
#include "TrayIconChoice.h"

#include "settings/OptionKeys.h"

#include <algorithm>

namespace tavlo {

QString customTrayIconPath(const Options &options)
{
    // The path is kept while the box is unticked; it counts only when ticked.
    if (!options.flag(opt::Tray_cstIcon))
        return {};
    return options.text(opt::Tray_cstIconPath).trimmed();
}

int trayIconSliderMaximum(bool customLoads)
{
    return customLoads ? trayicon::CustomPosition : trayicon::BuiltInCount - 1;
}

TrayIconChoice chooseTrayIcon(const Options &options, bool customLoads)
{
    // Example: a stored 6 with customLoads false is clamped to 5, the last built-in icon; a stored
    // -3 becomes 0.
    const int position = std::clamp(options.integer(opt::Tray_Icon), 0, trayIconSliderMaximum(customLoads));
    // When the box is unticked the path comes back empty, so custom() is false and the default
    // built-in icon shows.
    if (position == trayicon::CustomPosition)
        return {trayicon::DefaultPosition, customTrayIconPath(options)};
    return {position, {}};
}

QString builtInTrayIconResource(int position)
{
    if (position < 0 || position >= trayicon::BuiltInCount || position == trayicon::DefaultPosition)
        return {};
    return QStringLiteral(":/tavlo/tray/tray%1.png").arg(position);
}

bool isTrayIconKey(OptionKey key)
{
    return key == opt::Tray_Icon || key == opt::Tray_cstIcon || key == opt::Tray_cstIconPath;
}

} // namespace tavlo
