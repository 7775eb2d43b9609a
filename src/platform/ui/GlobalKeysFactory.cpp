/*
 * Picks the global-key backend by Qt's platform plugin: X11 grabs under xcb, the shortcuts portal
 * under Wayland, and a backend that does nothing when the chosen one is unavailable or the
 * platform is neither.
 */
#include "GlobalKeysFactory.h"

#include "X11GlobalKeys.h"
#include "platform/PortalGlobalKeys.h"

#include <QGuiApplication>

namespace tavlo {

std::unique_ptr<GlobalKeys> makeGlobalKeys(QObject *parent)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto keys = std::make_unique<X11GlobalKeys>(parent);
        if (keys->isAvailable())
            return keys;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        auto keys = std::make_unique<PortalGlobalKeys>(QDBusConnection::sessionBus(), parent);
        if (keys->isAvailable())
            return keys;
    }
    return std::make_unique<NoGlobalKeys>(parent);
}

} // namespace tavlo
