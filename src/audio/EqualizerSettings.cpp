/*
 * Keeps the user-facing equalizer settings, whole-dB gains per band, an enabled flag and a
 * balance, and announces each change through a signal. The constructor loads the gains and the
 * flag from the Options store, store() writes them back, and applyTo() copies them into an
 * Equalizer's atomic targets; balance is neither loaded, stored nor applied here. Presets go
 * through EqualizerPreset and arrive via setGains, so they emit the same per-band signals as a
 * slider.
 */
#include "EqualizerSettings.h"

#include "settings/OptionKeys.h"

#include <algorithm>

namespace tavlo {

namespace {
// OptionKey holds plain pointers, so the names must outlive every key.
constexpr const char *kBandKeys[eq::kBands] = {"Eq1",  "Eq2",  "Eq3",  "Eq4",  "Eq5",  "Eq6",
                                               "Eq7",  "Eq8",  "Eq9",  "Eq10", "Eq11", "Eq12",
                                               "Eq13", "Eq14", "Eq15", "Eq16", "Eq17", "Eq18"};
} // namespace

OptionKey equalizerBandKey(int band)
{
    // An out-of-range band is clamped, so -1 yields the Eq1 key and 18 the Eq18 key rather than
    // reading past the array.
    return {opt::EqualizerSection, kBandKeys[std::clamp(band, 0, eq::kBands - 1)]};
}

EqualizerSettings::EqualizerSettings(Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    load();
}

void EqualizerSettings::load()
{
    Gains gains{};
    for (int b = 0; b < eq::kBands; ++b)
        gains[size_t(b)] = m_options.integer(equalizerBandKey(b));
    setGains(gains);
    setEnabled(m_options.flag(opt::Equalizer_Enabled));
}

void EqualizerSettings::store() const
{
    for (int b = 0; b < eq::kBands; ++b)
        m_options.setInteger(equalizerBandKey(b), m_gains[size_t(b)]);
    m_options.setFlag(opt::Equalizer_Enabled, m_enabled);
}

int EqualizerSettings::gain(int band) const
{
    return band >= 0 && band < eq::kBands ? m_gains[size_t(band)] : 0;
}

void EqualizerSettings::setGain(int band, int gainDb)
{
    if (band < 0 || band >= eq::kBands)
        return;
    gainDb = std::clamp(gainDb, eq::kMinGain, eq::kMaxGain);
    // Clamping comes before the comparison, so setting 20 on a band already at 15 emits nothing.
    if (m_gains[size_t(band)] == gainDb)
        return;
    m_gains[size_t(band)] = gainDb;
    emit gainChanged(band, gainDb);
}

void EqualizerSettings::setGains(const Gains &gains)
{
    for (int b = 0; b < eq::kBands; ++b)
        setGain(b, gains[size_t(b)]);
}

void EqualizerSettings::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit enabledChanged(on);
}

void EqualizerSettings::setBalance(int balance)
{
    balance = std::clamp(balance, kMinBalance, kMaxBalance);
    if (m_balance == balance)
        return;
    m_balance = balance;
    emit balanceChanged(balance);
}

void EqualizerSettings::reset()
{
    // Gains go to 0 dB and balance to 0; the enabled flag is left as it is.
    setGains(Gains{});
    setBalance(0);
}

bool EqualizerSettings::savePreset(const QString &path, QString *error) const
{
    return EqualizerPreset::save(path, m_gains, error);
}

bool EqualizerSettings::loadPreset(const QString &path)
{
    const auto gains = EqualizerPreset::load(path);
    if (!gains)
        return false;
    // A file that cannot be read leaves the current gains untouched.
    setGains(*gains);
    return true;
}

void EqualizerSettings::applyTo(Equalizer &equalizer) const
{
    for (int b = 0; b < eq::kBands; ++b)
        equalizer.setGain(b, m_gains[size_t(b)]);
    // The equalizer clamps again on its side and glides to the new values.
    equalizer.setEnabled(m_enabled);
}

} // namespace tavlo
