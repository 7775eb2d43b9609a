#pragma once

#include "GstHandles.h"

#include <QStringList>

#include <array>
#include <memory>

namespace tavlo {

struct PlayercoreSettings;

namespace playercore {

// What playbin gets as its "audio-filter":
// audioconvert ! tavloequalizer ! audiopanorama ! [freeverb] ! audioconvert.
// Everything but the converters is optional; the reverb goes in and out while
// the sound flows.
class AudioFilter {
public:
    // Null when the bin could not be made or linked; what is missing is told in
    // `notes` either way, and the sound then plays without effects.
    static std::unique_ptr<AudioFilter> make(const PlayercoreSettings &settings, QStringList &notes);

    GstElement *bin() const { return m_bin.get(); }

    // Gains in dB as the audio engine takes them. Nothing happens without the equalizer.
    void setEqualizer(const std::array<int, 18> &gains, bool on);
    // -10000 (left only) .. 10000 (right only), clamped.
    void setBalance(int balance);
    // Puts the reverb in with the settings' values, or takes it out. False
    // when it was wanted and could not be made.
    bool setReverb(const PlayercoreSettings &settings);

private:
    AudioFilter() = default;
    void splice(bool insert);

    gsthandle::Owned<GstElement> m_bin, m_equalizer, m_balance, m_beforeReverb, m_reverb, m_afterReverb;
    // Where the reverb is, or is on its way to.
    bool m_reverbIn = false;
};

} // namespace playercore
} // namespace tavlo
