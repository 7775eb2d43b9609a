#pragma once

#include <QIcon>
#include <QString>

namespace tavlo {

class Options;
class SettingsBinder;

// Whether the image at `path` can be shown as the tray icon.
bool trayImageLoads(const QString &path);
QIcon builtInTrayIcon(int position);
// The icon the Tray options choose; the built-in one stands in for an image
// that does not load, so the tray never goes blank.
QIcon trayIconFor(const Options &options);

// The Tray page's icon slider: it reaches the user's image when there is one
// that loads, shows the chosen icon beside it, and moves to a newly picked
// image. Called once the Tray page is laid out.
void addTrayIconPreview(SettingsBinder &binder, Options &options);

} // namespace tavlo
