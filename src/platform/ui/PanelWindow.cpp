/*
 * A window whose zero-margin layout holds at most one borrowed panel. Showing a different panel
 * first releases the old one, and both closing and destruction release it through panelReleased.
 */
#include "PanelWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace tavlo {

PanelWindow::PanelWindow(const QString &objectName, const QString &caption, QSize size, Qt::WindowFlags flags,
                         QWidget *parent)
    : QWidget(parent, flags)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    resize(size);
}

PanelWindow::~PanelWindow()
{
    // The panel belongs to the main window: it must not die with this one.
    release();
}

void PanelWindow::showPanel(QWidget *panel)
{
    // A null panel, or the one already held, only shows the window again.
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

void PanelWindow::release()
{
    if (!m_panel)
        return;
    QWidget *panel = m_panel;
    // Cleared before the signal, so the receiver sees panel() return null, and a release reached
    // again from there does nothing.
    m_panel = nullptr;
    m_layout->removeWidget(panel);
    panel->hide();
    panel->setParent(nullptr);
    emit panelReleased(panel);
}

void PanelWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        release();
}

} // namespace tavlo
