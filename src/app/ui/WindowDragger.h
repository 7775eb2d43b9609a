#pragma once

#include "app/WindowEdges.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class QWidget;

namespace tavlo {

// Moves a window while the left button drags one of its parts (the parts'
// children that take no mouse presses count as the part). The window manager
// moves it where it can, settled onto the desktop's edges once it is done;
// where it cannot, or while the window must stay inside the work area, the
// window follows the mouse by our own moves, which apply the edge rules as
// they go.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    // How long the window must rest after a window-manager move before it is settled.
    static constexpr int SettleMs = 300;

    WindowDragger(QWidget *handle, QWidget *window, std::function<window_edges::Rules()> rules);

    // The window manager moves the window from here on: once the window has
    // rested SettleMs, it is settled onto the nearby work-area edges.
    void followWindowManager();
    bool isFollowingWindowManager() const { return m_systemMove; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool press(const QPoint &global);
    bool drag(const QPoint &global);
    void follow(const QPoint &global);
    void settle();
    QRect workArea() const;

    QWidget *m_handle;
    QWidget *m_window;
    std::function<window_edges::Rules()> m_rules;
    QTimer m_settle;
    bool m_pressed = false;
    bool m_moving = false;
    bool m_systemMove = false; // the window manager has the window
    QPoint m_pressAt;          // global
    QPoint m_windowAt;         // the frame's top-left at the press
};

} // namespace tavlo
