#include "app/ui/VolumePopup.h"

#include "app/ui/WheelSteps.h"

#include <QEvent>
#include <QHideEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlo {

namespace {

constexpr Qt::WindowFlags FramedFlags = Qt::Tool;
constexpr Qt::WindowFlags BareFlags = Qt::Tool | Qt::FramelessWindowHint;

} // namespace

VolumePopup::VolumePopup(QWidget *parent) : QWidget(parent, FramedFlags)
{
    setObjectName(QStringLiteral("TForm20"));
    setFixedSize(PopupWidth, PopupHeight);
    setAutoFillBackground(true);

    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("TrackBar1"));
    m_slider->setRange(0, top());
    m_slider->setValue(top());
    // The slider's own "up" is a lower position here, so keys and wheel move it the way it looks.
    m_slider->setInvertedAppearance(true);
    m_slider->setInvertedControls(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->addWidget(m_slider, 0, Qt::AlignHCenter);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { emit levelChanged(top() - position); });
    connect(new WheelSteps(m_slider), &WheelSteps::stepped, this, &VolumePopup::stepRequested);
}

void VolumePopup::setLevel(int level, int sensitivity)
{
    m_sensitivity = std::clamp(sensitivity, 1, 10);
    const QSignalBlocker block(m_slider);
    m_slider->setRange(0, top());
    m_slider->setValue(top() - std::clamp(level, 0, top()));
}

int VolumePopup::level() const
{
    return top() - m_slider->value();
}

void VolumePopup::openAt(QPoint topLeft, bool framed)
{
    const Qt::WindowFlags flags = framed ? FramedFlags : BareFlags;
    // An open pop-up keeps its frame: changing it would close and reopen the window under the pointer.
    if (!isVisible() && windowFlags() != flags)
        setWindowFlags(flags);
    move(topLeft);
    show();
    raise();
    activateWindow();
    m_slider->setFocus(Qt::PopupFocusReason);
}

void VolumePopup::toggleAt(QPoint topLeft, bool framed)
{
    if (isVisible())
        hide();
    else
        openAt(topLeft, framed);
}

void VolumePopup::setColour(const QColor &colour)
{
    m_colour = colour;
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

bool VolumePopup::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QWidget::event(event);
}

void VolumePopup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising the main window takes the pop-up along; only a real close is reported.
    if (!event->spontaneous())
        emit hidden();
}

} // namespace tavlo
