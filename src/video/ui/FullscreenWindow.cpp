/*
 * Builds the fullscreen video window and the free-floating video window. In FullscreenWindow a
 * VideoPanel fills the screen, less any side panel, and layoutBars stacks on top of it a title
 * label, a light control bar with the seek slider, the time label and the transport buttons, and a
 * toggle for the side panel. A repeating idle timer drives auto-hide: mouse moves show the
 * controls and restart the timer, and each timeout hides the controls, and optionally the pointer,
 * unless the pointer is near the bottom or over a button, a slider or a popup. The window never
 * leaves fullscreen by itself: Escape, double-click, close and the menu item all emit
 * exitRequested. FreeVideoWindow is a plain window that moves when dragged from inside and has a
 * menu to toggle its border.
 */
#include "FullscreenWindow.h"

#include "SeekSlider.h"

#include "VideoPanel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tavlo {

namespace {
// How long the pointer must rest before the controls hide. The timer repeats, so it fires every 4
// s until it is stopped or restarted.
constexpr int kIdleMs = 4000;
// Height in pixels of the strip along the bottom edge where a resting pointer keeps the controls
// up.
constexpr int kBottomZone = 38;

// A flat tool button with the shared action as its default action, so a click triggers that action
// and the button follows its icon and state.
QToolButton *transportButton(QWidget *parent, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    return b;
}
} // namespace

FullscreenWindow::FullscreenWindow(const Actions &actions, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TForm8"));
    setWindowTitle(QStringLiteral("Tavlo Media Player"));
    setMouseTracking(true);
    setAutoFillBackground(true);
    // Black background with white text. The title label reuses this palette so it reads as part of
    // the black frame.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);

    m_video = new VideoPanel(this);
    m_video->setMouseTracking(true);
    // The picture covers most of the window and takes double-clicks itself, so its double-click
    // also asks to leave fullscreen.
    connect(m_video, &VideoPanel::doubleClicked, this, &FullscreenWindow::exitRequested);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("TopBar"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setAutoFillBackground(true);
    m_title->setPalette(black);
    // Stays hidden until showControls, which shows it only when the top bar option is on.
    m_title->hide();

    m_side = new QToolButton(this);
    m_side->setObjectName(QStringLiteral("SideButton"));
    m_side->setText(QStringLiteral("<"));
    connect(m_side, &QToolButton::clicked, this, &FullscreenWindow::sidePanelRequested);

    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("ControlBar"));
    m_controls->setAutoFillBackground(true);
    // Light, so the transport icons (drawn dark) stand out over any picture.
    QPalette bar = QApplication::palette();
    bar.setColor(QPalette::Window, QColor(224, 224, 224));
    m_controls->setPalette(bar);
    m_seek = new SeekSlider(m_controls);
    m_time = new QLabel(QStringLiteral("00:00"), m_controls);
    m_time->setPalette(bar);
    // Stretches on both sides centre the seven transport buttons, while the seek slider takes all
    // the spare width of the row above them.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QAction *a : {actions.previous, actions.next, actions.stop, actions.pause, actions.volumeDown,
                       actions.volumeUp, actions.mute})
        buttons->addWidget(transportButton(m_controls, a));
    buttons->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(m_seek, 1);
    row->addWidget(m_time);
    auto *v = new QVBoxLayout(m_controls);
    v->setContentsMargins(12, 6, 12, 6);
    v->addLayout(row);
    v->addLayout(buttons);

    m_menu = new QMenu(this);
    m_menu->addAction(actions.pause);
    m_menu->addAction(actions.stop);
    m_menu->addAction(actions.next);
    m_menu->addAction(actions.previous);
    m_menu->addAction(actions.imageAdjustment);
    // This makes six fixed items. contextMenuEvent relies on that count to drop the items that
    // menuAboutToShow listeners added.
    m_menu->addAction(QStringLiteral("Exit Fullscreen"), this, &FullscreenWindow::exitRequested);

    // Not started here. enter(), setAutoHide() and mouse moves start it, and only while auto-hide
    // is on.
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &FullscreenWindow::onIdle);
}

void FullscreenWindow::setTitle(const QString &title)
{
    m_title->setText(title);
}

void FullscreenWindow::setTopBarEnabled(bool on)
{
    m_topBar = on;
    // Turning it on while the controls are hidden leaves the title hidden until the controls next
    // show.
    m_title->setVisible(on && m_controls->isVisible());
}

void FullscreenWindow::setHideCursor(bool on)
{
    m_hideCursor = on;
}

void FullscreenWindow::setAutoHide(bool on)
{
    m_autoHide = on;
    // Off: the countdown stops and the controls come back and stay. On: the countdown starts only
    // if the window is already shown; otherwise enter() starts it.
    if (!on) {
        m_idle.stop();
        showControls();
    } else if (isVisible()) {
        m_idle.start();
    }
}

void FullscreenWindow::setKeepOnTop(bool on)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Returns early when the flag already matches, so the native window is left untouched.
    if (flags == windowFlags())
        return;
    // Told to the window system in place: setWindowFlags() would hide the
    // window, and the picture playing in it.
    overrideWindowFlags(flags);
    // Before the first show there is no native window, and the stored flags are used when it is
    // created.
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
}

void FullscreenWindow::setTime(const QString &text)
{
    m_time->setText(text);
}

void FullscreenWindow::enter(QWidget *over)
{
    // With no widget given, the primary screen is used. The geometry is set before showFullScreen
    // so that screen is the one filled.
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    showControls();
    if (m_autoHide)
        m_idle.start();
}

bool FullscreenWindow::controlsVisible() const
{
    return m_controls->isVisible();
}

void FullscreenWindow::setSidePanel(QWidget *panel)
{
    // The old panel is detached only while it is still this window's child, so a panel already
    // moved to another parent is left alone.
    if (m_sidePanel && m_sidePanel != panel && m_sidePanel->parent() == this)
        m_sidePanel->setParent(nullptr);
    m_sidePanel = panel;
    if (panel) {
        // Reparenting hides a widget, so it is shown again right after.
        panel->setParent(this);
        panel->show();
        // While the list is out the controls stay, and so does the pointer.
        m_idle.stop();
        showControls();
    } else if (m_autoHide && isVisible()) {
        m_idle.start();
    }
    layoutBars();
}

void FullscreenWindow::layoutBars()
{
    // The side panel takes two fifths of the width, but at least 320 px. For example, width 1920
    // gives 768, which leaves 1152 for the video.
    const int side = m_sidePanel ? std::max(320, width() * 2 / 5) : 0;
    m_video->setGeometry(0, 0, width() - side, height());
    if (m_sidePanel)
        m_sidePanel->setGeometry(width() - side, 0, side, height());
    const int barHeight = m_controls->sizeHint().height();
    // Keeps the bar 740 px wide on wide screens. For width 1920 the indent is 960 - 370 = 590, so
    // the bar is 1920 - 1180 = 740 wide. Up to width 740 the indent is 0 and the bar spans the
    // whole window.
    const int indent = std::max(0, width() / 2 - 170 - 200);
    m_controls->setGeometry(indent, height() - barHeight, width() - 2 * indent, barHeight);
    m_title->setGeometry(0, 0, width(), m_title->sizeHint().height() + 8);
    // A 24 by 40 px toggle against the video's right edge, centred vertically.
    m_side->setGeometry(width() - side - 24, height() / 2 - 20, 24, 40);
    m_side->setText(m_sidePanel ? QStringLiteral(">") : QStringLiteral("<"));
    // Raised after every geometry change so the bars and the toggle stay above the video and the
    // side panel, which are their siblings.
    m_controls->raise();
    m_title->raise();
    m_side->raise();
}

void FullscreenWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBars();
}

void FullscreenWindow::showControls()
{
    // Brings back the pointer that hideControls may have blanked.
    unsetCursor();
    m_controls->show();
    m_title->setVisible(m_topBar);
}

void FullscreenWindow::hideControls()
{
    m_controls->hide();
    m_title->hide();
    if (m_hideCursor)
        setCursor(Qt::BlankCursor);
}

void FullscreenWindow::onIdle()
{
    const QPoint at = mapFromGlobal(QCursor::pos());
    // With the pointer resting in the bottom 38 px, the controls are shown and kept, and the
    // repeating timer checks again on its next tick.
    if (at.y() >= height() - kBottomZone) {
        showControls();
        return;
    }
    // Leave the controls while the pointer works a menu, a button or a slider.
    QWidget *under = QApplication::widgetAt(QCursor::pos());
    if (QApplication::activePopupWidget() || qobject_cast<QToolButton *>(under) || qobject_cast<QSlider *>(under))
        return;
    hideControls();
}

void FullscreenWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    // Moves of 3 px or less on both axes are ignored, so jitter does not keep the controls up.
    // m_lastMouse changes only on a real move.
    if (std::abs(p.x() - m_lastMouse.x()) > 3 || std::abs(p.y() - m_lastMouse.y()) > 3) {
        m_lastMouse = p;
        showControls();
        if (m_autoHide)
            m_idle.start();
    }
    QWidget::mouseMoveEvent(event);
}

void FullscreenWindow::mouseDoubleClickEvent(QMouseEvent *)
{
    emit exitRequested();
}

void FullscreenWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit exitRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullscreenWindow::closeEvent(QCloseEvent *event)
{
    // Alt+F4 with Alt still held would otherwise close it by accident.
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
        event->ignore();
        return;
    }
    // The close is always refused here. Leaving fullscreen is left to whoever handles
    // exitRequested.
    event->ignore();
    emit exitRequested();
}

void FullscreenWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // A right-click on the visible control bar opens no menu.
    if (m_controls->isVisible() && event->pos().y() >= m_controls->y())
        return;
    showControls();
    // Back to its own items before the items of the moment are added again.
    const QList<QAction *> items = m_menu->actions();
    // Items from index 6 on were added by the previous menuAboutToShow. For example, with 9
    // actions, indexes 6 to 8 are removed and the six fixed items remain.
    for (qsizetype i = 6; i < items.size(); ++i)
        m_menu->removeAction(items[i]);
    emit menuAboutToShow(m_menu);
    // exec blocks until the menu closes. The idle timer can still fire meanwhile, but onIdle keeps
    // the controls up while a popup is active.
    m_menu->exec(event->globalPos());
}

void FullscreenWindow::hideEvent(QHideEvent *event)
{
    // Stops the countdown and undoes a blanked pointer, so neither outlasts the window.
    m_idle.stop();
    unsetCursor();
    QWidget::hideEvent(event);
}

FreeVideoWindow::FreeVideoWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TForm13"));
    setWindowTitle(QStringLiteral("Tavlo Media Player"));
    // A default 16:9 size. The video fills it with no margins.
    resize(480, 270);
    m_video = new VideoPanel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_video);
}

void FreeVideoWindow::mousePressEvent(QMouseEvent *event)
{
    // Records where the press landed relative to the frame, so later moves keep that point under
    // the pointer.
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FreeVideoWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging anywhere inside moves the window.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void FreeVideoWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *border = menu.addAction(QStringLiteral("Border"));
    border->setObjectName(QStringLiteral("Border1"));
    border->setCheckable(true);
    border->setChecked(m_border);
    // Changing a window flag hides the window and may move it, so the geometry is saved, restored
    // and the window shown again.
    if (menu.exec(event->globalPos()) == border) {
        m_border = !m_border;
        const QRect g = geometry();
        setWindowFlag(Qt::FramelessWindowHint, !m_border);
        setGeometry(g);
        show();
    }
}

void FreeVideoWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Emitted after the base class has handled the close, which accepts it.
    emit closed();
}

} // namespace tavlo
