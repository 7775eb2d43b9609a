/*
 * Filters the handle's mouse events and the window's move events. A left press on a normal window
 * records the pointer and the frame's top-left; once the pointer passes the drag distance, the
 * move goes to the window manager when keepInside is off and it accepts, otherwise each mouse move
 * places the window through window_edges::dragTo. During a window-manager move, every Move event
 * restarts the single-shot settle timer, and when it fires the window snaps to the work-area edges
 * if the rules ask.
 */
#include "WindowDragger.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

namespace tavlo {

WindowDragger::WindowDragger(QWidget *handle, QWidget *window, std::function<window_edges::Rules()> rules)
    : QObject(handle), m_handle(handle), m_window(window), m_rules(std::move(rules))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &WindowDragger::settle);
    m_handle->installEventFilter(this);
    m_window->installEventFilter(this);
}

QRect WindowDragger::workArea() const
{
    const QRect frame = m_window->frameGeometry();
    // The screen under the frame's centre, else the window's own screen, else an empty rectangle.
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = m_window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

bool WindowDragger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        // Each step of the window manager's move puts the settling off.
        if (event->type() == QEvent::Move && m_systemMove)
            m_settle.start();
        // Move events are only watched, never consumed.
        return false;
    }
    if (watched != m_handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The press is consumed only when press() accepts it, so a maximized or full-screen
        // window's handle gets its presses.
        return mouse->button() == Qt::LeftButton && press(mouse->globalPosition().toPoint());
    }
    case QEvent::MouseMove:
        return m_pressed && drag(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            m_moving = false;
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

bool WindowDragger::press(const QPoint &global)
{
    // Only a normal window moves; maximized or full-screen ones stay put.
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return false;
    m_pressed = true;
    m_moving = false;
    m_pressAt = global;
    m_windowAt = m_window->frameGeometry().topLeft();
    return true;
}

bool WindowDragger::drag(const QPoint &global)
{
    if (!m_moving) {
        // A click is not a drag.
        if ((global - m_pressAt).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return true;
        m_moving = true;
        // Keeping inside needs every step in our hands; otherwise the window
        // manager moves the window (X11 and Wayland alike) and we settle it after.
        QWindow *handle = m_window->windowHandle();
        // If startSystemMove is refused, this falls through and the window follows the mouse by
        // our own moves.
        if (!m_rules().keepInside && handle && handle->startSystemMove()) {
            // The window manager now drives the move, so later mouse moves on the handle are
            // ignored here.
            m_pressed = false;
            m_moving = false;
            followWindowManager();
            return true;
        }
    }
    follow(global);
    return true;
}

void WindowDragger::followWindowManager()
{
    m_systemMove = true;
    m_settle.start();
}

void WindowDragger::follow(const QPoint &global)
{
    const QRect frame = m_window->frameGeometry();
    // Example: pressed at (500, 300) with the window at (100, 100), a pointer at (530, 320) asks
    // for (130, 120), which dragTo may change by the rules.
    const QPoint to = window_edges::dragTo(frame, m_windowAt + (global - m_pressAt), workArea(), m_rules());
    if (to != frame.topLeft())
        m_window->move(to);
}

void WindowDragger::settle()
{
    // Cleared first, so Move events after settling no longer restart the timer.
    m_systemMove = false;
    if (!m_rules().snap || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = m_window->frameGeometry();
    const QPoint to = window_edges::snapped(frame, workArea());
    if (to != frame.topLeft())
        m_window->move(to);
}

} // namespace tavlo
