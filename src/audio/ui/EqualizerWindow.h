#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tavlo {

class EqualizerSettings;

// The equalizer's frequency response as the bands would shape it, drawn on a
// logarithmic axis from 20 Hz to 20 kHz over ±15 dB.
class EqualizerCurve : public QWidget {
    Q_OBJECT
public:
    explicit EqualizerCurve(const EqualizerSettings &settings, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const EqualizerSettings &m_settings;
};

// The equalizer window: "On", the 18 band sliders over their scale, the
// balance and the preset buttons, with the response curve on top. It is a view
// of EqualizerSettings; hiding it writes the bands and "On" to the options
// store. The settings must outlive the window.
class EqualizerWindow : public QWidget {
    Q_OBJECT
public:
    explicit EqualizerWindow(EqualizerSettings &settings, QWidget *parent = nullptr);

    EqualizerCurve *curve() const { return m_curve; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void showGain(int band, int gainDb);
    void showEnabled(bool on);
    void showBalance(int balance);
    void savePreset();
    void loadPreset();

    EqualizerSettings &m_settings;
    EqualizerCurve *m_curve = nullptr;
    QCheckBox *m_on = nullptr;
    std::array<QSlider *, 18> m_bands{};
    QSlider *m_balance = nullptr;
    QString m_presetFolder;
};

} // namespace tavlo
