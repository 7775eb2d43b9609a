/*
 * Pure geometry for the main window and the picture. A window-size command computes a target size,
 * keeps each dimension the minimum-size rule accepts, then clamps the result onto the work area.
 * fitVideoRect places the picture by aspect, margin and offsets, which ZoomPan steps by 5.
 */
#include "VideoGeometry.h"

namespace tavlo {

namespace {

constexpr int kStep = 4;
constexpr int kZoomStep = 5;
constexpr int kCoverMinWidth = 130;
constexpr int kCoverMinHeight = 110;

// Integer arithmetic: 700 times 0.7 in floating point truncates to 489.
int tenths(int length, int n)
{
    // The 64-bit product keeps large lengths from overflowing: 700 * 7 / 10 gives exactly 490.
    return int(qint64(length) * n / 10);
}

QSize targetSize(WindowSize command, QSize current, QSize area)
{
    switch (command) {
    case WindowSize::Mini:
        return {kMinWindowWidth, kMinWindowHeight};
    case WindowSize::Area30:
        return {kMinWindowWidth, tenths(area.height(), 3)};
    case WindowSize::Area40:
    case WindowSize::Area50:
    case WindowSize::Area60:
    case WindowSize::Area70:
    case WindowSize::Area80:
    case WindowSize::Area90: {
        // Area40 to Area90 are consecutive, so Area70 gives n = 7, and a 1920x1040 work area makes
        // 1344x728.
        const int n = 4 + (int(command) - int(WindowSize::Area40));
        return {tenths(area.width(), n), tenths(area.height(), n)};
    }
    case WindowSize::Grow:
        return current + QSize(kStep, kStep);
    case WindowSize::Shrink:
        return current - QSize(kStep, kStep);
    }
    return current;
}

} // namespace

QRect windowSizeCommand(WindowSize command, QRect window, QRect workArea, bool borderless)
{
    const QSize target = targetSize(command, window.size(), workArea.size());
    QSize size = window.size();
    // The width is tested against the old height, and the height against the possibly new width.
    // Shrinking a bordered 552x100 window aims at 548x96 and keeps both old values, since 548 is
    // under 550 and 96 under 98.
    if (acceptsResize({target.width(), size.height()}, borderless))
        size.setWidth(target.width());
    if (acceptsResize({size.width(), target.height()}, borderless))
        size.setHeight(target.height());
    return clampToWorkArea(QRect(window.topLeft(), size), workArea);
}

QRect clampToWorkArea(QRect window, QRect workArea)
{
    // QRect::right() is one less than left + width; work with edges instead.
    const int areaRight = workArea.x() + workArea.width();
    const int areaBottom = workArea.y() + workArea.height();
    int x = window.x();
    int y = window.y();
    // Right and bottom come first, then left and top, so a window wider than the area ends flush
    // with its left edge.
    if (x + window.width() > areaRight)
        x = areaRight - window.width();
    if (y + window.height() > areaBottom)
        y = areaBottom - window.height();
    if (x < workArea.x())
        x = workArea.x();
    if (y < workArea.y())
        y = workArea.y();
    return {QPoint(x, y), window.size()};
}

bool acceptsResize(QSize size, bool borderless)
{
    return borderless || (size.width() >= kMinWindowWidth && size.height() >= kMinWindowHeight);
}

QPoint centredOnScreen(QSize size, QRect screen)
{
    return {screen.x() + screen.width() / 2 - size.width() / 2, screen.y() + screen.height() / 2 - size.height() / 2};
}

bool coverFits(QSize panel)
{
    return panel.width() >= kCoverMinWidth && panel.height() >= kCoverMinHeight;
}

void ZoomPan::apply(ZoomCommand command)
{
    switch (command) {
    case ZoomCommand::NormalSize:
        margin = 0;
        break;
    case ZoomCommand::IncreaseSize:
        // The margin is taken off the surface, so a smaller one enlarges the picture; likewise
        // MoveRight lowers offsetX, because the offset is subtracted from the picture's left.
        margin -= kZoomStep;
        break;
    case ZoomCommand::DecreaseSize:
        margin += kZoomStep;
        break;
    case ZoomCommand::MoveRight:
        offsetX -= kZoomStep;
        break;
    case ZoomCommand::MoveLeft:
        offsetX += kZoomStep;
        break;
    case ZoomCommand::MoveUp:
        offsetY += kZoomStep;
        break;
    case ZoomCommand::MoveDown:
        offsetY -= kZoomStep;
        break;
    case ZoomCommand::Center:
        offsetX = 0;
        offsetY = 0;
        break;
    }
}

QRect fitVideoRect(QSize video, int width, int height, int margin, int offsetX, int offsetY)
{
    if (video.width() <= 0 || video.height() <= 0 || width <= 0 || height <= 0)
        return {};
    // Single precision on purpose: the rounding of the picture size follows it.
    const float f = float(video.height()) / float(video.width());
    const float g = float(height) / float(width);
    int w, h;
    // f above g means the video is relatively taller than the window, so the height limits it. A
    // 1920x1080 video in 800x600: f is 0.5625 and g 0.75, so w = 798 and h = int(448.875) = 448,
    // placed at (1, 76).
    if (f > g) {
        h = height - margin - 2;
        w = int(float(h) / f);
    } else {
        w = width - margin - 2;
        h = f < g ? int(f * float(w)) : height - margin - 2;
    }
    return QRect((width - w) / 2 - offsetX, (height - h) / 2 - offsetY, w, h);
}

} // namespace tavlo
