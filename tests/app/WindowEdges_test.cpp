/*
 * Checks how a window's top-left corner is placed against a 1600 x 960 work area that starts below
 * a panel. dragTo takes the window before the step, the proposed corner, the area and the rules,
 * and returns the corner it allows; snapped takes only the frame and the area. The cases show that
 * snapping pulls an edge onto the area's edge from up to 10 px away, on either side. Keeping
 * inside refuses each axis on its own, and snapping applies to what that check lets through.
 */
#include "app/WindowEdges.h"

#include <gtest/gtest.h>

using namespace tavlo;
using window_edges::Rules;

namespace {
// A 1600 x 1000 screen with a 40-pixel panel at its top: the work area.
const QRect area(0, 40, 1600, 960);
const QRect frame(300, 300, 400, 300); // the window before the step
} // namespace

TEST(WindowEdges, ADragStepPerRules)
{
    // The first flag turns on snapping and the second keeps the window inside, as the case names
    // show.
    const Rules free{false, false}, snap{true, false}, inside{false, true}, both{true, true};
    struct Case {
        const char *what;
        QPoint proposed;
        Rules rules;
        QPoint expected;
    };
    // For a 400 x 300 frame, the right edge meets the area's at x = 1600 - 400 = 1200 and the
    // bottom meets it at y = 1000 - 300 = 700, so 1195 snaps to 1200 and 709 to 700.
    const Case cases[] = {
        {"free: anywhere, even off the screen", {-120, -80}, free, {-120, -80}},
        {"snap: the left edge 10 px from the area's", {10, 300}, snap, {0, 300}},
        {"snap: 11 px is too far", {11, 300}, snap, {11, 300}},
        {"snap: past the edge counts too", {-7, 300}, snap, {0, 300}},
        {"snap: the right edge", {1195, 300}, snap, {1200, 300}},
        {"snap: the top onto the panel's edge, not the screen's", {300, 48}, snap, {300, 40}},
        {"snap: the bottom", {300, 709}, snap, {300, 700}},
        {"snap: a corner", {-4, 705}, snap, {0, 700}},
        {"snap: not near any edge", {500, 400}, snap, {500, 400}},
        {"inside: a move within the area", {320, 280}, inside, {320, 280}},
        {"inside: leaving on the left keeps x, y still moves", {-1, 250}, inside, {300, 250}},
        {"inside: the left edge may not reach the area's", {0, 300}, inside, {300, 300}},
        {"inside: leaving on the right", {1201, 310}, inside, {300, 310}},
        {"inside: up past the panel", {290, 39}, inside, {290, 300}},
        {"inside: down past the bottom", {290, 701}, inside, {290, 300}},
        {"inside and snap: refused, then 1 px in snaps on", {1, 300}, both, {0, 300}},
        {"inside and snap: x refused, y snaps", {-50, 45}, both, {300, 40}},
    };
    // Every case starts from the same frame, and the streamed text names any case that fails.
    for (const Case &c : cases)
        EXPECT_EQ(window_edges::dragTo(frame, c.proposed, area, c.rules), c.expected) << c.what;
}

TEST(WindowEdges, AWindowOutsideMayAlwaysComeBackIn)
{
    const Rules inside{false, true};
    // Half past the right edge and above the top: moving left or down is inward.
    const QRect out(1400, 10, 400, 300);
    // Both axes move toward the area (x 1400 to 1300, y 10 to 20), so both are allowed even though
    // the window stays partly outside.
    EXPECT_EQ(window_edges::dragTo(out, {1300, 20}, area, inside), QPoint(1300, 20));
    // ... but not further out.
    EXPECT_EQ(window_edges::dragTo(out, {1450, 5}, area, inside), QPoint(1400, 10));
    // Past the left edge: moving right is inward.
    const QRect left(-100, 300, 400, 300);
    EXPECT_EQ(window_edges::dragTo(left, {-60, 300}, area, inside), QPoint(-60, 300));
    EXPECT_EQ(window_edges::dragTo(left, {-160, 300}, area, inside), QPoint(-100, 300));
}

TEST(WindowEdges, SettlingAfterAWindowManagerMove)
{
    // Here 8 is within 10 of 0, and 45 is within 5 of 40.
    EXPECT_EQ(window_edges::snapped(QRect(8, 45, 400, 300), area), QPoint(0, 40));
    EXPECT_EQ(window_edges::snapped(QRect(1206, 702, 400, 300), area), QPoint(1200, 700));
    EXPECT_EQ(window_edges::snapped(QRect(500, 500, 400, 300), area), QPoint(500, 500));
    // A work area away from the origin (a second screen).
    EXPECT_EQ(window_edges::snapped(QRect(1605, 3, 400, 300), QRect(1600, 0, 1280, 1024)), QPoint(1600, 0));
}
