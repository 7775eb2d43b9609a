#pragma once

#include <QSplashScreen>

namespace tavlo {

// The borderless window that stands in for the player while it starts: the
// program's picture on black with the year, centred over where the main
// window will appear. It goes once the main window is on screen.
class SplashWindow : public QSplashScreen {
    Q_OBJECT
public:
    explicit SplashWindow(const QRect &mainWindowGeometry);

    // Shows it and lets it paint before the rest of the start-up runs: only
    // the events up to then are handled, none of what the start-up begins.
    void showNow();

    // What it shows: 243 x 120.
    static QPixmap picture();
};

} // namespace tavlo
