/*
 * Builds a frameless tool window holding a word-wrapped label, inset by Margin, and a size grip
 * that resizeEvent keeps in the bottom-right corner. Text comes in through setText, or through
 * showAt, which asks the track for the line at a position and offset. setText touches the label
 * only when the text differs from what it shows. An event filter on the label moves the window on
 * a left drag, through the window system when it can, otherwise by following the mouse and
 * snapping to screen edges. showEvent reapplies the opacity on every show and centres the window
 * only the first time.
 */
#include "SubtitleWindow.h"

#include "video/Subtitles.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QWindow>

namespace tavlo {

namespace {
constexpr int Margin = 3;
constexpr int GripSize = 17;
} // namespace

SubtitleWindow::SubtitleWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("TForm6"));
    setWindowTitle(QStringLiteral("Subtitles"));
    // Never take the focus from the video or the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setMinimumSize(400, 80);
    resize(840, 122);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_label->setWordWrap(true);
    // The whole label is the drag handle, hence the move cursor over it.
    m_label->setCursor(Qt::SizeAllCursor);
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(24);
    m_label->setFont(font);
    setTextColor(QColor(0, 255, 0));
    // The filter below sees the label's mouse events before the label does, which is how the drag
    // is caught.
    m_label->installEventFilter(this);

    m_grip = new QSizeGrip(this);
    m_grip->setObjectName(QStringLiteral("Image1"));
    m_grip->setFixedSize(GripSize, GripSize);
    QPalette gripPal = m_grip->palette();
    gripPal.setColor(QPalette::Window, Qt::black);
    gripPal.setColor(QPalette::Dark, QColor(160, 160, 160));
    gripPal.setColor(QPalette::Light, QColor(96, 96, 96));
    m_grip->setPalette(gripPal);
}

void SubtitleWindow::setText(const QString &text)
{
    if (text == m_label->text())
        return;
    m_label->setText(text);
}

QString SubtitleWindow::text() const
{
    return m_label->text();
}

void SubtitleWindow::setTextFont(const QFont &font)
{
    m_label->setFont(font);
}

QFont SubtitleWindow::textFont() const
{
    return m_label->font();
}

void SubtitleWindow::setTextColor(const QColor &color)
{
    // Colour goes through the palette's WindowText role, the role the label draws its text in;
    // textColor reads the same role back.
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, color);
    m_label->setPalette(pal);
}

QColor SubtitleWindow::textColor() const
{
    return m_label->palette().color(QPalette::WindowText);
}

void SubtitleWindow::showAt(const SubtitleTrack &track, qint64 positionMs, int offsetSeconds)
{
    setText(track.textAt(positionMs, offsetSeconds));
}

void SubtitleWindow::showEvent(QShowEvent *event)
{
    // Some window managers drop the opacity when the window is unmapped.
    setWindowOpacity(Alpha / 255.0);
    // m_placed limits the centring to the first show; later shows keep wherever the user left the
    // window.
    if (!m_placed) {
        m_placed = true;
        QRect area;
        // A visible owner's frame is the area to centre on; otherwise it is the available area of
        // the owner's screen, or of the primary screen when there is no owner.
        if (m_owner && m_owner->isVisible())
            area = m_owner->frameGeometry();
        else if (QScreen *s = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        if (area.isValid())
            move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

void SubtitleWindow::resizeEvent(QResizeEvent *event)
{
    // The grip is raised after the label is placed, so the label, which covers nearly all the
    // window, never hides it.
    m_label->setGeometry(rect().adjusted(Margin, Margin, -Margin, -Margin));
    m_grip->move(width() - GripSize, height() - GripSize);
    m_grip->raise();
    QWidget::resizeEvent(event);
}

bool SubtitleWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_label)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        // The window manager's own move where there is one (Wayland has no
        // other); otherwise we follow the mouse ourselves.
        if (QWindow *w = windowHandle(); w && w->startSystemMove())
            return true;
        m_dragging = true;
        // The press's offset from the frame's top-left, kept so the window holds the same grab
        // point while it follows the mouse.
        m_grabOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *me = static_cast<QMouseEvent *>(event);
            move(snapped(me->globalPosition().toPoint() - m_grabOffset));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Only a left release ends a drag that a left press began.
        if (m_dragging && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QPoint SubtitleWindow::snapped(QPoint topLeft) const
{
    // Snaps against the available area of the screen the window is on; with no screen the point is
    // returned unchanged.
    const QScreen *s = screen();
    if (!s)
        return topLeft;
    const QRect area = s->availableGeometry();
    const QSize size = frameGeometry().size();
    // The low edge is tested first. Within SnapDistance of either edge, the frame is made flush
    // with it. Example: area 0..1920, width 840, x = 1075 ends at 1915, 5 short of 1920, so x
    // becomes 1080.
    auto snap = [](int pos, int extent, int lo, int hi) {
        if (std::abs(pos - lo) <= SnapDistance)
            return lo;
        if (std::abs(pos + extent - hi) <= SnapDistance)
            return hi - extent;
        return pos;
    };
    // right() + 1 and bottom() + 1 turn QRect's inclusive last pixel into the outer edge, so a
    // snapped frame ends exactly at the border.
    return {snap(topLeft.x(), size.width(), area.left(), area.right() + 1),
            snap(topLeft.y(), size.height(), area.top(), area.bottom() + 1)};
}

} // namespace tavlo
