/*
 * A small tool window for A-B repeat. Two fields hold the start and end points in whole seconds,
 * and three buttons act on them. takeStart copies the current position into the start field.
 * takeEnd fills the end field, checks that the end is not before the start, sets the looping state
 * and emits loopStarted. stop leaves that state and emits loopStopped. The position comes from the
 * function passed in; without one it reads as 0.
 */
#include "app/ui/RepeatABWindow.h"

#include "i18n/ui/WindowMessages.h"
#include "platform/ui/MessageBoxes.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace tavlo {

RepeatABWindow::RepeatABWindow(std::function<qint64()> position, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_position(std::move(position))
{
    setObjectName(QStringLiteral("TForm23"));
    // Registers the refusal text under the message number, with English as the default the
    // language can replace.
    lng::useMessage(this, kEndBeforeStartMessage, QStringLiteral("The end point (B) cannot be before the start point (A)"));
    setWindowTitle(QStringLiteral("Repeat A-B"));

    m_start = new QLineEdit(this);
    m_start->setObjectName(QStringLiteral("Edit1"));
    // The start point may be typed in; whole seconds only, and few enough digits to fit.
    m_start->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_start));
    m_end = new QLineEdit(this);
    m_end->setObjectName(QStringLiteral("Edit2"));
    // The end point is always the position at "E"; typing there would change nothing.
    m_end->setReadOnly(true);
    m_startButton = new QPushButton(QStringLiteral("S"), this);
    m_startButton->setObjectName(QStringLiteral("Button1"));
    m_endButton = new QPushButton(QStringLiteral("E"), this);
    m_endButton->setObjectName(QStringLiteral("Button2"));
    m_stopButton = new QPushButton(QStringLiteral("Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("Button3"));
    // Stop is enabled only while a loop runs.
    m_stopButton->setEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_start, 0, 0);
    grid->addWidget(m_startButton, 0, 1);
    grid->addWidget(m_end, 1, 0);
    grid->addWidget(m_endButton, 1, 1);
    grid->addWidget(m_stopButton, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_startButton, &QPushButton::clicked, this, &RepeatABWindow::takeStart);
    connect(m_endButton, &QPushButton::clicked, this, &RepeatABWindow::takeEnd);
    connect(m_stopButton, &QPushButton::clicked, this, &RepeatABWindow::stop);
}

void RepeatABWindow::takeStart()
{
    // With no position function the start is 0, and negative positions are clamped to 0.
    m_start->setText(QString::number(std::max<qint64>(m_position ? m_position() : 0, 0)));
}

void RepeatABWindow::takeEnd()
{
    // No start point yet means the loop starts at the beginning of the item.
    if (m_start->text().isEmpty())
        m_start->setText(QStringLiteral("0"));
    // The validator allows at most 12 digits, so toLongLong cannot overflow. With a start of 30
    // and a position of 90, the loop runs from 30 to 90.
    const qint64 a = m_start->text().toLongLong();
    const qint64 b = std::max<qint64>(m_position ? m_position() : 0, 0);
    m_end->setText(QString::number(b));
    // An equal start and end is accepted. With a start of 30 and a position of 20, the end field
    // shows 20 but the loop state is left unchanged.
    if (b < a) {
        messages::refusal(this, lng::message(this, kEndBeforeStartMessage));
        return;
    }
    // Pressing E again while looping emits loopStarted again with the new points; no Stop is
    // needed in between.
    m_looping = true;
    m_stopButton->setEnabled(true);
    emit loopStarted(a, b);
}

void RepeatABWindow::stop()
{
    // Guarded, so loopStopped is emitted once per loop even if stop is called again.
    if (!m_looping)
        return;
    m_looping = false;
    m_stopButton->setEnabled(false);
    emit loopStopped();
}

} // namespace tavlo
