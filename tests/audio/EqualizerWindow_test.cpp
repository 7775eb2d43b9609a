/*
 * Tests EqualizerWindow against EqualizerSettings, finding its widgets by object name: TrackBar1
 * to TrackBar18 for the bands, TrackBar19 for the balance, CheckBox1 for the on switch and Button1
 * to Button3. The tests check that the window shows the stored settings, that the on switch
 * enables and disables the band sliders, that sliders and model follow each other both ways, that
 * closing the window writes to the store, and that Reset zeroes every slider.
 */
#include "audio/EqualizerSettings.h"
#include "audio/ui/EqualizerWindow.h"
#include "settings/OptionKeys.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Members are destroyed in reverse order of declaration, so the window goes first, then the
// settings, then the options that the settings were built from.
struct Fixture {
    std::unique_ptr<Options> options;
    std::unique_ptr<EqualizerSettings> settings;
    std::unique_ptr<EqualizerWindow> window;

    // As in the settings tests, a null text writes no file, so every option takes its default.
    explicit Fixture(const QByteArray &fileText = {})
    {
        const QString path = test::freshDir("eqwindow") + "/options.ini";
        if (!fileText.isNull())
            test::writeAll(path, fileText);
        options = std::make_unique<Options>(path, OptionsContext{});
        options->load();
        settings = std::make_unique<EqualizerSettings>(*options);
        window = std::make_unique<EqualizerWindow>(*settings);
    }

    // EXPECT_TRUE rather than ASSERT lets a missing widget report its name and still return, here
    // as null.
    template <typename T>
    T *child(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    // The band index is 0-based and the name 1-based, so band 17 is TrackBar18.
    QSlider *band(int b) const { return child<QSlider>(QStringLiteral("TrackBar%1").arg(b + 1)); }
    QSlider *balance() const { return child<QSlider>("TrackBar19"); }
    QCheckBox *on() const { return child<QCheckBox>("CheckBox1"); }
    QPushButton *button(int n) const { return child<QPushButton>(QStringLiteral("Button%1").arg(n)); }
};

} // namespace

TEST(EqualizerWindow, ShowsTheStoredSettings)
{
    Fixture f("[Equalizer]\r\nEnabled=1\r\nEq1=3\r\nEq18=-12\r\n");
    EXPECT_EQ(f.window->objectName(), "TForm11");
    EXPECT_EQ(f.window->windowTitle(), "Equalizer");
    EXPECT_TRUE(f.on()->isChecked());
    EXPECT_EQ(f.band(0)->value(), 3);
    EXPECT_EQ(f.band(17)->value(), -12);
    EXPECT_EQ(f.band(5)->value(), 0);
    // Band sliders span ±15 dB, the same range the settings clamp to.
    EXPECT_EQ(f.band(0)->minimum(), -15);
    EXPECT_EQ(f.band(0)->maximum(), 15);
    EXPECT_EQ(f.balance()->minimum(), -10000);
    EXPECT_EQ(f.balance()->maximum(), 10000);
    EXPECT_EQ(f.button(1)->text(), "Reset");
    EXPECT_EQ(f.button(2)->text(), "Save Preset");
    EXPECT_EQ(f.button(3)->text(), "Load Preset");
}

TEST(EqualizerWindow, BandSlidersFollowOn)
{
    Fixture f;
    f.window->show();
    EXPECT_FALSE(f.on()->isChecked());
    for (int b = 0; b < eq::kBands; ++b)
        EXPECT_FALSE(f.band(b)->isEnabled()) << b;
    // The balance slider stays enabled while the equalizer is off; only the band sliders follow
    // the switch.
    EXPECT_TRUE(f.balance()->isEnabled());

    QTest::mouseClick(f.on(), Qt::LeftButton);
    EXPECT_TRUE(f.settings->isEnabled());
    for (int b = 0; b < eq::kBands; ++b)
        EXPECT_TRUE(f.band(b)->isEnabled()) << b;

    // A change made in the model alone must update both the checkbox and the sliders.
    f.settings->setEnabled(false); // from elsewhere, e.g. a loaded preset of the player
    EXPECT_FALSE(f.on()->isChecked());
    EXPECT_FALSE(f.band(4)->isEnabled());
}

TEST(EqualizerWindow, SlidersAndModelMoveTogether)
{
    Fixture f("[Equalizer]\r\nEnabled=1\r\n");
    f.window->show();
    f.band(7)->setFocus();
    // Each Up key moves the slider by one step, so two presses give 2 dB.
    QTest::keyClick(f.band(7), Qt::Key_Up);
    QTest::keyClick(f.band(7), Qt::Key_Up);
    EXPECT_EQ(f.settings->gain(7), 2);
    f.band(2)->setValue(-15);
    EXPECT_EQ(f.settings->gain(2), -15);

    f.settings->setGain(11, 9);
    EXPECT_EQ(f.band(11)->value(), 9);
    // The tooltip shows the gain with its sign and unit.
    EXPECT_TRUE(f.band(11)->toolTip().contains("+9 dB"));

    f.balance()->setValue(-2500);
    EXPECT_EQ(f.settings->balance(), -2500);
    // The balance tooltip shows the raw slider value.
    EXPECT_EQ(f.balance()->toolTip(), "-2500 db");
}

TEST(EqualizerWindow, HidingWritesBandsAndOnToTheStore)
{
    Fixture f;
    f.window->show();
    f.on()->setChecked(true);
    for (int b = 0; b < eq::kBands; ++b)
        f.band(b)->setValue(15 - b);
    // Moving the sliders writes nothing to the store by itself.
    EXPECT_FALSE(f.options->contains(equalizerBandKey(0)));
    // Closing the window is what writes the bands and the on flag.
    f.window->close();
    EXPECT_TRUE(f.options->flag(opt::Equalizer_Enabled));
    for (int b = 0; b < eq::kBands; ++b)
        EXPECT_EQ(f.options->integer(equalizerBandKey(b)), 15 - b) << b;
}

TEST(EqualizerWindow, ResetZeroesAllNineteenSliders)
{
    Fixture f("[Equalizer]\r\nEnabled=1\r\n");
    f.window->show();
    for (int b = 0; b < eq::kBands; ++b)
        f.band(b)->setValue(b % 2 ? 6 : -6);
    f.balance()->setValue(4000);
    // Button1 is Reset; it zeroes the bands and the balance but leaves the on switch checked.
    QTest::mouseClick(f.button(1), Qt::LeftButton);
    for (int b = 0; b < eq::kBands; ++b)
        EXPECT_EQ(f.band(b)->value(), 0) << b;
    EXPECT_EQ(f.balance()->value(), 0);
    EXPECT_EQ(f.settings->gains(), EqualizerSettings::Gains{});
    EXPECT_EQ(f.settings->balance(), 0);
    EXPECT_TRUE(f.on()->isChecked());
}
