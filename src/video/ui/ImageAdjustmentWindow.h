#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QSlider;

namespace tavlo {

// Brightness, contrast, hue and saturation sliders (0 .. 100, 50 leaving the
// picture as it is). A view only: whoever owns the player listens to changed.
// The positions stay while the program runs.
class ImageAdjustmentWindow : public QWidget {
    Q_OBJECT
public:
    enum Control { Brightness, Contrast, Hue, Saturation };
    static constexpr int Middle = 50;

    explicit ImageAdjustmentWindow(QWidget *parent = nullptr);

    int value(Control control) const;
    QSlider *slider(Control control) const { return m_sliders[control]; }
    QLabel *valueLabel(Control control) const { return m_values[control]; }
    QPushButton *resetButton() const { return m_reset; }

public slots:
    // "Reset": every slider to the middle, and the result announced even when
    // nothing moved, so a freshly opened video gets it too.
    void reset();

signals:
    void changed(int brightness, int contrast, int hue, int saturation);

private:
    void announce();

    std::array<QSlider *, 4> m_sliders{};
    std::array<QLabel *, 4> m_values{};
    QPushButton *m_reset = nullptr;
    bool m_resetting = false;
    bool m_announcedDuringReset = false;
};

} // namespace tavlo
