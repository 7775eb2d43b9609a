/*
 * Table-driven tests for the window and video geometry helpers: window size commands, clamping to
 * a work area, the minimum window size, centring on a screen, whether a cover fits, fitting a
 * picture into a window, and zoom-and-pan steps. Each test builds an array of cases and runs every
 * row through the function under test. SCOPED_TRACE adds the row's name or sizes to any failure
 * report. The helpers are pure, so no setup and no call order are needed.
 */
#include "video/VideoGeometry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

using namespace tavlo;

namespace {

// One row for windowSizeCommand: a command applied to the current window rectangle inside a work
// area, and the rectangle it must return.
struct SizeCase {
    const char *name;
    WindowSize command;
    QRect window;
    QRect workArea;
    // Without a border the window may go under 550x98, as the shrink cases show: 550x98 shrinks to
    // 546x94.
    bool borderless;
    QRect expected;
};

} // namespace

// Found by gtest through argument-dependent lookup to print a failed comparison.
static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

TEST(VideoGeometry, WindowSizeCommands)
{
    // A work area at the origin, so each area fraction is a plain product, such as 0.5 of
    // 1920x1040 giving 960x520.
    const QRect full(0, 0, 1920, 1040);
    // Starts at 400,300, so from 0.8 upward the new size runs past the right and bottom edges.
    const QRect fullWindow(400, 300, 900, 600);
    // A panel across the top, and a width where 0.4 of it is under the minimum.
    const QRect offset(0, 28, 1280, 772);
    // With this window at 300,150, 0.9 of the area gives 1152x694, which would end at 1452 and
    // 844; the window is moved back to 1280 - 1152 = 128 and 800 - 694 = 106.
    const QRect offsetWindow(300, 150, 700, 500);

    // Grow adds 4 to each side and Shrink takes 4 away. A grown window that would cross the area's
    // edges moves back: 1020 + 904 passes 1920, so x becomes 1016.
    const SizeCase cases[] = {
        {"mini", WindowSize::Mini, fullWindow, full, false, {400, 300, 550, 98}},
        {"0.3 keeps the minimum width", WindowSize::Area30, fullWindow, full, false, {400, 300, 550, 312}},
        {"0.4", WindowSize::Area40, fullWindow, full, false, {400, 300, 768, 416}},
        {"0.5", WindowSize::Area50, fullWindow, full, false, {400, 300, 960, 520}},
        {"0.6", WindowSize::Area60, fullWindow, full, false, {400, 300, 1152, 624}},
        {"0.7", WindowSize::Area70, fullWindow, full, false, {400, 300, 1344, 728}},
        {"0.8 pulled back from right and bottom", WindowSize::Area80, fullWindow, full, false, {384, 208, 1536, 832}},
        {"0.9 pulled back from right and bottom", WindowSize::Area90, fullWindow, full, false, {192, 104, 1728, 936}},
        {"grow", WindowSize::Grow, fullWindow, full, false, {400, 300, 904, 604}},
        {"shrink", WindowSize::Shrink, fullWindow, full, false, {400, 300, 896, 596}},
        {"grow into the corner", WindowSize::Grow, {1020, 440, 900, 600}, full, false, {1016, 436, 904, 604}},

        {"offset: mini", WindowSize::Mini, offsetWindow, offset, false, {300, 150, 550, 98}},
        {"offset: 0.3 truncates", WindowSize::Area30, offsetWindow, offset, false, {300, 150, 550, 231}},
        {"offset: 0.4 width under the minimum stays", WindowSize::Area40, offsetWindow, offset, false,
         {300, 150, 700, 308}},
        {"offset: 0.4 borderless", WindowSize::Area40, offsetWindow, offset, true, {300, 150, 512, 308}},
        {"offset: 0.5", WindowSize::Area50, offsetWindow, offset, false, {300, 150, 640, 386}},
        {"offset: 0.6", WindowSize::Area60, offsetWindow, offset, false, {300, 150, 768, 463}},
        {"offset: 0.7", WindowSize::Area70, offsetWindow, offset, false, {300, 150, 896, 540}},
        {"offset: 0.8 pulled back from the right", WindowSize::Area80, offsetWindow, offset, false,
         {256, 150, 1024, 617}},
        {"offset: 0.9 pulled back from right and bottom", WindowSize::Area90, offsetWindow, offset, false,
         {128, 106, 1152, 694}},
        {"offset: a window over the panel comes down onto the area", WindowSize::Mini, {50, 10, 700, 500}, offset,
         false, {50, 28, 550, 98}},

        {"0.7 of 700 is 490, not 489", WindowSize::Area70, {0, 0, 600, 400}, {0, 0, 1000, 700}, false,
         {0, 0, 700, 490}},
        {"0.3 too low for the minimum keeps the height", WindowSize::Area30, {0, 0, 600, 200}, {0, 0, 800, 300},
         false, {0, 0, 550, 200}},

        {"shrink at the minimum is refused", WindowSize::Shrink, {10, 10, 550, 98}, full, false, {10, 10, 550, 98}},
        {"shrink at the minimum without a border", WindowSize::Shrink, {10, 10, 550, 98}, full, true,
         {10, 10, 546, 94}},
        {"shrink refuses only the width", WindowSize::Shrink, {10, 10, 552, 300}, full, false, {10, 10, 552, 296}},
        {"shrink refuses only the height", WindowSize::Shrink, {10, 10, 600, 100}, full, false, {10, 10, 596, 100}},
        {"a refused size is still clamped", WindowSize::Shrink, {-30, 10, 550, 98}, full, false, {0, 10, 550, 98}},
    };
    // Each row calls the helper alone, so one failing row does not hide the others.
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowSizeCommand(c.command, c.window, c.workArea, c.borderless), c.expected);
    }
}

TEST(VideoGeometry, ClampToWorkArea)
{
    // A window 600 wide fits with its left edge at most 1280 - 600 = 680.
    const QRect top(0, 28, 1280, 772); // a panel across the top: edges at 28 and 800
    // A dock on the left: the left edge is held at 64 or more, and a 600-wide window starts at
    // 1920 - 600 = 1320 or less.
    const QRect left(64, 0, 1856, 1080); // a dock on the left: edges at 64 and 1920
    // Only the top-left corner is checked. The size must come back unchanged, as the comparison
    // below builds the rectangle from the window's own size.
    const struct {
        const char *name;
        QRect area;
        QRect window;
        QPoint expected;
    } cases[] = {
        {"inside", top, {100, 100, 600, 400}, {100, 100}},
        {"touching right and bottom edges", top, {680, 400, 600, 400}, {680, 400}},
        {"negative left", top, {-20, 100, 600, 400}, {0, 100}},
        {"above the area", top, {10, 5, 600, 400}, {10, 28}},
        {"negative top", top, {10, -40, 600, 400}, {10, 28}},
        {"past the right", top, {900, 100, 600, 400}, {680, 100}},
        {"past the bottom", top, {10, 600, 600, 400}, {10, 400}},
        {"past both", top, {1000, 700, 600, 400}, {680, 400}},
        {"larger than the area keeps the top-left on it", top, {200, 100, 1400, 900}, {0, 28}},
        {"over the dock", left, {20, 50, 600, 400}, {64, 50}},
        {"past the right beside a dock", left, {1500, 50, 600, 400}, {1320, 50}},
        {"wider than the area beside a dock", left, {100, 0, 2000, 400}, {64, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A window larger than the area is pinned to the area's top-left and keeps its size.
        EXPECT_EQ(clampToWorkArea(c.window, c.area), QRect(c.expected, c.window.size()));
    }
}

TEST(VideoGeometry, MinimumWindowSize)
{
    // With a border, a size is accepted only when both sides reach 550x98. Without one, smaller
    // sizes such as 100x40 are accepted.
    const struct {
        QSize size;
        bool borderless;
        bool accepted;
    } cases[] = {
        {{550, 98}, false, true},  {{549, 98}, false, false}, {{550, 97}, false, false},
        {{1200, 50}, false, false}, {{300, 800}, false, false}, {{100, 40}, true, true},
        {{549, 97}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " borderless "
                                        << c.borderless);
        EXPECT_EQ(acceptsResize(c.size, c.borderless), c.accepted);
    }
}

// Half the window is taken from the screen's centre on each axis, using integer division on each
// half.
TEST(VideoGeometry, CentredOnScreenTakesWholeHalves)
{
    // A window larger than the screen is placed at negative coordinates; it is not pulled back
    // onto the screen.
    const struct {
        QSize window;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {{600, 400}, {0, 0, 1920, 1080}, {660, 340}},
        {{551, 99}, {0, 0, 1024, 768}, {237, 335}}, // 512 - 275 and 384 - 49, not (1024 - 551) / 2
        {{800, 600}, {1920, 0, 1280, 1024}, {2160, 212}},
        {{2000, 1200}, {0, 0, 1920, 1080}, {-40, -60}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        EXPECT_EQ(centredOnScreen(c.window, c.screen), c.expected);
    }
}

TEST(VideoGeometry, CoverNeedsRoom)
{
    // A panel fits the cover only when it is at least 130 wide and 110 high. A zero-sized panel
    // does not fit.
    const struct {
        QSize panel;
        bool fits;
    } cases[] = {
        {{130, 110}, true}, {{129, 110}, false}, {{130, 109}, false}, {{640, 360}, true}, {{0, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.panel.width() << "x" << c.panel.height());
        EXPECT_EQ(coverFits(c.panel), c.fits);
    }
}

TEST(VideoGeometry, FitVideoRectFollowsTheFitRules)
{
    // The window is width by height. A positive margin shrinks the picture and a negative one
    // enlarges it. dx and dy are subtracted from the position.
    struct Case {
        QSize video;
        int width, height, margin, dx, dy;
        QRect expected;
    };
    // A one-pixel frame is kept on each side: 800x600 leaves 798x598 at 1,1. Margin 100 gives
    // 698x498 at 51,51, half of the margin on each side.
    const Case cases[] = {
        // Same ratio: the whole window less the frame.
        {{320, 240}, 800, 600, 0, 0, 0, {1, 1, 798, 598}},
        // Taller picture: full height, width h / f truncated (598 / 1.3333 = 448.5).
        {{240, 320}, 800, 600, 0, 0, 0, {176, 1, 448, 598}},
        // Wider picture: full width, height f x w truncated (0.41667 x 798 = 332.5).
        {{1920, 800}, 800, 600, 0, 0, 0, {1, 134, 798, 332}},
        // A positive margin shrinks, a negative one enlarges past the window.
        {{320, 240}, 800, 600, 100, 0, 0, {51, 51, 698, 498}},
        {{320, 240}, 800, 600, -100, 0, 0, {-49, -49, 898, 698}},
        {{1920, 800}, 800, 600, -101, 0, 0, {-49, 113, 899, 374}},
        // Offsets move the picture left and up.
        {{320, 240}, 800, 600, 0, 10, -20, {-9, 21, 798, 598}},
        // Odd spare space: the halves are whole pixels.
        {{100, 100}, 201, 100, 0, 0, 0, {51, 1, 98, 98}},
        // Nothing to place.
        {{0, 0}, 800, 600, 0, 0, 0, {}},
        {{320, 240}, 0, 600, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.video.width() << "x" << c.video.height() << " in " << c.width << "x"
                                          << c.height << " margin " << c.margin);
        // An empty video size or a zero window dimension gives an empty QRect.
        const QRect r = fitVideoRect(c.video, c.width, c.height, c.margin, c.dx, c.dy);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

TEST(VideoGeometry, ZoomAndPanCommands)
{
    using C = ZoomCommand;
    // Each step is 5. IncreaseSize lowers the margin and DecreaseSize raises it. MoveRight and
    // MoveDown subtract from the offsets, while MoveLeft and MoveUp add to them.
    const struct {
        const char *name;
        std::initializer_list<C> commands;
        ZoomPan expected;
    } cases[] = {
        {"starts at zero", {}, {0, 0, 0}},
        {"increase twice", {C::IncreaseSize, C::IncreaseSize}, {-10, 0, 0}},
        {"decrease", {C::DecreaseSize}, {5, 0, 0}},
        {"move right subtracts", {C::MoveRight}, {0, -5, 0}},
        {"move left adds", {C::MoveLeft, C::MoveLeft}, {0, 10, 0}},
        {"move up adds", {C::MoveUp}, {0, 0, 5}},
        {"move down subtracts", {C::MoveDown, C::MoveDown, C::MoveDown}, {0, 0, -15}},
        {"steps cancel", {C::MoveRight, C::MoveLeft, C::IncreaseSize, C::DecreaseSize}, {0, 0, 0}},
        {"normal size keeps the offsets", {C::IncreaseSize, C::MoveRight, C::MoveUp, C::NormalSize}, {0, -5, 5}},
        {"center keeps the margin", {C::DecreaseSize, C::MoveLeft, C::MoveDown, C::Center}, {5, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A default ZoomPan starts with all three values at zero. Commands are applied in list
        // order, on top of the state they left.
        ZoomPan state;
        for (C command : c.commands)
            state.apply(command);
        EXPECT_EQ(state.margin, c.expected.margin);
        EXPECT_EQ(state.offsetX, c.expected.offsetX);
        EXPECT_EQ(state.offsetY, c.expected.offsetY);
    }
}
