#include "ControlBar.h"

#include "VolumeButtons.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/ui/SeekSlider.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

namespace tavlo {

using C = Command;

ControlBar::ControlBar(const ActionLookup &action, Options &options, QMenu *pauseMenu, QWidget *window)
    : m_pauseMenu(pauseMenu)
{
    setObjectName(QStringLiteral("ControlBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    auto button = [this, &action](C command, const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(action(command));
        b->setAutoRaise(true);
        b->setIconSize(QSize(22, 22));
        return b;
    };
    auto picture = [this](QStyle::StandardPixmap pixmap, const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(pixmap));
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        return b;
    };
    QToolButton *rewind = picture(QStyle::SP_MediaSeekBackward, "RewindImage");
    connect(rewind, &QToolButton::clicked, this, &ControlBar::rewindClicked);
    layout->addWidget(rewind);
    layout->addWidget(button(C::Previous, "ToolButton1"));
    layout->addWidget(button(C::Play, "ToolButton2"));
    QToolButton *pause = button(C::Pause, "ToolButton3");
    pause->setMenu(m_pauseMenu);
    pause->setPopupMode(QToolButton::MenuButtonPopup);
    layout->addWidget(pause);
    layout->addWidget(button(C::Stop, "ToolButton4"));
    layout->addWidget(button(C::Next, "ToolButton5"));
    layout->addSpacing(8);

    m_elapsed = new QLabel(QStringLiteral("00:00"), this);
    m_elapsed->setObjectName(QStringLiteral("Duration"));
    m_seek = new SeekSlider(this);
    connect(m_seek, &SeekSlider::dragging, this, &ControlBar::seekDragging);
    connect(m_seek, &QSlider::sliderMoved, this, [this](int value) {
        if (m_seek->isSliderDown())
            emit seekDragged(double(value) / SeekSlider::Steps);
    });
    connect(m_seek, &SeekSlider::seekRequested, this, &ControlBar::seekRequested);
    m_elapsed->installEventFilter(this);
    m_remaining = new QLabel(QStringLiteral("00:00"), this);
    m_remaining->setObjectName(QStringLiteral("Length"));
    QFont mono = m_elapsed->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    m_elapsed->setFont(mono);
    m_remaining->setFont(mono);
    layout->addWidget(m_elapsed);
    layout->addWidget(m_seek, 1);
    layout->addWidget(m_remaining);
    layout->addSpacing(8);
    QToolButton *down = button(C::VolumeDown, "ToolButton6");
    QToolButton *up = button(C::VolumeUp, "ToolButton7");
    layout->addWidget(down);
    layout->addWidget(up);
    layout->addWidget(button(C::Mute, "ToolButton8"));
    m_volumeButtons = new VolumeButtons(down, up, window, this);
    connect(m_volumeButtons, &VolumeButtons::stepRequested, this,
            [this](bool upward) { emit commandRequested(upward ? C::VolumeUp : C::VolumeDown); });
    m_volumeButtons->setPopupOnHover([store = &options] { return store->flag(opt::System_PoupVol); });
    QToolButton *forward = picture(QStyle::SP_MediaSeekForward, "ForwardImage");
    connect(forward, &QToolButton::clicked, this, &ControlBar::fastForwardClicked);
    layout->addWidget(forward);

    addKeys(window);
    m_seek->installEventFilter(this);
}

void ControlBar::addKeys(QWidget *window)
{
    // Keys of the window itself, ahead of the bindable table.
    auto key = [this, window](const char *sequence, auto emitter) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(sequence)), window);
        connect(shortcut, &QShortcut::activated, this, emitter);
    };
    key("Ctrl+Q", [this] { emit volumePopupToggled(m_volumeButtons->popupAnchor(m_volumeButtons->upButton(), -10)); });
    key("Ctrl+Alt+Down", [this] { emit timeJumpRequested(1, false); });
    key("Ctrl+Alt+Up", [this] { emit timeJumpRequested(1, true); });
    key("Shift+Alt+Down", [this] { emit timeJumpRequested(2, false); });
    key("Shift+Alt+Up", [this] { emit timeJumpRequested(2, true); });
}

void ControlBar::showClock(const QString &time, const QString &length, double fraction)
{
    m_elapsed->setText(time);
    m_remaining->setText(length);
    m_seek->showFraction(fraction);
}

void ControlBar::showTime(const QString &time)
{
    m_elapsed->setText(time);
}

void ControlBar::resetClock()
{
    m_elapsed->setText(QStringLiteral("00:00"));
    m_remaining->setText(QStringLiteral("00:00"));
    m_seek->setValue(0);
}

void ControlBar::setSeekEnabled(bool on)
{
    m_seek->setEnabled(on);
}

bool ControlBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_elapsed && event->type() == QEvent::MouseButtonPress) {
        emit timeLabelClicked();
        return true;
    }
    // The seek bar moves with the clock only; its wheel goes on up to the window.
    if (watched == m_seek && event->type() == QEvent::Wheel) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavlo
