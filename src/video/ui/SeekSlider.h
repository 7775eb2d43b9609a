#pragma once

#include <QSlider>

namespace tavlo {

// A horizontal seek bar: a click on the groove puts the thumb there at once
// and starts a drag; letting go asks for that fraction of the item. While
// the thumb is held the clock's updates leave it alone.
class SeekSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int Steps = 10000;

    explicit SeekSlider(QWidget *parent = nullptr);
    // Shows how far into the item playback is (0..1) and enables the bar.
    void showFraction(double fraction);
    void reset() { setValue(0); }

signals:
    void seekRequested(double fraction);
    void dragging(bool on);
};

} // namespace tavlo
