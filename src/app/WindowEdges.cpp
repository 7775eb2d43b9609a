/*
 * Places a window against a screen's work area. Each rectangle splits into two Axis values, so
 * keptInside and snappedAxis serve x and y with the same code. dragTo refuses first and snaps
 * after, so a window kept from crossing an edge can still be snapped flush onto it.
 */
#include "WindowEdges.h"

#include <cstdlib>

namespace tavlo::window_edges {

namespace {
// One axis: the window's start and length, the area's start and end (past its last pixel).
struct Axis {
    int start;
    int length;
    int areaStart;
    int areaEnd;
};

int keptInside(const Axis &a, int proposed)
{
    // The whole move is refused, not clamped: with start 50 and areaStart 0, a proposal of -5
    // leaves 50.
    const int move = proposed - a.start;
    // Leaving through the near edge, or through the far one.
    if (move < 0 && proposed <= a.areaStart)
        return a.start;
    if (move > 0 && proposed + a.length >= a.areaEnd)
        return a.start;
    return proposed;
}

int snappedAxis(const Axis &a, int at)
{
    // The near edge is tested first, so it wins when both are close. Example: areaStart 0 and at 7
    // gives 0; with length 100 and areaEnd 1920, at 1815 leaves the far edge 5 away and gives
    // 1820.
    if (std::abs(at - a.areaStart) <= SnapDistance)
        return a.areaStart;
    if (std::abs(at + a.length - a.areaEnd) <= SnapDistance)
        return a.areaEnd - a.length;
    return at;
}

Axis horizontal(const QRect &frame, const QRect &area)
{
    return {frame.x(), frame.width(), area.x(), area.x() + area.width()};
}

Axis vertical(const QRect &frame, const QRect &area)
{
    return {frame.y(), frame.height(), area.y(), area.y() + area.height()};
}
} // namespace

QPoint dragTo(const QRect &frame, QPoint proposed, const QRect &workArea, Rules rules)
{
    const Axis h = horizontal(frame, workArea);
    const Axis v = vertical(frame, workArea);
    QPoint to = proposed;
    if (rules.keepInside)
        to = {keptInside(h, to.x()), keptInside(v, to.y())};
    if (rules.snap)
        to = {snappedAxis(h, to.x()), snappedAxis(v, to.y())};
    return to;
}

QPoint snapped(const QRect &frame, const QRect &workArea)
{
    return {snappedAxis(horizontal(frame, workArea), frame.x()), snappedAxis(vertical(frame, workArea), frame.y())};
}

} // namespace tavlo::window_edges
