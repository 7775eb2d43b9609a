/*
 * Hosts a pane it does not own in a tool window. showPane moves the pane into the layout, and
 * release hands it back through paneReleased when the pane is replaced, the window closes, or the
 * window is destroyed.
 */
#include "ExplorerWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace tavlo {

ExplorerWindow::ExplorerWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TForm36"));
    setWindowTitle(QStringLiteral("Explorer"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    resize(300, 500);
}

ExplorerWindow::~ExplorerWindow()
{
    // The pane is the main window's: it must outlive this window.
    release();
}

void ExplorerWindow::showPane(QWidget *pane)
{
    // A null pane, or the one already shown, keeps the current pane; only a different pane
    // replaces it.
    if (pane && pane != m_pane) {
        release();
        m_pane = pane;
        m_layout->addWidget(pane);
    }
    if (m_pane)
        m_pane->show();
    show();
    raise();
    activateWindow();
}

void ExplorerWindow::release()
{
    if (!m_pane)
        return;
    QWidget *pane = m_pane;
    m_pane = nullptr;
    m_layout->removeWidget(pane);
    pane->hide();
    // Taking the pane off this window stops the window's destruction from deleting it; whoever
    // receives paneReleased gives it a new parent.
    pane->setParent(nullptr);
    emit paneReleased(pane);
}

void ExplorerWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A refused close keeps the pane where it is.
    if (event->isAccepted())
        release();
}

} // namespace tavlo
