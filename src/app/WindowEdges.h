#pragma once

#include <QPoint>
#include <QRect>

namespace tavlo::window_edges {

// How close (in pixels) an edge must come to a work-area edge to jump onto it.
inline constexpr int SnapDistance = 10;

struct Rules {
    bool snap = true;        // "Snap to desktop edges"
    bool keepInside = false; // "Don't cross the border "
};

// Where a window whose frame is `frame` ends up when a drag asks for its
// top-left corner to go to `proposed`, on a screen whose work area is
// `workArea`. Each axis is judged on its own: with `keepInside`, a move that
// would take the window's leading edge onto or past the work area's edge is
// refused for that axis (the window stays), while moves back toward the inside
// always pass; with `snap`, an edge that ends within SnapDistance of a
// work-area edge is put onto it, the left and top edges first.
QPoint dragTo(const QRect &frame, QPoint proposed, const QRect &workArea, Rules rules);

// Where a window at `frame` settles once a move the window manager made has
// ended: onto any work-area edge within SnapDistance.
QPoint snapped(const QRect &frame, const QRect &workArea);

} // namespace tavlo::window_edges
