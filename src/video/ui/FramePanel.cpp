/*
 * A floating panel with a title strip showing a time and a fixed-size picture area below it,
 * inside a one-pixel border. showAt() positions it from the cursor, clamped to the owner window.
 * setThumbnail() takes a grabber result as a copied QImage, and painting scales it into the area
 * keeping its shape.
 */
#include "FramePanel.h"

#include "video/ThumbnailGrabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace tavlo {

namespace {

constexpr int kBorder = 1;

int titleHeight(const QFontMetrics &metrics)
{
    return metrics.height() + 4;
}

} // namespace

FramePanel::FramePanel(QWidget *owner)
    // A tool-tip window: on top of the main window, never focused, placed
    // exactly where asked, gone with its owner.
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_owner(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("TForm34"));
    // The window is sized from the font, so the title strip fits one line of text plus 4 pixels.
    setFixedSize(PictureWidth + 2 * kBorder, titleHeight(fontMetrics()) + PictureHeight + 2 * kBorder);
}

void FramePanel::showAt(QPoint cursor, const QString &timeText)
{
    setTimeText(timeText);
    QRect frame;
    // The bounds are the owner window's frame, else the screen under the cursor, else the primary
    // screen; with none of these, an empty rectangle is used.
    if (m_owner)
        frame = m_owner->window()->frameGeometry();
    else if (QScreen *screen = QGuiApplication::screenAt(cursor))
        frame = screen->availableGeometry();
    else if (QGuiApplication::primaryScreen())
        frame = QGuiApplication::primaryScreen()->availableGeometry();
    move(placement(cursor, frame, size()));
    if (!isVisible())
        show();
    raise();
}

void FramePanel::setTimeText(const QString &text)
{
    // An unchanged time causes no repaint.
    if (text == m_time)
        return;
    m_time = text;
    setWindowTitle(text);
    update(titleRect());
}

void FramePanel::setThumbnail(const QImage &image)
{
    m_image = image;
    update(pictureArea());
}

void FramePanel::setThumbnail(const Thumbnail &thumbnail)
{
    // A job that found no frame leaves the last picture up.
    if (!thumbnail.isNull())
        setThumbnail(toImage(thumbnail));
}

void FramePanel::clearThumbnail()
{
    setThumbnail(QImage());
}

QPoint FramePanel::placement(QPoint cursor, const QRect &ownerFrame, QSize size)
{
    int left = cursor.x() - size.width() / 2;
    // QRect::right() is left + width - 1, hence the +1. The right clamp comes first, so when the
    // frame is too narrow the left edge plus EdgeMargin wins.
    left = std::min(left, ownerFrame.right() + 1 - EdgeMargin - size.width());
    left = std::max(left, ownerFrame.left() + EdgeMargin);
    return {left, cursor.y() - AboveCursor - size.height()};
}

QRect FramePanel::pictureRect(QSize image, const QRect &area)
{
    if (image.isEmpty() || area.isEmpty())
        return {};
    const QSize fitted = image.scaled(area.size(), Qt::KeepAspectRatio);
    // The image is fitted and centred: a 160x90 image in a 160x120 area is drawn 15 pixels below
    // the area's top.
    return {area.left() + (area.width() - fitted.width()) / 2, area.top() + (area.height() - fitted.height()) / 2,
            fitted.width(), fitted.height()};
}

QString FramePanel::formatTime(qint64 position)
{
    // Positions are in 100-ns units: 37,250,000,000 is 3725 s, shown as 01:02:05. Hours are not
    // wrapped and can run past two digits.
    const qint64 seconds = std::max<qint64>(position, 0) / 10'000'000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QImage FramePanel::toImage(const Thumbnail &thumbnail)
{
    // The size check keeps QImage from reading past the bytes, and copy() detaches the image from
    // the thumbnail's buffer, which QImage only borrows.
    if (thumbnail.isNull() || thumbnail.rgb.size() < qsizetype(thumbnail.width) * 3 * thumbnail.height)
        return {};
    return QImage(reinterpret_cast<const uchar *>(thumbnail.rgb.constData()), thumbnail.width, thumbnail.height,
                  thumbnail.width * 3, QImage::Format_RGB888)
        .copy();
}

QRect FramePanel::titleRect() const
{
    return {kBorder, kBorder, PictureWidth, titleHeight(fontMetrics())};
}

QRect FramePanel::pictureArea() const
{
    return {kBorder, kBorder + titleHeight(fontMetrics()), PictureWidth, PictureHeight};
}

void FramePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Filling everything in Mid first leaves that colour showing as the border, since the title
    // and picture areas are inset by kBorder.
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    painter.fillRect(titleRect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(titleRect().adjusted(4, 0, -4, 0), Qt::AlignCenter, m_time);
    painter.fillRect(pictureArea(), Qt::black);
    if (!m_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(m_image.size(), pictureArea()), m_image);
    }
}

} // namespace tavlo
