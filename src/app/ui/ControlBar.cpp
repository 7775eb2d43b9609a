/*
 * Builds the main window's control bar. The vertical layout holds a seek row (rewind, seek slider,
 * remaining-time label, forward) and a fixed spacer. The toolbar of command buttons, elapsed-time
 * label and volume-level button sits in no layout of the bar and is placed by hand. The spacer
 * reserves the toolbar's size, and placeToolbar sets the toolbar at an indent from the bar's
 * centre whenever the bar resizes, its layout changes or volumatic mode toggles. User actions go
 * out as signals, and the show and reset methods update the clock and seek position.
 */
#include "ControlBar.h"

#include "VolumeButtons.h"
#include "WindowDragger.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/ui/SeekSlider.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace tavlo {

using C = Command;

namespace {
// Bars rising to the right: the level, not a step up or down.
QIcon levelIcon(const QColor &colour)
{
    // Five bars, 4, 7, 10, 13 and 16 px tall, at x = 2, 6, 10, 14 and 18, all ending at y = 19.
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int i = 0; i < 5; ++i) {
        const int height = 4 + i * 3;
        painter.fillRect(QRect(2 + i * 4, 19 - height, 3, height), colour);
    }
    return QIcon(pixmap);
}
} // namespace

ControlBar::ControlBar(const ActionLookup &action, Options &options, QMenu *pauseMenu, QWidget *window)
    : m_pauseMenu(pauseMenu)
{
    setObjectName(QStringLiteral("ControlBar"));
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("ControlToolBar"));
    auto *tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    // Each button takes its command's action as default action, so its icon, enabled state and
    // check follow the action and a click triggers it.
    auto button = [this, &action](C command, const char *name) {
        auto *b = new QToolButton(m_toolbar);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(action(command));
        b->setAutoRaise(true);
        b->setIconSize(QSize(22, 22));
        return b;
    };
    // These buttons have no action; their clicks are passed on as the bar's own signals.
    auto picture = [this](QStyle::StandardPixmap pixmap, const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(pixmap));
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        return b;
    };

    // The seek row.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    auto *seekRow = new QHBoxLayout;
    seekRow->setSpacing(2);
    layout->addLayout(seekRow);
    QToolButton *rewind = picture(QStyle::SP_MediaSeekBackward, "RewindImage");
    connect(rewind, &QToolButton::clicked, this, &ControlBar::rewindClicked);
    seekRow->addWidget(rewind);
    m_seek = new SeekSlider(this);
    connect(m_seek, &SeekSlider::dragging, this, &ControlBar::seekDragging);
    connect(m_seek, &QSlider::sliderMoved, this, [this](int value) {
        // Only drags by the user are reported, not slider moves made by the code. The value is
        // sent as a fraction of SeekSlider::Steps.
        if (m_seek->isSliderDown())
            emit seekDragged(double(value) / SeekSlider::Steps);
    });
    connect(m_seek, &SeekSlider::seekRequested, this, &ControlBar::seekRequested);
    m_remaining = new QLabel(QStringLiteral("00:00"), this);
    m_remaining->setObjectName(QStringLiteral("Length"));
    seekRow->addWidget(m_seek, 1);
    seekRow->addWidget(m_remaining);
    QToolButton *forward = picture(QStyle::SP_MediaSeekForward, "ForwardImage");
    connect(forward, &QToolButton::clicked, this, &ControlBar::fastForwardClicked);
    seekRow->addWidget(forward);

    // The toolbar: transport, volume, the time label and the volume level.
    tools->addWidget(button(C::Previous, "ToolButton1"));
    tools->addWidget(button(C::Play, "ToolButton2"));
    QToolButton *pause = button(C::Pause, "ToolButton3");
    m_pause = pause;
    pause->setMenu(m_pauseMenu);
    // With MenuButtonPopup, the arrow opens the pause menu and the button face still triggers
    // Pause.
    pause->setPopupMode(QToolButton::MenuButtonPopup);
    tools->addWidget(pause);
    tools->addWidget(button(C::Stop, "ToolButton4"));
    tools->addWidget(button(C::Next, "ToolButton5"));
    tools->addSpacing(8);
    QToolButton *down = button(C::VolumeDown, "ToolButton6");
    QToolButton *up = button(C::VolumeUp, "ToolButton7");
    tools->addWidget(down);
    tools->addWidget(up);
    tools->addWidget(button(C::Mute, "ToolButton8"));
    m_elapsed = new QLabel(QStringLiteral("00:00"), m_toolbar);
    m_elapsed->setObjectName(QStringLiteral("Duration"));
    m_elapsed->setContentsMargins(4, 0, 4, 0);
    m_elapsed->installEventFilter(this);
    tools->addWidget(m_elapsed);
    m_volumeLevel = new QToolButton(m_toolbar);
    m_volumeLevel->setObjectName(QStringLiteral("VolumeLevel"));
    m_volumeLevel->setIcon(levelIcon(palette().color(QPalette::ButtonText)));
    m_volumeLevel->setToolTip(QStringLiteral("Volume level"));
    m_volumeLevel->setAutoRaise(true);
    m_volumeLevel->setIconSize(QSize(22, 22));
    tools->addWidget(m_volumeLevel);
    // A monospace font keeps the time labels from changing width as digits change.
    QFont mono = m_elapsed->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    m_elapsed->setFont(mono);
    m_remaining->setFont(mono);
    // The spacer starts at zero size; placeToolbar gives it the toolbar's size.
    m_toolbarRow = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(m_toolbarRow);

    m_volumeButtons = new VolumeButtons(down, up, window, this);
    connect(m_volumeButtons, &VolumeButtons::stepRequested, this,
            [this](bool upward) { emit commandRequested(upward ? C::VolumeUp : C::VolumeDown); });
    // The option is read each time the function is called, not once here, so a changed setting
    // takes effect without rebuilding.
    m_volumeButtons->setPopupOnHover([store = &options] { return store->flag(opt::System_PoupVol); });
    connect(m_volumeLevel, &QToolButton::clicked, this,
            [this] { emit volumePopupToggled(m_volumeButtons->popupAnchor(m_volumeLevel, -10)); });

    // The snap rules are likewise read from the options when the dragger asks for them.
    m_dragger = new WindowDragger(this, window, [store = &options] {
        return window_edges::Rules{store->flag(opt::Interface_Snap), store->flag(opt::Interface_DacBorder)};
    });

    // The filter lets the seek slider's wheel events pass up instead of moving it (see
    // eventFilter).
    m_seek->installEventFilter(this);
    placeToolbar();
}

void ControlBar::setVolumatic(bool on)
{
    m_volumatic = on;
    m_elapsed->setVisible(!on);
    m_volumeLevel->setVisible(!on);
    placeToolbar();
}

int ControlBar::toolbarIndent() const
{
    // A hidden label still has the width it would show at.
    const int indent = m_volumatic ? width() / 2 + m_elapsed->sizeHint().width() / 2 - 165 : width() / 2 - 167;
    return std::max(0, indent);
}

void ControlBar::placeToolbar()
{
    // Activating the toolbar's layout first makes sizeHint reflect buttons that were just shown or
    // hidden.
    m_toolbar->layout()->activate();
    const QSize size = m_toolbar->sizeHint();
    // The row keeps the toolbar's height and, as the bar's least width, its width.
    if (m_toolbarRow->sizeHint() != size) {
        m_toolbarRow->changeSize(size.width(), size.height(), QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout()->invalidate();
        layout()->activate();
    }
    m_toolbar->setGeometry(toolbarIndent(), m_toolbarRow->geometry().y(), size.width(), size.height());
}

void ControlBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToolbar();
}

bool ControlBar::event(QEvent *event)
{
    // The base class handles the event first; the toolbar is then placed against the updated
    // layout.
    const bool done = QWidget::event(event);
    // A button shown or hidden changes the toolbar's size.
    if (event->type() == QEvent::LayoutRequest)
        placeToolbar();
    // A skin or the desktop turned dark: the bars follow the text colour.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        m_volumeLevel->setIcon(levelIcon(palette().color(QPalette::ButtonText)));
    return done;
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
    // Besides the label texts, the slider is set back to its start.
    m_seek->setValue(0);
}

void ControlBar::setSeekEnabled(bool on)
{
    m_seek->setEnabled(on);
}

bool ControlBar::eventFilter(QObject *watched, QEvent *event)
{
    // A press of any mouse button on the elapsed label counts as a click and is not passed on.
    if (watched == m_elapsed && event->type() == QEvent::MouseButtonPress) {
        emit timeLabelClicked();
        return true;
    }
    // The seek bar moves with the clock only; its wheel goes on up to the window.
    if (watched == m_seek && event->type() == QEvent::Wheel) {
        // Ignoring the event while returning true keeps it from the slider but lets it go on to
        // the parent.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ControlBar::setPauseMenu(QMenu *menu)
{
    // The pointer is stored as well as given to the pause button.
    m_pauseMenu = menu;
    m_pause->setMenu(menu);
}

} // namespace tavlo
