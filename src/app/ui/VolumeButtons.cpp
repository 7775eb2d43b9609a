/*
 * Watches the two volume buttons through an event filter. A left press makes the hint label if
 * there is none, resets the tick count and starts the repeat timer; from the sixth tick on, each
 * tick asks for a step, until release or leaving stops it. showHint only shows text while the
 * label exists, and the hint timer deletes the label a second after the last text. A right click
 * on Up, or entering a button when the hover callback agrees, asks for the pop-up.
 */
#include "VolumeButtons.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace tavlo {

VolumeButtons::VolumeButtons(QToolButton *down, QToolButton *up, QWidget *window, QObject *parent)
    : QObject(parent), m_down(down), m_up(up), m_window(window)
{
    m_repeat.setInterval(RepeatMs);
    // With RepeatMs 40 and RepeatDelayTicks 6, the first step comes 240 ms after the press, then
    // one every 40 ms while the button is held.
    connect(&m_repeat, &QTimer::timeout, this, [this] {
        if (++m_ticks >= RepeatDelayTicks)
            emit stepRequested(m_upward);
    });
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(HintMs);
    // Once the label is gone the QPointer reads null, so showHint does nothing until the next
    // press makes a new label.
    connect(&m_hintTimer, &QTimer::timeout, this, [this] {
        if (m_hint)
            m_hint->deleteLater();
    });
    m_down->installEventFilter(this);
    m_up->installEventFilter(this);
}

VolumeButtons::~VolumeButtons()
{
    // The label is made without a parent, so nothing else deletes it; the QPointer makes this a
    // no-op once the timer has already removed it.
    delete m_hint;
}

QPoint VolumeButtons::popupAnchor(const QToolButton *button, int dx) const
{
    const QRect frame = m_window->frameGeometry();
    const int buttonLeft = button->mapTo(m_window, QPoint(0, 0)).x();
    // Example: a frame at left 50, top 100 and 500 high, with the button 200 px into the window
    // and dx −10, gives (240, 570).
    return {frame.left() + buttonLeft + dx, frame.top() + frame.height() - 30};
}

void VolumeButtons::showHint(const QString &text)
{
    if (!m_hint)
        return;
    m_hint->setText(text);
    m_hint->adjustSize();
    const QRect frame = m_window->frameGeometry();
    // The label's top-left sits 50 px left of the frame's middle at its vertical middle.
    m_hint->move(frame.left() + frame.width() / 2 - 50, frame.top() + frame.height() / 2);
    m_hint->show();
    m_hintTimer.start();
}

void VolumeButtons::release()
{
    // Only a running repeat reports held(false), so leaving a button that was never pressed emits
    // nothing.
    if (!m_repeat.isActive())
        return;
    m_repeat.stop();
    emit held(false);
}

bool VolumeButtons::eventFilter(QObject *watched, QEvent *event)
{
    const bool isUp = watched == m_up;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton && isUp) {
            emit popupRequested(popupAnchor(m_up, -10), true);
            // The right press is swallowed, so the button itself never sees it.
            return true;
        }
        if (mouse->button() != Qt::LeftButton)
            break;
        // A press brings a fresh hint for the steps that follow.
        if (!m_hint) {
            m_hint = new QLabel;
            m_hint->setObjectName(QStringLiteral("VolumeHint"));
            m_hint->setWindowFlags(Qt::ToolTip);
            m_hint->setTextFormat(Qt::PlainText);
            m_hint->setMargin(3);
        }
        m_upward = isUp;
        m_ticks = 0;
        m_repeat.start();
        emit held(true);
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        release();
        break;
    case QEvent::Enter:
        if (m_popupOnHover && m_popupOnHover())
            emit popupRequested(popupAnchor(static_cast<QToolButton *>(watched), -5), false);
        break;
    default:
        break;
    }
    // Left presses, releases and Enter still reach the button, so its own click behaviour is kept.
    return QObject::eventFilter(watched, event);
}

} // namespace tavlo
