#pragma once

#include <QPointF>
#include <QString>

namespace tavlo::test {

// A DVD-Video folder authored in the run with ffmpeg, spumux and dvdauthor.
// The disc starts in its menu (2 s of blue, then held) with two buttons:
// "one" plays title 1 (8 s in two chapters of 4 s, a 440 Hz tone), "two"
// title 2 (4 s, 880 Hz). Each title goes back to the menu at its end.
// Returns the folder holding VIDEO_TS, or an empty string when a tool failed.
QString makeDvdFolder(const QString &folder);

// The middle of each menu button, as fractions of the picture.
inline constexpr QPointF kDvdButtonOne{200.0 / 720, 150.0 / 576};
inline constexpr QPointF kDvdButtonTwo{500.0 / 720, 150.0 / 576};

} // namespace tavlo::test
