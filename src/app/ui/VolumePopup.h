#pragma once

#include <QColor>
#include <QWidget>

class QSlider;

namespace tavlo {

// The small pop-up volume slider beside the control bar. The slider runs
// from 0 to sensitivity × 100 with the loudest level at the top.
class VolumePopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int PopupWidth = 30;
    static constexpr int PopupHeight = 120;

    explicit VolumePopup(QWidget *parent = nullptr);

    // Shows `level` (0..sensitivity × 100) without emitting levelChanged.
    void setLevel(int level, int sensitivity);
    int level() const;
    int sensitivity() const { return m_sensitivity; }

    // A bordered tool window when `framed`, a bare pop-up otherwise
    // (the one that opens when the pointer enters a volume button).
    // When it already shows, it only moves there.
    void openAt(QPoint topLeft, bool framed);
    // Hides the pop-up when it shows, else opens it as openAt does.
    void toggleAt(QPoint topLeft, bool framed);

    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }

    QSlider *slider() const { return m_slider; }

signals:
    // The user moved the slider.
    void levelChanged(int level);
    // A wheel notch over the slider: one "Volume step" up or down.
    void stepRequested(bool up);
    void hidden();

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int top() const { return m_sensitivity * 100; }

    QSlider *m_slider = nullptr;
    QColor m_colour;
    int m_sensitivity = 1;
};

} // namespace tavlo
