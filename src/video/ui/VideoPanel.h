#pragma once

#include <QPoint>
#include <QPointF>
#include <QWidget>

class QPixmap;

namespace tavlo {

class CoverPicture;

// Where a video is drawn: a black panel with a native child window that the
// video sink paints into. The child is placed to fit the picture, which works
// with every sink whether or not it can scale into a part of its window.
class VideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoPanel(QWidget *parent = nullptr);

    // The native window for the video sink.
    quintptr surfaceId();
    QWidget *surface() const { return m_surface; }

    // Places the picture for a video of `videoSize` with the zoom margin and offsets.
    void fit(QSize videoSize, int margin = 0, int offsetX = 0, int offsetY = 0);
    // Back to an empty panel: the surface fills it.
    void reset();
    // The picture shown under the video; the panel hides it while it is
    // narrower than 130 or lower than 110 pixels.
    void setCoverPicture(const QPixmap &picture);
    // Dragging with the left button moves the window the panel is in.
    void setDragsWindow(bool on) { m_dragsWindow = on; }

signals:
    void resized();
    void doubleClicked();
    void contextMenuRequested(const QPoint &globalPos);
    // The pointer over the picture and a left click on it, as fractions of
    // the picture's width and height (a DVD's buttons answer them).
    void pointerMoved(QPointF where);
    void pointerClicked(QPointF where);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCover();

    QWidget *m_surface = nullptr;
    CoverPicture *m_cover = nullptr;
    QSize m_videoSize;
    int m_margin = 0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    bool m_dragsWindow = false;
    bool m_pressed = false; // the left button went down on the panel
    bool m_moving = false;  // ... and the drag has begun
    QPoint m_pressAt;       // global
    QPoint m_windowAt;
};

} // namespace tavlo
