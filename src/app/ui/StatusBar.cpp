/*
 * Builds the status bar from a stretching status line on the left and three permanent labels for
 * the selection, the totals and the count. A buffering notice is laid over the status line through
 * the bar's temporary message. An event filter on the status line turns its double clicks into a
 * signal.
 */
#include "StatusBar.h"

#include <QEvent>
#include <QLabel>

namespace tavlo {

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    m_statusLine = new QLabel;
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setTextFormat(Qt::PlainText);
    m_countLabel = new QLabel;
    m_countLabel->setObjectName(QStringLiteral("CountLabel"));
    m_totalLabel = new QLabel;
    m_totalLabel->setObjectName(QStringLiteral("TotalLabel"));
    m_selectionLabel = new QLabel;
    m_selectionLabel->setObjectName(QStringLiteral("SelectionLabel"));
    // Stretch 1 gives the status line all the width the permanent labels leave.
    addWidget(m_statusLine, 1);
    addPermanentWidget(m_selectionLabel);
    addPermanentWidget(m_totalLabel);
    addPermanentWidget(m_countLabel);
    m_statusLine->installEventFilter(this);
}

void StatusBar::setCountText(const QString &text)
{
    m_countLabel->setText(text);
}

void StatusBar::setTotalText(const QString &text)
{
    m_totalLabel->setText(text);
}

void StatusBar::setSelectionText(const QString &text)
{
    m_selectionLabel->setText(text);
}

void StatusBar::showBuffering(int percent)
{
    if (percent < 100) {
        // Each call below 100 replaces the text, so 40 and then 75 leaves only "Buffering 75%".
        m_bufferingText = tr("Buffering %1%").arg(percent);
        showMessage(m_bufferingText);
        return;
    }
    // A notice that came meanwhile stays for its own time.
    if (!m_bufferingText.isEmpty() && currentMessage() == m_bufferingText)
        clearMessage();
    m_bufferingText.clear();
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_statusLine && event->type() == QEvent::MouseButtonDblClick) {
        emit statusLineDoubleClicked();
        // Returning true keeps the double click from reaching the label.
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace tavlo
