/*
 * Checks the window that shows a plug-in effect's controls: each control gets a slider or, when
 * toggled, a checkbox named "control" plus its port number, beside a value label named "value"
 * plus its port number. Moving a widget writes the control to the effect at once, while refresh
 * reads the effect's values back into the widgets without writing. The static sliderValue and
 * sliderPosition map between slider steps and control values on linear, logarithmic and integer
 * scales.
 */
#include "audio/LadspaHost.h"
#include "audio/ui/PluginParameterWindow.h"

#include "support/TestUtil.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tavlo;

namespace {

// A fresh LADSPA effect from one of the test plug-ins.
std::unique_ptr<LadspaEffect> testEffect(LadspaHost &host, const QString &plugin)
{
    // A fresh folder each time, so the host finds exactly the one copied plug-in and
    // createEffect(0) takes it; a failed copy shows up as a null effect at the caller.
    const QString folder = test::freshDir(QStringLiteral("DSP"));
    QFile::copy(QStringLiteral(TAVLO_TEST_PLUGINS_DIR "/") + plugin + QStringLiteral(".so"),
                folder + u'/' + plugin + QStringLiteral(".so"));
    host.loadFolder(folder);
    return host.createEffect(0);
}

} // namespace

TEST(PluginParameterWindow, SliderRowSetsTheControl)
{
    LadspaHost host;
    std::unique_ptr<LadspaEffect> effect = testEffect(host, QStringLiteral("test_gain_ladspa"));
    ASSERT_TRUE(effect);
    // The window refers to the effect, which is declared first and so outlives it.
    PluginParameterWindow window(*effect);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test Gain"));
    const QList<QSlider *> sliders = window.findChildren<QSlider *>();
    ASSERT_EQ(sliders.size(), 1);
    EXPECT_TRUE(window.findChildren<QCheckBox *>().isEmpty());
    QSlider *gain = window.findChild<QSlider *>(QStringLiteral("control0"));
    ASSERT_EQ(gain, sliders[0]);
    auto *value = window.findChild<QLabel *>(QStringLiteral("value0"));
    ASSERT_TRUE(value);
    // On -24..24 over 0..1000 steps, 0 dB is half way: (0 + 24) / 48 · 1000 = 500.
    EXPECT_EQ(gain->value(), 500) << "0 dB sits mid-way in -24..24";
    EXPECT_EQ(value->text(), QStringLiteral("0.00"));
    const QList<QLabel *> labels = window.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
                            [](QLabel *l) { return l->text() == QStringLiteral("Gain (dB)"); }));

    // Step 750 gives -24 + 0.75 · 48 = 12 dB.
    gain->setValue(750);
    EXPECT_FLOAT_EQ(effect->control(0), 12.0f);
    EXPECT_EQ(value->text(), QStringLiteral("12.00"));
    gain->setValue(0);
    EXPECT_FLOAT_EQ(effect->control(0), -24.0f);

    // Changed elsewhere: refresh shows it without writing it back.
    effect->setControl(0, 6.0f);
    window.refresh();
    // 6 dB sits at (6 + 24) / 48 · 1000 = 625.
    EXPECT_EQ(gain->value(), 625);
    EXPECT_EQ(value->text(), QStringLiteral("6.00"));
    // Refresh moved the slider but did not write a value back.
    EXPECT_FLOAT_EQ(effect->control(0), 6.0f);
}

TEST(PluginParameterWindow, ToggledControlIsACheckBox)
{
    LadspaHost host;
    std::unique_ptr<LadspaEffect> effect = testEffect(host, QStringLiteral("test_stereo_ladspa"));
    ASSERT_TRUE(effect);
    PluginParameterWindow window(*effect);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Test Swap"));
    EXPECT_EQ(window.findChildren<QSlider *>().size(), 1);
    ASSERT_EQ(window.findChildren<QCheckBox *>().size(), 1);
    auto *swap = window.findChild<QCheckBox *>(QStringLiteral("control0"));
    ASSERT_TRUE(swap);
    EXPECT_TRUE(swap->isChecked());
    swap->setChecked(false);
    EXPECT_FLOAT_EQ(effect->control(0), 0.0f);

    auto *limit = window.findChild<QSlider *>(QStringLiteral("control1"));
    ASSERT_TRUE(limit);
    // Half the steps gives half of 0..22050, which is 11025 at 44100 Hz.
    limit->setValue(PluginParameterWindow::kSliderSteps / 2);
    EXPECT_FLOAT_EQ(effect->control(1), 11025.0f) << "half of the rate-relative range at 44100 Hz";
}

TEST(PluginParameterWindow, SliderScalesFollowTheControlKind)
{
    PluginControl frequency;
    frequency.minimum = 20.0f;
    frequency.maximum = 20000.0f;
    frequency.logarithmic = true;
    // On a logarithmic scale the middle step gives the geometric mean, √(20 · 20000) ≈ 632.5.
    EXPECT_NEAR(PluginParameterWindow::sliderValue(frequency, 500), std::sqrt(20.0 * 20000.0), 0.5);
    EXPECT_NEAR(PluginParameterWindow::sliderValue(frequency, 0), 20.0, 1e-3);
    EXPECT_NEAR(PluginParameterWindow::sliderValue(frequency, 1000), 20000.0, 0.5);
    // 200 Hz lies a third of the way in log terms, log(200/20) / log(20000/20) = 1/3, so step 333.
    EXPECT_EQ(PluginParameterWindow::sliderPosition(frequency, 200.0f), 333);

    PluginControl steps;
    steps.minimum = -0.1f;
    steps.maximum = 3.1f;
    steps.integer = true;
    // Integer controls step by whole numbers: 2.4 goes to step 2, and step 7, past the top, gives
    // 3, the largest whole number within -0.1..3.1.
    EXPECT_EQ(PluginParameterWindow::sliderPosition(steps, 2.4f), 2);
    EXPECT_FLOAT_EQ(PluginParameterWindow::sliderValue(steps, 3), 3.0f);
    EXPECT_FLOAT_EQ(PluginParameterWindow::sliderValue(steps, 7), 3.0f);
}
