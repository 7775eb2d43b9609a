/*
 * Builds a tool window of four sliders, each paired with a label that shows its value, all
 * starting at Middle. Any slider change updates its label and emits changed with all four current
 * values. reset() moves every slider back to Middle and makes sure at least one changed is
 * emitted.
 */
#include "ImageAdjustmentWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tavlo {

ImageAdjustmentWindow::ImageAdjustmentWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(tr("Image Adjustment"));

    auto *grid = new QGridLayout;
    const QString names[] = {tr("Brightness"), tr("Contrast"), tr("Hue"), tr("Saturation")};
    for (int i = 0; i < 4; ++i) {
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("TrackBar%1").arg(i + 1));
        // Range 0 to 100 with a tick every 10. The value label is sized for the widest value,
        // "100", so the grid does not shift as the numbers change.
        slider->setRange(0, 100);
        slider->setValue(Middle);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(10);
        slider->setMinimumWidth(200);
        auto *number = new QLabel(QString::number(Middle), this);
        number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("100")));
        grid->addWidget(new QLabel(names[i], this), i, 0);
        grid->addWidget(slider, i, 1);
        grid->addWidget(number, i, 2);
        m_sliders[i] = slider;
        m_values[i] = number;
        // Fires only on an actual change, so setting a slider to the value it already has
        // announces nothing.
        connect(slider, &QSlider::valueChanged, this, [this, number](int position) {
            number->setNum(position);
            announce();
        });
    }

    m_reset = new QPushButton(tr("Reset"), this);
    m_reset->setObjectName(QStringLiteral("Button1"));
    connect(m_reset, &QPushButton::clicked, this, &ImageAdjustmentWindow::reset);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_reset);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

int ImageAdjustmentWindow::value(Control control) const
{
    return m_sliders[control]->value();
}

void ImageAdjustmentWindow::reset()
{
    // m_resetting lets announce() record whether any slider moved. With only Hue at 70, the loop
    // emits one changed(50, 50, 50, 50) and nothing follows. With all four already at 50, the loop
    // emits nothing and the final call sends one.
    m_resetting = true;
    m_announcedDuringReset = false;
    for (QSlider *slider : m_sliders)
        slider->setValue(Middle);
    m_resetting = false;
    if (!m_announcedDuringReset)
        announce();
}

void ImageAdjustmentWindow::announce()
{
    if (m_resetting)
        m_announcedDuringReset = true;
    // Reads all four sliders at the moment of emitting, so a signal sent during reset carries
    // whatever the other sliders hold at that point.
    emit changed(value(Brightness), value(Contrast), value(Hue), value(Saturation));
}

} // namespace tavlo
