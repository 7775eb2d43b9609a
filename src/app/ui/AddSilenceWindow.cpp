/*
 * A small tool window with a seconds spin box (0 to MaxSeconds) and an Add button. seconds() reads
 * the spin box each time it is asked, so nothing is stored or sent when the value changes.
 */
#include "app/ui/AddSilenceWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace tavlo {

AddSilenceWindow::AddSilenceWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TForm22"));
    setWindowTitle(QStringLiteral("Add Silense"));

    m_seconds = new QSpinBox(this);
    m_seconds->setObjectName(QStringLiteral("SpinEdit1"));
    m_seconds->setRange(0, MaxSeconds);
    m_seconds->setValue(0);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("Button1"));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_seconds, 1);
    layout->addWidget(m_add);
    // The window takes exactly the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The value is already in force as it is typed; "Add" just dismisses the window.
    connect(m_add, &QPushButton::clicked, this, &QWidget::close);
}

int AddSilenceWindow::seconds() const
{
    return m_seconds->value();
}

} // namespace tavlo
