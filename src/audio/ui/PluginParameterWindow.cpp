/*
 * Builds an editor window from a plug-in effect's control list, with one grid row per control: a
 * check box for toggled controls, otherwise a slider and a value label. The free functions and the
 * two static converters map between control values and slider positions. Whole-step integer
 * controls use the value itself as the position; all other controls use a 0…kSliderSteps share of
 * the range, linear or logarithmic. Widget signals write straight to the effect by port, and
 * refresh() pushes the effect's values back into the widgets. While refresh() runs, m_refreshing
 * is set so that those programmatic changes are not written back to the effect.
 */
#include "PluginParameterWindow.h"

#include "audio/PluginEffect.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tavlo {

namespace {

// Integer controls with more whole numbers than this get ordinary steps.
constexpr float kMaxIntegerPositions = 10000.0f;

// True for an integer control whose range holds at most 10000 whole numbers. Example: bounds
// 0.5…7.9 give ceil 1 and floor 7, a span of 6, so the slider runs 1…7. Bounds 0…1e6 exceed the
// limit and use kSliderSteps positions instead.
bool wholeSteps(const PluginControl &control)
{
    return control.integer && std::floor(control.maximum) - std::ceil(control.minimum) <= kMaxIntegerPositions;
}

// Integers are shown rounded. Other values get decimals chosen by the larger bound magnitude:
// bounds -24…24 give span 24 and 2 decimals, 0.5…0.9 gives 3, and -1000…0 gives 1.
QString valueText(const PluginControl &control, float value)
{
    if (control.integer)
        return QString::number(qint64(std::llround(value)));
    const float span = std::max(std::fabs(control.maximum), std::fabs(control.minimum));
    return QString::number(value, 'f', span >= 100.0f ? 1 : span >= 1.0f ? 2 : 3);
}

} // namespace

// Clamps first, then returns either the rounded value (whole steps) or the value's share of the
// range times kSliderSteps. Example: linear 0…10 with value 2.5 gives share 0.25 and position 250.
// Logarithmic 20…20000 with value 632.5 gives log(31.6)/log(1000) ≈ 0.5 and position 500.
int PluginParameterWindow::sliderPosition(const PluginControl &control, float value)
{
    value = clampControlValue(control, value);
    if (wholeSteps(control))
        return int(std::lround(value));
    // An empty or inverted range would divide by zero or a negative span, so it maps to position
    // 0.
    if (control.maximum <= control.minimum)
        return 0;
    float share;
    if (control.logarithmic)
        share = std::log(value / control.minimum) / std::log(control.maximum / control.minimum);
    else
        share = (value - control.minimum) / (control.maximum - control.minimum);
    return int(std::lround(share * kSliderSteps));
}

// Inverse of sliderPosition. Example: logarithmic 20…20000 at position 500 gives 20·1000^0.5 ≈
// 632.5. The final clamp keeps rounding drift inside the bounds.
float PluginParameterWindow::sliderValue(const PluginControl &control, int position)
{
    if (wholeSteps(control))
        return clampControlValue(control, float(position));
    const float share = float(position) / kSliderSteps;
    float value;
    if (control.logarithmic)
        value = control.minimum * std::pow(control.maximum / control.minimum, share);
    else
        value = control.minimum + share * (control.maximum - control.minimum);
    return clampControlValue(control, value);
}

// CustomizeWindowHint plus the listed hints gives a title bar with only the title, the system menu
// and a close button.
PluginParameterWindow::PluginParameterWindow(PluginEffect &effect, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_effect(effect)
{
    setWindowTitle(effect.name());

    auto *outer = new QVBoxLayout(this);
    // Rows are built in this order, so m_rows[i] belongs to controls[i]; refresh() relies on that
    // pairing.
    const std::vector<PluginControl> controls = effect.controls();
    // With no controls the window holds only this label and m_rows stays empty, so refresh() does
    // nothing.
    if (controls.empty()) {
        auto *none = new QLabel(tr("This plug-in has no settings."), this);
        outer->addWidget(none);
        return;
    }

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *grid = new QGridLayout(page);
    // Column 1 holds the sliders and takes all extra width.
    grid->setColumnStretch(1, 1);
    // The value column reserves room for text of this shape, so labels do not change width as
    // values change.
    const int valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("-00000.000"));

    for (int i = 0; i < int(controls.size()); ++i) {
        const PluginControl &control = controls[i];
        Row row{control.port};

        auto *name = new QLabel(page);
        name->setTextFormat(Qt::PlainText); // the plug-in's text, not ours
        name->setText(control.name);
        grid->addWidget(name, i, 0);

        if (control.toggled) {
            row.check = new QCheckBox(page);
            row.check->setObjectName(QStringLiteral("control%1").arg(control.port));
            grid->addWidget(row.check, i, 1);
            connect(row.check, &QCheckBox::toggled, this, [this, port = control.port](bool on) {
                if (!m_refreshing)
                    m_effect.setControl(port, on ? 1.0f : 0.0f);
            });
        } else {
            row.slider = new QSlider(Qt::Horizontal, page);
            row.slider->setObjectName(QStringLiteral("control%1").arg(control.port));
            row.slider->setMinimumWidth(200);
            // Example: a slider range of 1…7 gives 6/10 = 0, which is raised to a page step of 1.
            if (wholeSteps(control)) {
                row.slider->setRange(int(std::ceil(control.minimum)), int(std::floor(control.maximum)));
                row.slider->setPageStep(std::max(1, (row.slider->maximum() - row.slider->minimum()) / 10));
            } else {
                row.slider->setRange(0, kSliderSteps);
                row.slider->setPageStep(kSliderSteps / 10);
            }
            row.value = new QLabel(page);
            row.value->setObjectName(QStringLiteral("value%1").arg(control.port));
            row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row.value->setMinimumWidth(valueWidth);
            grid->addWidget(row.slider, i, 1);
            grid->addWidget(row.value, i, 2);
            // The lambda captures the row's index rather than the row, because push_back below
            // runs afterwards and later rows may reallocate m_rows.
            const int index = int(m_rows.size());
            connect(row.slider, &QSlider::valueChanged, this, [this, index](int position) {
                if (m_refreshing)
                    return;
                const Row &r = m_rows[index];
                // The bounds of rate-relative controls follow the stream.
                for (const PluginControl &c : m_effect.controls()) {
                    if (c.port != r.port)
                        continue;
                    // The label shows the value read back from the effect, not the slider's value,
                    // so it matches whatever the effect kept.
                    m_effect.setControl(r.port, sliderValue(c, position));
                    showValue(r, c, m_effect.control(r.port));
                }
            });
        }
        m_rows.push_back(row);
    }
    // An empty stretch row after the last control keeps the rows packed at the top.
    grid->setRowStretch(int(controls.size()), 1);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    // Refresh runs before sizing so sliders and labels hold real values when size hints are taken.
    refresh();
    // Example: a page hint of 380×900 with margins of 9 gives width 380+18+24 = 422. The height
    // becomes min(918, 600) = 600, and the scroll area takes the rest. The width is never below
    // 420.
    const QSize wanted = page->sizeHint() + QSize(2 * outer->contentsMargins().left() + 24, 0);
    resize(std::max(wanted.width(), 420), std::min(wanted.height() + 2 * outer->contentsMargins().top(), 600));
}

void PluginParameterWindow::showValue(const Row &row, const PluginControl &control, float value)
{
    // Check-box rows have no value label.
    if (row.value)
        row.value->setText(valueText(control, value));
}

void PluginParameterWindow::refresh()
{
    // The flag makes the toggled and valueChanged handlers ignore the setChecked/setValue calls
    // below.
    m_refreshing = true;
    const std::vector<PluginControl> controls = m_effect.controls();
    // Bounded by both sizes; rows are matched to the fresh control list by index.
    for (size_t i = 0; i < m_rows.size() && i < controls.size(); ++i) {
        const Row &row = m_rows[i];
        const float value = m_effect.control(row.port);
        // Any positive value counts as on.
        if (row.check)
            row.check->setChecked(value > 0.0f);
        if (row.slider) {
            row.slider->setValue(sliderPosition(controls[i], value));
            showValue(row, controls[i], value);
        }
    }
    m_refreshing = false;
}

} // namespace tavlo
