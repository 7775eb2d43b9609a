#pragma once

#include "AudioEffect.h"

#include <array>
#include <atomic>
#include <optional>
#include <span>
#include <vector>

namespace tavlo {

// Normalised biquad coefficients (a0 == 1) of one filter at one sample rate.
struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double sampleRate = 44100;

    // Magnitude response at `frequency` Hz, in dB.
    double responseDb(double frequency) const;
};

// The peaking filter of the audio EQ cookbook: `gainDb` at `centreHz`, falling
// off over `bandwidthSemitones` (12 = one octave, measured between the
// half-gain points). Both engines and the response curve use this one function,
// so a slider means the same everywhere.
BiquadCoefficients peakingBiquad(double sampleRate, double centreHz, double bandwidthSemitones, double gainDb);

namespace eq {
inline constexpr int kBands = 18;
inline constexpr int kMinGain = -15;
inline constexpr int kMaxGain = 15;
inline constexpr double kDefaultBandwidth = 12; // semitones
inline constexpr std::array<double, kBands> kCentres{80,   125,  220,  310,  370,   500,   750,   1000,  1500,
                                                     2000, 3000, 4000, 6000, 8000, 10000, 12000, 14000, 16000};

// A band too close to the Nyquist frequency would turn the filter unstable
// (and the cookbook formula is meaningless past it), so such bands sit out.
constexpr bool bandFits(int band, double sampleRate)
{
    return kCentres[size_t(band)] <= 0.45 * sampleRate;
}

// The response of all bands in series, as the equalizer plays it at `sampleRate`.
double responseDb(std::span<const double, kBands> gainsDb, double bandwidthSemitones, double sampleRate,
                  double frequency);
} // namespace eq

// Sets flush-to-zero and denormals-are-zero on the calling thread for its
// lifetime. Recursive filters decaying into silence otherwise crawl through
// subnormal numbers at a hundred times the normal cost.
class ScopedFlushDenormals {
public:
    ScopedFlushDenormals();
    ~ScopedFlushDenormals();
    ScopedFlushDenormals(const ScopedFlushDenormals &) = delete;
    ScopedFlushDenormals &operator=(const ScopedFlushDenormals &) = delete;

private:
    unsigned long m_saved = 0;
};

// The 18 peaking filters in series. Bands are numbered 0..17 (80 Hz .. 16 kHz).
// The setters may be called from any thread while process() runs; changes
// glide over a few milliseconds so that moving a slider does not click, and
// switching off fades to the dry signal, after which process() leaves the
// samples untouched.
class Equalizer final : public AudioEffect {
public:
    Equalizer();

    QString name() const override;
    void prepare(const AudioFormat &format) override;
    void process(float *samples, int frames) override;

    // Gain of one band in dB, clamped to -15..+15.
    void setGain(int band, double gainDb);
    double gain(int band) const;
    void setEnabled(bool enabled);
    bool isEnabled() const;
    // Width of every band in semitones, clamped to 1..36.
    void setBandwidth(double semitones);
    double bandwidth() const;

    // Whether `band` takes part at the prepared sample rate.
    bool bandFits(int band) const;

private:
    // b0, b1, b2, a1, a2
    using Coefficients = std::array<float, 5>;
    // A value that follows its target through two one-pole stages, so that it
    // sets off gently: a filter whose coefficients suddenly start to move at
    // full speed gives a small step of its own.
    struct Glide {
        float value = 0;
        float stage = 0;
        void jump(float v) { value = stage = v; }
        // One block on; false when already at the target.
        bool advance(float target, float rate, float snap);
    };
    struct Band {
        Glide gain;            // dB
        bool running = false;  // filtering (not yet settled at 0 dB)
        int tailBlocks = 0;    // blocks left before a band back at 0 dB is dropped
        Coefficients c{1, 0, 0, 0, 0};    // at the start of the block
        Coefficients next{1, 0, 0, 0, 0}; // at its end; frames in between interpolate
    };

    void updateBlock(int frames);
    void restartClean();
    Coefficients coefficientsFor(int band) const;
    template <int Channels, bool Gliding>
    void filterBlock(float *samples, int frames);
    template <bool Gliding>
    void filterBlockAny(float *samples, int frames);
    void filter(float *samples, int frames);
    void steadyCascade(const int *bands, int count, float *samples, int frames);
    void fadeBlock(const float *dry, float *samples, int frames);

    std::array<std::atomic<float>, eq::kBands> m_target;
    std::atomic<float> m_targetBandwidth{float(eq::kDefaultBandwidth)};
    std::atomic<bool> m_enabled{true};

    // Owned by the audio thread once prepared.
    AudioFormat m_format;
    std::array<Band, eq::kBands> m_bands;
    std::array<int, eq::kBands> m_running{}; // indices of running bands
    int m_runningCount = 0;
    bool m_gliding = false; // some running band changes within this block
    Glide m_bandwidth;      // semitones
    float m_glide = 1;      // per block, of each glide stage
    int m_tailLength = 1;   // blocks
    float m_mix = 1;        // 0 dry .. 1 filtered
    float m_mixStep = 0.01f; // per frame while fading
    bool m_wasOn = true;
    std::vector<float> m_state; // [band][channel][2]
    std::vector<float> m_dry;   // one block, for fading
};

// A saved set of band gains: an INI file with the section "Equalizer" and keys
// "Eq1".."Eq18", each an integer number of dB.
namespace EqualizerPreset {
using Gains = std::array<int, eq::kBands>;
// Writes the bands into `path`, keeping whatever else the file holds.
bool save(const QString &path, const Gains &gains, QString *error = nullptr);
// Reads a preset; missing keys read as 0 dB and values are clamped to the
// slider range. Empty when the file cannot be read.
std::optional<Gains> load(const QString &path);
} // namespace EqualizerPreset

} // namespace tavlo
