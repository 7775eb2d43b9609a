/*
 * Counts wheel units over one widget, vertical ones or else horizontal, and emits a step per 120;
 * every wheel event is swallowed.
 */
#include "WheelSteps.h"

#include <QWheelEvent>
#include <QWidget>

namespace tavlo {

WheelSteps::WheelSteps(QWidget *watched) : QObject(watched)
{
    watched->installEventFilter(this);
}

bool WheelSteps::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    const QPoint delta = wheel->angleDelta();
    // The remainder carries over: four 30-unit events give one step on the fourth.
    m_pending += delta.y() != 0 ? delta.y() : delta.x();
    constexpr int Notch = 120;
    while (m_pending >= Notch) {
        m_pending -= Notch;
        emit stepped(true);
    }
    while (m_pending <= -Notch) {
        m_pending += Notch;
        emit stepped(false);
    }
    wheel->accept();
    return true;
}

} // namespace tavlo
