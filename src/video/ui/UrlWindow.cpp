/*
 * Lays out a URL field with its label, above a right-aligned row holding OK and Cancel, in a
 * dialog kept at its layout's size. OK emits playRequested with the text exactly as typed when it
 * holds more than white space, and leaves the dialog open. Cancel closes the dialog. Every show
 * selects the field's contents and gives it the focus.
 */
#include "UrlWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavlo {

UrlWindow::UrlWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm33"));
    setWindowTitle(QStringLiteral("Enter URL"));

    auto *label = new QLabel(QStringLiteral("URL:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setMinimumWidth(360);
    label->setBuddy(m_edit);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Button2"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_edit, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    // SetFixedSize pins the dialog to the layout's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        // A text of only spaces is refused, but the text that is emitted is not trimmed.
        if (!m_edit->text().trimmed().isEmpty())
            emit playRequested(m_edit->text());
    });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

QString UrlWindow::text() const
{
    return m_edit->text();
}

void UrlWindow::setText(const QString &text)
{
    m_edit->setText(text);
}

void UrlWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The last address is offered again, ready to be typed over.
    m_edit->selectAll();
    m_edit->setFocus();
}

} // namespace tavlo
