/*
 * A small tool window that reads a track number counted from 1. It emits that number counted from
 * 0 once it falls within the count the callback reports at that moment. open() fills the label and
 * field from the playing row; jump() checks the number and, when it passes, rewrites the label
 * with the translated lead.
 */
#include "app/ui/JumpWindow.h"

#include "i18n/ui/WindowMessages.h"
#include "platform/ui/MessageBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tavlo {

JumpWindow::JumpWindow(std::function<int()> count, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_count(std::move(count))
{
    setObjectName(QStringLiteral("TForm18"));
    setWindowTitle(QStringLiteral("Jump"));

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setTextFormat(Qt::PlainText);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Edit1"));
    // Nine digits always fit an int, so a long number reads as out of range, not as garbage.
    m_number->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_number));
    m_button = new QPushButton(QStringLiteral("Jump to track"), this);
    m_button->setObjectName(QStringLiteral("Button1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->addWidget(m_number, 1);
    row->addWidget(m_button);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_button, &QPushButton::clicked, this, &JumpWindow::jump);
    connect(m_number, &QLineEdit::returnPressed, this, &JumpWindow::jump);
    lng::useMessage(this, kInvalidNumberMessage, QStringLiteral("Invalid track number"));
    lng::useMessage(this, kJumpedMessage, QStringLiteral("Jump to track"));
    // Reads "Jump to track (0/0)" until open() is called.
    showCounts(QStringLiteral("Jump to track"), 0, 0);
}

QString JumpWindow::labelText() const
{
    return m_label->text();
}

void JumpWindow::open(int playingIndex, int count)
{
    // The opening label is fixed; only the label after a jump is translated.
    showCounts(QStringLiteral("Jump to track"), playingIndex + 1, count);
    // playingIndex 4 of 12 gives the label "Jump to track (5/12)" and the field 5, selected so
    // that typing replaces it.
    m_number->setText(QString::number(playingIndex + 1));
    show();
    raise();
    activateWindow();
    m_number->setFocus(Qt::OtherFocusReason);
    m_number->selectAll();
}

void JumpWindow::showCounts(const QString &lead, int number, int count)
{
    m_label->setText(QStringLiteral("%1 (%2/%3)").arg(lead).arg(number).arg(count));
}

void JumpWindow::jump()
{
    bool ok = false;
    // Empty text fails toInt, so ok is false and the refusal shows.
    const int number = m_number->text().toInt(&ok);
    // Without a callback the count is 0, so every number is refused.
    const int count = m_count ? m_count() : 0;
    if (!ok || number < 1 || number > count) {
        messages::refusal(this, lng::message(this, kInvalidNumberMessage));
        return;
    }
    showCounts(lng::message(this, kJumpedMessage), number, count);
    // Typing 3 emits row 2; the label shows 3 with the count read here.
    emit jumpRequested(number - 1);
}

} // namespace tavlo
