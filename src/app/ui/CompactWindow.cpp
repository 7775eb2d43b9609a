/*
 * Implements the compact tool window and two helper widgets: a three-state on-top check box and a
 * click-to-seek bar. The window builds its buttons, volume slider, time label, check box and seek
 * bar, wires the transport and exit buttons to the given actions, and reports everything else
 * through signals. Outside code keeps it current through setters. m_settingVolume stops those
 * setter changes from echoing back as volumeChanged, and m_restyling stops the hide and show
 * caused by an on-top change from reaching shownChanged. A left drag moves the window, through the
 * window manager when it can and by hand otherwise.
 */
#include "CompactWindow.h"
#include "WheelSteps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tavlo {

OnTopCheckBox::OnTopCheckBox(QWidget *parent) : QCheckBox(parent)
{
    // Tristate makes PartiallyChecked a reachable state, which nextCheckState cycles through.
    setTristate(true);
}

void OnTopCheckBox::nextCheckState()
{
    // The cycle is unticked → ticked → grey → unticked. applyOnTop turns grey straight back into
    // unticked.
    switch (checkState()) {
    case Qt::Unchecked:
        setCheckState(Qt::Checked);
        break;
    case Qt::Checked:
        setCheckState(Qt::PartiallyChecked);
        break;
    case Qt::PartiallyChecked:
        setCheckState(Qt::Unchecked);
        break;
    }
}

CompactSeekBar::CompactSeekBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeekBar"));
    setMinimumHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void CompactSeekBar::setFraction(double fraction)
{
    // Out-of-range input is clamped, so 1.3 fills the whole bar. An unchanged value skips the
    // repaint.
    fraction = qBound(0.0, fraction, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
}

void CompactSeekBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    // The filled width is truncated to whole pixels: a 200 px bar at 0.25 fills 50 px.
    p.fillRect(QRect(0, 0, int(width() * m_fraction), height()), palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::Mid));
    // Shrinking the rect by one pixel keeps the right and bottom edges of the outline inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CompactSeekBar::mousePressEvent(QMouseEvent *event)
{
    // A zero width would divide by zero below, so the event goes to the base class instead.
    if (event->button() != Qt::LeftButton || width() <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // x is clamped to 0..width. A click at 150 on a 200 px bar sets 0.75 and emits clicked(150,
    // 200).
    const int x = qBound(0, event->position().toPoint().x(), width());
    setFraction(double(x) / width());
    emit clicked(x, width());
}

namespace {
QToolButton *transportButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// Qt::Tool makes this a tool window, not a normal top-level window.
CompactWindow::CompactWindow(Actions actions, QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TForm32"));
    setWindowTitle(QStringLiteral("Small Panel"));

    m_previous = transportButton(this, "PreviousButton", QStringLiteral("Previous"), QStyle::SP_MediaSkipBackward);
    m_pause = transportButton(this, "PauseButton", QStringLiteral("Pause"), QStyle::SP_MediaPause);
    m_stop = transportButton(this, "StopButton", QStringLiteral("Stop"), QStyle::SP_MediaStop);
    m_next = transportButton(this, "NextButton", QStringLiteral("Next"), QStyle::SP_MediaSkipForward);
    m_main = transportButton(this, "MainButton", QStringLiteral("Main window"), QStyle::SP_TitleBarNormalButton);
    m_tray = transportButton(this, "TrayButton", QStringLiteral("Hide to tray"), QStyle::SP_TitleBarMinButton);
    m_close = transportButton(this, "CloseButton", QStringLiteral("Exit"), QStyle::SP_TitleBarCloseButton);

    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("VolumeBar"));
    m_volume->setRange(0, 100);
    m_volume->setFixedWidth(80);
    // Keys stay with the window (and its hot keys), not with the slider.
    m_volume->setFocusPolicy(Qt::NoFocus);
    // Wheel notches over the slider come out as volumeStepRequested. They do not change the
    // slider's value directly.
    connect(new WheelSteps(m_volume), &WheelSteps::stepped, this, &CompactWindow::volumeStepRequested);

    m_time = new QLabel(QStringLiteral("00:00"), this);
    m_time->setObjectName(QStringLiteral("TimeLabel"));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setCursor(Qt::PointingHandCursor);
    // The filter turns left clicks on the label into timeModeToggled (see eventFilter).
    m_time->installEventFilter(this);

    m_onTop = new OnTopCheckBox(this);
    m_onTop->setObjectName(QStringLiteral("OnTopBox"));
    m_onTop->setToolTip(QStringLiteral("Always on top"));
    m_onTop->setFocusPolicy(Qt::NoFocus);

    m_seek = new CompactSeekBar(this);

    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    for (QToolButton *b : {m_previous, m_pause, m_stop, m_next})
        row->addWidget(b);
    row->addSpacing(6);
    row->addWidget(m_volume);
    row->addSpacing(6);
    row->addWidget(m_time);
    row->addStretch(1);
    row->addWidget(m_onTop);
    for (QToolButton *b : {m_main, m_tray, m_close})
        row->addWidget(b);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 6);
    column->setSpacing(3);
    column->addLayout(row);
    column->addWidget(m_seek);

    // The buttons keep their own pictures; only what they do is the command's.
    const std::pair<QToolButton *, QAction *> performs[] = {{m_previous, actions.previous}, {m_pause, actions.pause},
                                                            {m_stop, actions.stop},         {m_next, actions.next},
                                                            {m_close, actions.exit}};
    // A null action leaves its button unconnected. The main and tray buttons are not listed here
    // because they hide the window and emit signals.
    for (const auto &[button, action] : performs)
        if (action)
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
    connect(m_main, &QToolButton::clicked, this, [this] {
        // The window hides before the signal, so whoever handles it sees the panel already gone.
        hide();
        emit mainWindowRequested();
    });
    connect(m_tray, &QToolButton::clicked, this, [this] {
        hide();
        emit trayRequested();
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int level) {
        // Changes made by setVolume or setVolumeRange are not user moves and are not reported.
        if (!m_settingVolume)
            emit volumeChanged(level);
    });
    connect(m_seek, &CompactSeekBar::clicked, this, &CompactWindow::seekClicked);
    // stateChanged carries the state as an int, which is cast back to Qt::CheckState.
    connect(m_onTop, &QCheckBox::stateChanged, this, [this](int state) { applyOnTop(Qt::CheckState(state)); });
}

void CompactWindow::setPauseIcon(const QIcon &icon)
{
    m_pause->setIcon(icon);
}

void CompactWindow::setTimeText(const QString &text)
{
    m_time->setText(text);
}

void CompactWindow::setVolumeRange(int maximum)
{
    m_settingVolume = true;
    // qMax stops a negative maximum from inverting the range; it gives 0..0. The slider may pull
    // its value into the new range, and the flag keeps that from emitting volumeChanged.
    m_volume->setRange(0, qMax(0, maximum));
    m_settingVolume = false;
}

void CompactWindow::setVolume(int level)
{
    m_settingVolume = true;
    m_volume->setValue(level);
    m_settingVolume = false;
}

void CompactWindow::setPosition(qint64 position, qint64 length)
{
    // Worked example: 30000 of 120000 fills 0.25. A length of zero or less shows an empty bar.
    m_seek->setFraction(length > 0 ? double(position) / double(length) : 0.0);
}

bool CompactWindow::isOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void CompactWindow::applyOnTop(Qt::CheckState state)
{
    if (state == Qt::PartiallyChecked) {
        // Setting Unchecked fires stateChanged again. That runs this function a second time with
        // Unchecked, which then clears on-top.
        m_onTop->setCheckState(Qt::Unchecked);
        return;
    }
    const bool on = state == Qt::Checked;
    // An unchanged state returns early, so the window isn't hidden and re-shown for nothing.
    if (on == isOnTop())
        return;
    // Changing the flags hides the window; it comes back where it was.
    const bool visible = isVisible();
    const QPoint at = pos();
    // m_restyling spans the hide and show caused by the flag change, so showEvent and hideEvent
    // don't report them through shownChanged.
    m_restyling = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) {
        move(at);
        show();
    }
    m_restyling = false;
}

bool CompactWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_time && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit timeModeToggled();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CompactWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager moves it where it can; otherwise we follow the pointer.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // The offset keeps the grip point under the pointer. A press at (310,220) on a frame at
    // (300,200) stores (10,20), so moving the pointer to (410,320) moves the frame to (400,300).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CompactWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        QWidget::mouseMoveEvent(event);
}

void CompactWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release ends the manual drag, whichever button was pressed.
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void CompactWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The base handler runs first; the signal only reports shows the user caused, not ones from
    // restyling.
    if (!m_restyling)
        emit shownChanged(true);
}

void CompactWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_restyling)
        emit shownChanged(false);
}

} // namespace tavlo
