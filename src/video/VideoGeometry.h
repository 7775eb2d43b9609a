#pragma once

#include <QRect>
#include <QSize>

namespace tavlo {

// The main window's "Window Size" commands. AreaN makes the window N tenths
// of the work area (Area30 keeps the width at the minimum instead).
enum class WindowSize {
    Mini,
    Area30,
    Area40,
    Area50,
    Area60,
    Area70,
    Area80,
    Area90,
    Grow,
    Shrink,
};

// The smallest main window with a border, frame included.
inline constexpr int kMinWindowWidth = 550;
inline constexpr int kMinWindowHeight = 98;

// Every rectangle below is a top-level window's frame rectangle
// (QWidget::frameGeometry()) and the work area is QScreen::availableGeometry(),
// both in the same logical pixels. To apply a result, move() the window to its
// top-left and resize() it to its size minus the frame margins.

// The window after `command`: the new size (a dimension the minimum-size rule
// refuses keeps its old value, the width being resized before the height),
// then kept on the work area. The top-left corner stays put unless the clamp
// moves it.
QRect windowSizeCommand(WindowSize command, QRect window, QRect workArea, bool borderless = false);

// Moves `window` back onto `workArea` without resizing it: an edge past the
// right or bottom is brought back onto it, then a left or top outside is moved
// in. A window larger than the area therefore keeps its title bar reachable.
QRect clampToWorkArea(QRect window, QRect workArea);

// Whether the main window takes a resize to `size` (frame included).
bool acceptsResize(QSize size, bool borderless);

// The top-left corner of a window of `size` (frame included) centred on
// `screen`: half the screen less half the window, each half a whole number.
QPoint centredOnScreen(QSize size, QRect screen);

// Whether the video panel has room to show its cover picture.
bool coverFits(QSize panel);

// The "Video Frame" commands.
enum class ZoomCommand {
    NormalSize,
    IncreaseSize,
    DecreaseSize,
    MoveRight,
    MoveLeft,
    MoveUp,
    MoveDown,
    Center,
};

// How the picture sits in its surface. The margin is taken off the surface
// before fitting (negative enlarges the picture); the offsets are subtracted
// from the picture's centred left and top.
struct ZoomPan {
    int margin = 0;
    int offsetX = 0;
    int offsetY = 0;

    void apply(ZoomCommand command);
    bool operator==(const ZoomPan &) const = default;
};

// Where the picture goes in a width x height window: as large as the margin
// allows (a negative margin enlarges it past the window), keeping its aspect,
// centred, then moved left by offsetX and up by offsetY. A one-pixel frame is
// left at margin 0. Null for an unknown video size.
QRect fitVideoRect(QSize video, int width, int height, int margin, int offsetX, int offsetY);

} // namespace tavlo
