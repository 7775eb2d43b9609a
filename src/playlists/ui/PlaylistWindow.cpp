/*
 * A tool window, kept on top, that borrows a panel. showPanel adopts a new panel into its layout
 * and brings the window forward. release hands the panel back, hidden and unparented, through
 * panelReleased; it runs on an accepted close and on destruction.
 */
#include "PlaylistWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace tavlo {

PlaylistWindow::PlaylistWindow(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TForm37"));
    setWindowTitle(QStringLiteral("Playlist"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    resize(450, 500);
}

PlaylistWindow::~PlaylistWindow()
{
    // The panel belongs to the main window: it must not die with this one.
    release();
}

void PlaylistWindow::showPanel(QWidget *panel)
{
    if (panel && panel != m_panel) {
        release();
        m_panel = panel;
        m_layout->addWidget(panel);
    }
    if (m_panel)
        m_panel->show();
    show();
    raise();
    activateWindow();
}

void PlaylistWindow::release()
{
    if (!m_panel)
        return;
    QWidget *panel = m_panel;
    m_panel = nullptr;
    m_layout->removeWidget(panel);
    panel->hide();
    // Unparenting before the signal lets the receiver reparent the panel; left parented, it would
    // be deleted with this window.
    panel->setParent(nullptr);
    emit panelReleased(panel);
}

void PlaylistWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        release();
}

} // namespace tavlo
