/*
 * Tests EqualizerSettings, which sits between the Options store, an EqualizerWindow and a running
 * Equalizer. Band gains and the enabled flag are read from the store's [Equalizer] section when
 * the settings are built, and stored values are clamped to ±15. Changes stay in memory until
 * store() writes them, and a signal is emitted only when a value actually changes. applyTo pushes
 * the current state into an Equalizer. Each test starts from its own options file, made by
 * optionsWith.
 */
#include "audio/EqualizerSettings.h"
#include "settings/OptionKeys.h"
#include "support/TestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A null QByteArray writes no file, so Options loads from a path that does not exist and every key
// takes its default. The tests pass `{}` for that case.
std::unique_ptr<Options> optionsWith(const QByteArray &fileText)
{
    const QString path = test::freshDir("eqoptions") + "/options.ini";
    if (!fileText.isNull())
        test::writeAll(path, fileText);
    auto options = std::make_unique<Options>(path, OptionsContext{});
    options->load();
    return options;
}

} // namespace

TEST(EqualizerSettings, ReadsAndWritesTheOptionsStore)
{
    // Keys are 1-based, so Eq1 is band 0 and Eq18 is band 17. Eq2=30 is clamped to 15 on reading.
    auto options = optionsWith("[Equalizer]\r\nEnabled=1\r\nEq1=-15\r\nEq8=4\r\nEq18=15\r\nEq2=30\r\n");
    EqualizerSettings settings(*options);
    EXPECT_TRUE(settings.isEnabled());
    EXPECT_EQ(settings.gain(0), -15);
    EXPECT_EQ(settings.gain(1), 15); // out of range in the file
    EXPECT_EQ(settings.gain(7), 4);
    EXPECT_EQ(settings.gain(17), 15);
    // Eq10 is absent from the file, so band 9 reads as 0.
    EXPECT_EQ(settings.gain(9), 0);

    settings.setGain(9, -6);
    settings.setEnabled(false);
    settings.setBalance(3000);
    EXPECT_EQ(options->integer(equalizerBandKey(9)), 0); // nothing written before store()
    settings.store();
    EXPECT_EQ(options->integer(equalizerBandKey(9)), -6);
    // store() writes back the clamped value, 15 and not the 30 that was in the file.
    EXPECT_EQ(options->integer(equalizerBandKey(1)), 15);
    // store() also writes the enabled flag, now false.
    EXPECT_FALSE(options->flag(opt::Equalizer_Enabled));

    EqualizerSettings again(*options);
    EXPECT_EQ(again.gains(), settings.gains());
    EXPECT_EQ(again.balance(), 0); // the balance lasts for the run only
}

TEST(EqualizerSettings, AnnouncesChangesOnly)
{
    auto options = optionsWith({});
    EqualizerSettings settings(*options);
    QSignalSpy gains(&settings, &EqualizerSettings::gainChanged);
    QSignalSpy on(&settings, &EqualizerSettings::enabledChanged);
    QSignalSpy balance(&settings, &EqualizerSettings::balanceChanged);

    settings.setGain(3, 20);
    settings.setGain(3, 15); // same after clamping
    // Band -1 and band 18 are outside the range, so these calls are ignored and emit no signal.
    settings.setGain(-1, 5);
    settings.setGain(18, 5);
    settings.setEnabled(true);
    settings.setEnabled(true);
    settings.setBalance(-5000);
    settings.setBalance(-5000);

    ASSERT_EQ(gains.count(), 1);
    // The signal carries the band index and the clamped gain.
    EXPECT_EQ(gains[0], (QVariantList{3, 15}));
    EXPECT_EQ(on.count(), 1);
    ASSERT_EQ(balance.count(), 1);
    // A balance of -5000 on the ±10000 scale maps to a pan of -0.5.
    EXPECT_DOUBLE_EQ(settings.pan(), -0.5); // half to the left
}

TEST(EqualizerSettings, ResetAndPresetsChangeEveryBandTheyTouch)
{
    auto options = optionsWith({});
    EqualizerSettings settings(*options);
    settings.setEnabled(true);
    // Band b gets b - 9 dB, so band 9 is the only one already at 0.
    for (int b = 0; b < eq::kBands; ++b)
        settings.setGain(b, b - 9);
    settings.setBalance(7000);

    const QString path = test::freshDir("eqpreset") + "/p.eqz";
    ASSERT_TRUE(settings.savePreset(path));

    QSignalSpy gains(&settings, &EqualizerSettings::gainChanged);
    settings.reset();
    EXPECT_EQ(settings.gains(), EqualizerSettings::Gains{});
    EXPECT_EQ(settings.balance(), 0);
    // reset() zeroes the gains and the balance but leaves the enabled flag as it was.
    EXPECT_TRUE(settings.isEnabled());
    EXPECT_EQ(gains.count(), eq::kBands - 1); // band 9 was at 0 already

    ASSERT_TRUE(settings.loadPreset(path));
    for (int b = 0; b < eq::kBands; ++b)
        EXPECT_EQ(settings.gain(b), b - 9);
    // A preset carries only gains, so the balance stays at the 0 that reset() set.
    EXPECT_EQ(settings.balance(), 0);

    test::writeAll(path, "[Equalizer]\nEq4=2\n");
    ASSERT_TRUE(settings.loadPreset(path));
    EqualizerSettings::Gains only{};
    only[3] = 2;
    // Bands missing from the preset load as 0 and are not kept from before.
    EXPECT_EQ(settings.gains(), only);

    EXPECT_FALSE(settings.loadPreset(path + ".missing"));
    // A failed load leaves the gains unchanged.
    EXPECT_EQ(settings.gains(), only);
}

TEST(EqualizerSettings, AppliesToARunningEqualizer)
{
    auto options = optionsWith({});
    EqualizerSettings settings(*options);
    settings.setGain(0, 5);
    settings.setGain(17, -3);
    Equalizer equalizer;
    settings.applyTo(equalizer);
    // The settings are still disabled, so applyTo passes that on while copying the gains.
    EXPECT_FALSE(equalizer.isEnabled());
    EXPECT_EQ(equalizer.gain(0), 5);
    EXPECT_EQ(equalizer.gain(17), -3);
    EXPECT_EQ(equalizer.gain(8), 0);
    settings.setEnabled(true);
    settings.applyTo(equalizer);
    EXPECT_TRUE(equalizer.isEnabled());
}
