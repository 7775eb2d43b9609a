/*
 * Hosts the video in a black panel. A native child surface with no paint engine is handed to the
 * video sink through surfaceId. fit places that surface with fitVideoRect for the stored video
 * size, margin and offsets, and does so again on each resize while a size is set. A cover picture,
 * made on first use, lies under the surface and is shown only when coverFits allows it for the
 * panel's size. With setDragsWindow on, left drags move the window, and a filter on the surface
 * reports pointer moves and left releases as fractions of its size unless a drag is under way.
 */
#include "VideoPanel.h"

#include "video/VideoGeometry.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyleHints>
#include <QWindow>

namespace tavlo {

namespace {
// Painted only by the video sink: Qt must keep its hands off it.
class NativeSurface : public QWidget {
public:
    explicit NativeSurface(QWidget *parent) : QWidget(parent)
    {
        // A native window gives the sink a window id of its own. PaintOnScreen together with a
        // null paintEngine keeps Qt from painting into the surface, and the other two attributes
        // stop Qt from clearing its background.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPaintEngine *paintEngine() const override { return nullptr; }
};
} // namespace

// As large as fits, keeping its shape, centred; clicks go through to the panel.
class CoverPicture : public QWidget {
public:
    explicit CoverPicture(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("CoverPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        // Scaled to fit inside while keeping the ratio: a 400×300 picture in a 1000×500 panel
        // becomes 666×500, drawn at x 167.
        const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                           m_picture);
    }

private:
    QPixmap m_picture;
};

VideoPanel::VideoPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoPanel"));
    // The black background is what shows as bars around a picture smaller than the panel.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    m_surface = new NativeSurface(this);
    m_surface->setObjectName(QStringLiteral("VideoSurface"));
    m_surface->setMouseTracking(true);
    // Mouse tracking lets moves reach the filter without a button held, and the filter turns them
    // into pointerMoved and pointerClicked.
    m_surface->installEventFilter(this);
    // Hidden until surfaceId asks for it.
    m_surface->hide();
}

quintptr VideoPanel::surfaceId()
{
    // Sized to the whole panel before the id is taken, so the sink starts with a full window;
    // winId creates the native window when it does not exist yet.
    m_surface->setGeometry(rect());
    m_surface->show();
    return quintptr(m_surface->winId());
}

void VideoPanel::fit(QSize videoSize, int margin, int offsetX, int offsetY)
{
    m_videoSize = videoSize;
    m_margin = margin;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    // An empty size only stores the values; the surface keeps its geometry until a real size
    // arrives.
    if (!videoSize.isEmpty())
        m_surface->setGeometry(fitVideoRect(videoSize, width(), height(), margin, offsetX, offsetY));
    update(); // the bars around a smaller picture
}

void VideoPanel::setCoverPicture(const QPixmap &picture)
{
    if (!m_cover) {
        m_cover = new CoverPicture(this);
        // lower() puts the cover below every sibling, the surface included, so the video covers it
        // once the surface is showing.
        m_cover->lower(); // under the video surface
    }
    m_cover->setPicture(picture);
    placeCover();
}

void VideoPanel::placeCover()
{
    if (!m_cover)
        return;
    m_cover->setGeometry(rect());
    m_cover->setVisible(coverFits(size()));
}

void VideoPanel::reset()
{
    // With the size cleared, later resizes make the surface fill the panel instead of refitting
    // it.
    m_videoSize = QSize();
    m_surface->hide();
    m_surface->setGeometry(rect());
}

void VideoPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refits with the stored margin and offsets, because fitVideoRect depends on the panel's width
    // and height.
    if (!m_videoSize.isEmpty())
        fit(m_videoSize, m_margin, m_offsetX, m_offsetY);
    else
        m_surface->setGeometry(rect());
    placeCover();
    emit resized();
}

void VideoPanel::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
}

void VideoPanel::mousePressEvent(QMouseEvent *event)
{
    // An ignored event goes on to the parent, so clicks still work there when dragging is off or
    // another button is used.
    if (!m_dragsWindow || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_moving = false;
    m_pressAt = event->globalPosition().toPoint();
    // The press point and the window's position are kept so each move can place the window by the
    // distance travelled.
    m_windowAt = window()->pos();
}

void VideoPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    const QPoint way = event->globalPosition().toPoint() - m_pressAt;
    if (!m_moving) {
        // A click or a double click is not a drag.
        if (way.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return;
        // For example, with a drag distance of 10, moving 6 right and 3 down (length 9) still
        // counts as a click.
        m_moving = true;
        // The window manager moves it where there is one (X11 and Wayland
        // alike); without one the window follows the mouse from here.
        QWindow *handle = window()->windowHandle();
        if (handle && handle->startSystemMove()) {
            // The window system runs the move from here on, so the panel stops following this
            // press.
            m_pressed = false;
            return;
        }
    }
    // Without a system move, the window goes to its position at the press plus the distance
    // travelled.
    window()->move(m_windowAt + way);
}

void VideoPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    m_moving = false;
}

void VideoPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

bool VideoPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A surface with no width or height is passed over, since the fractions below divide by those
    // sizes.
    if (watched != m_surface || m_surface->width() <= 0 || m_surface->height() <= 0)
        return QWidget::eventFilter(watched, event);
    const auto fraction = [this](const QMouseEvent *mouse) {
        // Position divided by size: x 320 on a 640-wide surface gives 0.5.
        return QPointF(mouse->position().x() / m_surface->width(), mouse->position().y() / m_surface->height());
    };
    // While the panel is dragging the window, moves and releases are not reported, so the end of a
    // drag is not taken as a click on the picture.
    if (event->type() == QEvent::MouseMove && !m_moving)
        emit pointerMoved(fraction(static_cast<QMouseEvent *>(event)));
    else if (event->type() == QEvent::MouseButtonRelease && !m_moving &&
             static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        emit pointerClicked(fraction(static_cast<QMouseEvent *>(event)));
    // The event is not consumed; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

} // namespace tavlo
