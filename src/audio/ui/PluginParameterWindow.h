#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QSlider;

namespace tavlo {

class PluginEffect;
struct PluginControl;

// An editor made from a plug-in's control inputs: one row per control with
// its name, a slider (a check box for on/off controls; whole steps for
// integer ones; a logarithmic scale where the plug-in asks for one) and the
// value. Every change reaches the effect at once. Serves as the LV2 editor
// (plug-ins' own user interfaces are not embedded) and as the "Configure"
// window of Winamp DSP plug-ins. The effect must outlive the window.
class PluginParameterWindow : public QWidget {
    Q_OBJECT
public:
    explicit PluginParameterWindow(PluginEffect &effect, QWidget *parent = nullptr);

    // Shows the effect's current values again (after they changed elsewhere).
    void refresh();

    // Slider positions are steps of this many per range (non-integer controls).
    static constexpr int kSliderSteps = 1000;
    // Where a slider for `control` sits for `value`, and back.
    static int sliderPosition(const PluginControl &control, float value);
    static float sliderValue(const PluginControl &control, int position);

private:
    struct Row {
        int port;
        QSlider *slider = nullptr;
        QCheckBox *check = nullptr;
        QLabel *value = nullptr;
    };
    void showValue(const Row &row, const PluginControl &control, float value);

    PluginEffect &m_effect;
    std::vector<Row> m_rows;
    bool m_refreshing = false;
};

} // namespace tavlo
