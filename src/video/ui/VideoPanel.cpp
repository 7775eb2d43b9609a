#include "VideoPanel.h"

#include "video/VideoGeometry.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEngine>

namespace tavlo {

namespace {
// Painted only by the video sink: Qt must keep its hands off it.
class NativeSurface : public QWidget {
public:
    explicit NativeSurface(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPaintEngine *paintEngine() const override { return nullptr; }
};
} // namespace

VideoPanel::VideoPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoPanel"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    m_surface = new NativeSurface(this);
    m_surface->setObjectName(QStringLiteral("VideoSurface"));
    m_surface->hide();
}

quintptr VideoPanel::surfaceId()
{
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
    if (!videoSize.isEmpty())
        m_surface->setGeometry(fitVideoRect(videoSize, width(), height(), margin, offsetX, offsetY));
    update(); // the bars around a smaller picture
}

void VideoPanel::reset()
{
    m_videoSize = QSize();
    m_surface->hide();
    m_surface->setGeometry(rect());
}

void VideoPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_videoSize.isEmpty())
        fit(m_videoSize, m_margin, m_offsetX, m_offsetY);
    else
        m_surface->setGeometry(rect());
    emit resized();
}

void VideoPanel::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
}

void VideoPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace tavlo
