#pragma once

#include "Equalizer.h"
#include "settings/Options.h"

#include <QObject>

namespace tavlo {

// The key of band 0..17 ("Eq1".."Eq18" in section "Equalizer").
OptionKey equalizerBandKey(int band);

// What the equalizer window shows and the player applies: 18 band gains in
// whole dB, "On", and the balance. Bands and "On" live in the options store;
// the balance lasts for the run only. The player listens to the signals and
// applies each change to whatever plays.
class EqualizerSettings : public QObject {
    Q_OBJECT
public:
    using Gains = EqualizerPreset::Gains;
    static constexpr int kMinBalance = -10000;
    static constexpr int kMaxBalance = 10000;

    explicit EqualizerSettings(Options &options, QObject *parent = nullptr);

    // Reads the bands and "On" from the store.
    void load();
    // Writes the bands and "On" to the store.
    void store() const;

    int gain(int band) const;
    const Gains &gains() const { return m_gains; }
    bool isEnabled() const { return m_enabled; }
    int balance() const { return m_balance; }
    // The balance as a stream pan, -1 (left) .. +1 (right).
    double pan() const { return m_balance / 10000.0; }

    // Values are clamped to their ranges; a change emits its signal.
    void setGain(int band, int gainDb);
    void setGains(const Gains &gains);
    void setEnabled(bool on);
    void setBalance(int balance);
    // Every band and the balance back to 0.
    void reset();

    bool savePreset(const QString &path, QString *error = nullptr) const;
    // False, changing nothing, when the file cannot be read.
    bool loadPreset(const QString &path);

    // Puts the bands and "On" into a running equalizer.
    void applyTo(Equalizer &equalizer) const;

signals:
    void gainChanged(int band, int gainDb);
    void enabledChanged(bool on);
    void balanceChanged(int balance);

private:
    Options &m_options;
    Gains m_gains{};
    bool m_enabled = false;
    int m_balance = 0;
};

} // namespace tavlo
