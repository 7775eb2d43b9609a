/*
 * Implements the 18-band peaking equalizer: the coefficient design and response curve shared with
 * the display, the real-time filter and the preset files. Setters write targets into atomics;
 * process() on the audio thread cuts the buffer into blocks of up to 32 frames, and before each
 * block updateBlock() advances the gain and bandwidth glides, decides which bands run and sets
 * each band's start and end coefficients. Blocks that move or fade go through filterBlock or
 * filterBlockAny with per-frame interpolation, while stretches of unchanged blocks are merged and
 * handed to runBiquadCascade. prepare() sizes the state and dry buffers and must run again
 * whenever the format changes.
 */
#include "Equalizer.h"

#include "BiquadCascade.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TAVLO_HAVE_MXCSR 1
#endif

namespace tavlo {

namespace {

// Coefficients glide block by block; 32 frames is under a millisecond at
// every rate we meet, fine enough that the steps are inaudible.
constexpr int kBlock = 32;
// At 48 kHz prepare() turns this into a per-block rate of 1 - exp(-32 / 384), about 0.080, for
// each of the two stages.
constexpr double kGlideSeconds = 0.008;   // time constant of each glide stage
// At 48 kHz this is ceil(0.1 * 48000 / 32) = 150 blocks counted after the gain has settled at 0
// dB.
constexpr double kTailSeconds = 0.1;      // a band back at 0 dB rings out this long
// At 48 kHz m_mixStep becomes 1/480, so a full fade takes 480 frames.
constexpr double kFadeSeconds = 0.01;     // switching on or off
constexpr float kSnapDb = 0.01f;          // close enough to the target to stop gliding
constexpr float kSnapSemitones = 0.01f;

// setGain passes every value through here before it reaches the atomic target, so the audio thread
// only ever sees gains within -15..+15.
float clampGain(float db)
{
    // NaN would poison the filter state for good.
    if (!(db == db))
        return 0;
    return std::clamp(db, float(eq::kMinGain), float(eq::kMaxGain));
}

float clampBandwidth(float semitones)
{
    // A NaN width falls back to the default of one octave; any other value is held to 1..36
    // semitones.
    if (!(semitones == semitones))
        return float(eq::kDefaultBandwidth);
    return std::clamp(semitones, 1.0f, 36.0f);
}

QString bandKey(int band)
{
    // Keys are one-based: band 0 is stored as Eq1 and band 17 as Eq18, the same names
    // EqualizerSettings uses.
    return QStringLiteral("Eq%1").arg(band + 1);
}

} // namespace

double BiquadCoefficients::responseDb(double frequency) const
{
    // Evaluates H(z) on the unit circle: w is the normalised angular frequency, z1 = e^-jw stands
    // for z^-1, and the magnitude is returned as 20 log10 |H|.
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    return 20 * std::log10(std::abs(h));
}

BiquadCoefficients peakingBiquad(double sampleRate, double centreHz, double bandwidthSemitones, double gainDb)
{
    // a is the square root of the linear gain (gainDb / 40, not / 20); at 0 dB a = 1, which makes
    // b0 = 1, b1 = a1 and b2 = a2, so the filter passes its input through exactly.
    const double a = std::pow(10.0, gainDb / 40);
    const double w0 = 2 * std::numbers::pi * centreHz / sampleRate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double octaves = bandwidthSemitones / 12;
    // The width in octaves sets alpha, with the factor w0 / sin(w0) correcting for the bilinear
    // warping; e.g. 12 semitones give one octave, so alpha = sin(w0) * sinh(ln2 / 2 * w0 /
    // sin(w0)).
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2 * octaves * w0 / sinW0);

    // All five outputs are divided by a0, so the stored form has a0 == 1 as the filter loops
    // assume.
    const double a0 = 1 + alpha / a;
    BiquadCoefficients c;
    c.sampleRate = sampleRate;
    c.b0 = (1 + alpha * a) / a0;
    c.b1 = -2 * cosW0 / a0;
    c.b2 = (1 - alpha * a) / a0;
    c.a1 = -2 * cosW0 / a0;
    c.a2 = (1 - alpha / a) / a0;
    return c;
}

double eq::responseDb(std::span<const double, kBands> gainsDb, double bandwidthSemitones, double sampleRate,
                      double frequency)
{
    // The bands sit in series, so their magnitudes multiply and their dB values add; zero-gain
    // bands would add exactly 0 dB, and unfit bands are skipped just as the engine skips them, so
    // the curve matches what plays.
    double total = 0;
    for (int b = 0; b < kBands; ++b) {
        if (gainsDb[size_t(b)] == 0 || !bandFits(b, sampleRate))
            continue;
        total += peakingBiquad(sampleRate, kCentres[size_t(b)], bandwidthSemitones, gainsDb[size_t(b)])
                     .responseDb(frequency);
    }
    return total;
}

// ---------------------------------------------------------------------------

ScopedFlushDenormals::ScopedFlushDenormals()
{
#if defined(TAVLO_HAVE_MXCSR)
    // The previous control word is kept in m_saved and put back by the destructor, so the mode
    // holds only for this object's scope; on a platform matching neither branch both functions do
    // nothing.
    m_saved = _mm_getcsr();
    _mm_setcsr(unsigned(m_saved) | 0x8040u); // FTZ | DAZ
#elif defined(__aarch64__)
    unsigned long fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    m_saved = fpcr;
    __asm__ volatile("msr fpcr, %0" : : "r"(fpcr | (1ul << 24))); // FZ
#endif
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
#if defined(TAVLO_HAVE_MXCSR)
    _mm_setcsr(unsigned(m_saved));
#elif defined(__aarch64__)
    __asm__ volatile("msr fpcr, %0" : : "r"(m_saved));
#endif
}

// ---------------------------------------------------------------------------

Equalizer::Equalizer()
{
    // Targets start at 0 dB, and preparing with the default format sizes the buffers even if
    // process() runs before the host calls prepare().
    for (auto &t : m_target)
        t.store(0, std::memory_order_relaxed);
    prepare(m_format);
}

QString Equalizer::name() const
{
    return QStringLiteral("Equalizer");
}

void Equalizer::prepare(const AudioFormat &format)
{
    m_format = format;
    // Rate and channel count are held to at least 1, keeping the divisions below finite and the
    // buffers non-empty; the stored format keeps the corrected channel count, which every loop
    // reads.
    const double rate = std::max(1, format.sampleRate);
    const int channels = std::max(1, format.channels);
    m_format.channels = channels;
    // The factor for one full block; updateBlock scales it by frames / kBlock for a shorter final
    // block.
    m_glide = float(1 - std::exp(-kBlock / (kGlideSeconds * rate)));
    m_tailLength = std::max(1, int(std::ceil(kTailSeconds * rate / kBlock)));
    m_mixStep = float(1 / std::max(1.0, kFadeSeconds * rate));
    // Two state values per band and channel, laid out [band][channel][2].
    m_state.assign(size_t(eq::kBands) * size_t(channels) * 2, 0.0f);
    m_dry.assign(size_t(kBlock) * size_t(channels), 0.0f);
    // A new stream starts in the current state, without gliding or fading.
    restartClean();
    // A new stream begins fully wet when enabled and fully dry when not, so no fade runs at its
    // start.
    m_mix = m_enabled.load(std::memory_order_relaxed) ? 1 : 0;
}

void Equalizer::setGain(int band, double gainDb)
{
    if (band < 0 || band >= eq::kBands)
        return;
    // The audio thread reads each target on its own once per block, so no ordering with other
    // fields is needed.
    m_target[size_t(band)].store(clampGain(float(gainDb)), std::memory_order_relaxed);
}

double Equalizer::gain(int band) const
{
    if (band < 0 || band >= eq::kBands)
        return 0;
    // Returns the target, not the value the audio thread is currently gliding through.
    return m_target[size_t(band)].load(std::memory_order_relaxed);
}

void Equalizer::setEnabled(bool enabled)
{
    m_enabled.store(enabled, std::memory_order_relaxed);
}

bool Equalizer::isEnabled() const
{
    return m_enabled.load(std::memory_order_relaxed);
}

void Equalizer::setBandwidth(double semitones)
{
    m_targetBandwidth.store(clampBandwidth(float(semitones)), std::memory_order_relaxed);
}

double Equalizer::bandwidth() const
{
    return m_targetBandwidth.load(std::memory_order_relaxed);
}

bool Equalizer::bandFits(int band) const
{
    // restartClean and updateBlock ask this before running a band, so a band that does not fit at
    // the prepared rate never runs.
    return band >= 0 && band < eq::kBands && eq::bandFits(band, m_format.sampleRate);
}

bool Equalizer::Glide::advance(float target, float rate, float snap)
{
    // Two one-pole smoothers in series: stage chases the target and value chases stage, each
    // closing `rate` of the gap per block. E.g. from 0 towards 6 dB at rate 0.08, stage becomes
    // 0.48 and value 0.0384 after one block, so value sets off slowly. Once both are within `snap`
    // they jump onto the target exactly, which lets the first check end the glide and lets a band
    // land on exactly 0 dB.
    if (value == target && stage == target)
        return false;
    stage += (target - stage) * rate;
    value += (stage - value) * rate;
    if (std::fabs(target - stage) < snap && std::fabs(target - value) < snap)
        jump(target);
    return true;
}

Equalizer::Coefficients Equalizer::coefficientsFor(int band) const
{
    // Designs from the glided gain and bandwidth, not from the targets, and narrows the doubles to
    // float for the filter loops.
    const BiquadCoefficients c = peakingBiquad(m_format.sampleRate, eq::kCentres[size_t(band)], m_bandwidth.value,
                                               m_bands[size_t(band)].gain.value);
    return {float(c.b0), float(c.b1), float(c.b2), float(c.a1), float(c.a2)};
}

void Equalizer::restartClean()
{
    // Zeroing the state drops any ringing, and jumping each glide onto its target skips the glide,
    // so filtering resumes at the current settings with c equal to next and m_gliding false.
    std::fill(m_state.begin(), m_state.end(), 0.0f);
    m_bandwidth.jump(m_targetBandwidth.load(std::memory_order_relaxed));
    m_runningCount = 0;
    m_gliding = false;
    for (int b = 0; b < eq::kBands; ++b) {
        Band &band = m_bands[size_t(b)];
        band.gain.jump(m_target[size_t(b)].load(std::memory_order_relaxed));
        band.running = band.gain.value != 0 && bandFits(b);
        band.tailBlocks = m_tailLength;
        if (bandFits(b))
            band.c = band.next = coefficientsFor(b);
        if (band.running)
            m_running[size_t(m_runningCount++)] = b;
    }
}

void Equalizer::updateBlock(int frames)
{
    // A shorter block moves each glide proportionally less; e.g. a final block of 16 frames uses
    // half of m_glide.
    const float rate = m_glide * float(frames) / kBlock;
    const bool widthMoved =
        m_bandwidth.advance(m_targetBandwidth.load(std::memory_order_relaxed), rate, kSnapSemitones);

    const size_t stride = size_t(m_format.channels) * 2;
    m_runningCount = 0;
    m_gliding = false;
    for (int b = 0; b < eq::kBands; ++b) {
        if (!bandFits(b))
            continue;
        Band &band = m_bands[size_t(b)];
        // This block starts from the coefficients the last block ended on, so the interpolation
        // stays continuous across blocks.
        band.c = band.next;
        const bool moved = band.gain.advance(m_target[size_t(b)].load(std::memory_order_relaxed), rate, kSnapDb);
        // A band runs while either glide stage is off zero. A band starting up gets its state
        // zeroed so no ringing left from an earlier run leaks in, and each such block refills the
        // tail count; once the gain rests at exactly 0 dB and has stopped moving, the band keeps
        // running for m_tailLength more blocks before it is dropped.
        if (band.gain.value != 0 || band.gain.stage != 0) {
            if (!band.running) {
                std::fill_n(m_state.begin() + ptrdiff_t(size_t(b) * stride), stride, 0.0f);
                band.running = true;
            }
            band.tailBlocks = m_tailLength;
        } else if (band.running && !moved && --band.tailBlocks <= 0) {
            // At exactly 0 dB the filter passes its input through; what is left
            // in its state has rung out by now.
            band.running = false;
        }
        // New end coefficients are designed only when gain or bandwidth changed; m_gliding is
        // raised only for running bands, since stopped ones are not filtered.
        if (moved || widthMoved) {
            band.next = coefficientsFor(b);
            m_gliding = m_gliding || band.running;
        }
        // m_running is rebuilt in ascending band order every block; process() compares it with a
        // saved copy to tell whether the set of bands changed.
        if (band.running)
            m_running[size_t(m_runningCount++)] = b;
    }
}

// Transposed direct form II, frame by frame through every running band. The
// bands of one frame form a chain, but consecutive frames overlap in the
// processor, so this outruns going band by band over the block. While a gain
// glides, the coefficients move a little every frame: stepping them once per
// block would leave small steps in low-frequency signals (zipper noise).
template <int Channels, bool Gliding>
void Equalizer::filterBlock(float *samples, int frames)
{
    // Each running band's coefficients and state are copied into a local Section, worked on there
    // for the whole block and written back to m_state after the last frame.
    struct Section {
        Coefficients c, step;
        bool moving; // only bands whose gain changes pay for the glide
        float s1[Channels], s2[Channels];
    };
    const int count = m_runningCount;
    Section sections[eq::kBands];
    for (int r = 0; r < count; ++r) {
        const int b = m_running[size_t(r)];
        const Band &band = m_bands[size_t(b)];
        Section &s = sections[r];
        s.c = band.c;
        // The per-frame step is (next - c) / frames; e.g. a b0 going from 1.0 to 1.2 over 32
        // frames moves 0.00625 a frame. The step is added before each frame, so the last frame
        // uses next.
        s.moving = Gliding && band.c != band.next;
        if (s.moving)
            for (size_t k = 0; k < s.c.size(); ++k)
                s.step[k] = (band.next[k] - band.c[k]) / float(frames);
        // The band's block holds Channels * 2 floats, with channel c's s1 and s2 at 2c and 2c + 1.
        const float *state = &m_state[size_t(b) * Channels * 2];
        for (int c = 0; c < Channels; ++c) {
            s.s1[c] = state[2 * c];
            s.s2[c] = state[2 * c + 1];
        }
    }

    for (int i = 0; i < frames; ++i) {
        float *frame = samples + ptrdiff_t(i) * Channels;
        float x[Channels];
        for (int c = 0; c < Channels; ++c)
            x[c] = frame[c];
        // Each band's output x is the next band's input within the same frame, so the bands act in
        // series in running order.
        for (int r = 0; r < count; ++r) {
            Section &s = sections[r];
            if constexpr (Gliding)
                if (s.moving)
                    for (size_t k = 0; k < s.c.size(); ++k)
                        s.c[k] += s.step[k];
            const auto [b0, b1, b2, a1, a2] = s.c;
            for (int c = 0; c < Channels; ++c) {
                // Transposed direct form II with a0 == 1: y = b0 x + s1, then the two states take
                // the feedforward and feedback terms for the following frames.
                const float y = b0 * x[c] + s.s1[c];
                s.s1[c] = b1 * x[c] - a1 * y + s.s2[c];
                s.s2[c] = b2 * x[c] - a2 * y;
                x[c] = y;
            }
        }
        for (int c = 0; c < Channels; ++c)
            frame[c] = x[c];
    }

    for (int r = 0; r < count; ++r) {
        float *state = &m_state[size_t(m_running[size_t(r)]) * Channels * 2];
        for (int c = 0; c < Channels; ++c) {
            state[2 * c] = sections[r].s1[c];
            state[2 * c + 1] = sections[r].s2[c];
        }
    }
}

template <bool Gliding>
void Equalizer::filterBlockAny(float *samples, int frames)
{
    // Path for three or more channels: band by band, then channel by channel over the whole block,
    // walking each band over the block once per channel.
    const int channels = m_format.channels;
    for (int r = 0; r < m_runningCount; ++r) {
        const int b = m_running[size_t(r)];
        const Band &band = m_bands[size_t(b)];
        Coefficients step{};
        if constexpr (Gliding)
            for (size_t k = 0; k < step.size(); ++k)
                step[k] = (band.next[k] - band.c[k]) / float(frames);
        for (int c = 0; c < channels; ++c) {
            float *state = &m_state[(size_t(b) * size_t(channels) + size_t(c)) * 2];
            float s1 = state[0], s2 = state[1];
            // Each channel starts again from band.c, so every channel sweeps the same coefficient
            // path across the block.
            Coefficients k = band.c;
            for (int i = 0; i < frames; ++i) {
                if constexpr (Gliding)
                    for (size_t j = 0; j < k.size(); ++j)
                        k[j] += step[j];
                float &v = samples[ptrdiff_t(i) * channels + c];
                const float x = v;
                const float y = k[0] * x + s1;
                s1 = k[1] * x - k[3] * y + s2;
                s2 = k[2] * x - k[4] * y;
                v = y;
            }
            state[0] = s1;
            state[1] = s2;
        }
    }
}

void Equalizer::filter(float *samples, int frames)
{
    // Mono and stereo get the template with a fixed channel count; any other count takes the
    // generic path. The Gliding flag decides at compile time whether the interpolation code is
    // there at all.
    switch (m_format.channels) {
    case 1:
        m_gliding ? filterBlock<1, true>(samples, frames) : filterBlock<1, false>(samples, frames);
        break;
    case 2:
        m_gliding ? filterBlock<2, true>(samples, frames) : filterBlock<2, false>(samples, frames);
        break;
    default:
        m_gliding ? filterBlockAny<true>(samples, frames) : filterBlockAny<false>(samples, frames);
        break;
    }
}

void Equalizer::fadeBlock(const float *dry, float *samples, int frames)
{
    const int channels = m_format.channels;
    // The mix moves one step per frame, towards 1 when enabled and towards 0 when not, and is
    // clamped to 0..1; it is advanced before the frame's samples are blended.
    const float step = m_enabled.load(std::memory_order_relaxed) ? m_mixStep : -m_mixStep;
    for (int i = 0; i < frames; ++i) {
        m_mix = std::clamp(m_mix + step, 0.0f, 1.0f);
        for (int c = 0; c < channels; ++c) {
            const size_t k = size_t(i) * size_t(channels) + size_t(c);
            // A linear blend: e.g. dry 0.5, filtered 0.7 and mix 0.25 give 0.5 + 0.2 * 0.25 =
            // 0.55.
            samples[k] = m_mix == 0 ? dry[k] : dry[k] + (samples[k] - dry[k]) * m_mix;
        }
    }
}

void Equalizer::steadyCascade(const int *bands, int count, float *samples, int frames)
{
    // The sections' state pointers point straight into m_state, so the cascade updates each band's
    // state in place. process() only calls this with one or two channels and with no coefficients
    // moving, which is why band.c alone is used.
    BiquadSection sections[eq::kBands];
    const size_t stride = size_t(m_format.channels) * 2;
    for (int r = 0; r < count; ++r) {
        const Band &band = m_bands[size_t(bands[r])];
        const auto [b0, b1, b2, a1, a2] = band.c;
        sections[r] = {b0, b1, b2, a1, a2, &m_state[size_t(bands[r]) * stride]};
    }
    if (m_format.channels == 1)
        runBiquadCascade<1>(sections, count, samples, frames);
    else
        runBiquadCascade<2>(sections, count, samples, frames);
}

void Equalizer::process(float *samples, int frames)
{
    const bool on = m_enabled.load(std::memory_order_relaxed);
    // When off and already faded out, the call returns without touching the buffer or advancing
    // any glide.
    if (!on && m_mix <= 0)
        return;
    if (!samples || frames <= 0)
        return;

    // Held for the whole call, so every filter path below runs with subnormals flushed.
    ScopedFlushDenormals flush;
    if (on && m_mix <= 0)
        restartClean(); // switched on again: start from silence, not from old ringing

    const int channels = m_format.channels;
    int n = 0;
    bool prepared = false; // the block at `done` has had its update
    // Each pass handles one block of up to kBlock frames, or a merged stretch of steady blocks.
    for (int done = 0; done < frames;) {
        if (!prepared) {
            n = std::min(kBlock, frames - done);
            updateBlock(n);
        }
        prepared = false;
        float *block = samples + ptrdiff_t(done) * channels;
        // A fade is in progress whenever the effect is off, or on but not yet fully wet.
        const bool fading = !on || m_mix < 1;
        if (!fading && !m_gliding && m_runningCount > 0 && channels <= 2) {
            // Nothing moves: the blocks that follow join this one for as long
            // as the same bands run unchanged, and the whole stretch goes
            // through the pipelined cascade at once.
            int bands[eq::kBands];
            const int count = m_runningCount;
            std::copy_n(m_running.begin(), count, bands);
            int length = n;
            // Each look-ahead step already updates the following block; if that block glides or
            // changes the running set, `prepared` carries its update into the next pass so the
            // glides are not advanced twice.
            while (done + length < frames) {
                n = std::min(kBlock, frames - done - length);
                updateBlock(n);
                if (m_gliding || m_runningCount != count || !std::equal(bands, bands + count, m_running.begin())) {
                    prepared = true;
                    break;
                }
                length += n;
            }
            steadyCascade(bands, count, block, length);
            done += length;
            continue;
        }
        if (fading)
            std::memcpy(m_dry.data(), block, sizeof(float) * size_t(n) * size_t(channels));
        if (m_runningCount > 0)
            filter(block, n);
        if (fading) {
            fadeBlock(m_dry.data(), block, n);
            // Once a fade-out reaches 0 the remaining frames stay as they came in, and the next
            // call returns at the top.
            if (m_mix <= 0)
                return; // faded out: the rest passes untouched
        }
        done += n;
    }
}

// ---------------------------------------------------------------------------

bool EqualizerPreset::save(const QString &path, const Gains &gains, QString *error)
{
    IniFile ini(path);
    ini.load(); // keep what else the file holds
    const QString section = QStringLiteral("Equalizer");
    for (int b = 0; b < eq::kBands; ++b)
        ini.writeInteger(section, bandKey(b), gains[size_t(b)]);
    return ini.save(error);
}

std::optional<EqualizerPreset::Gains> EqualizerPreset::load(const QString &path)
{
    IniFile ini(path);
    if (!ini.load())
        return std::nullopt;
    const QString section = QStringLiteral("Equalizer");
    Gains gains{};
    for (int b = 0; b < eq::kBands; ++b)
        gains[size_t(b)] = std::clamp(ini.readInteger(section, bandKey(b), 0), eq::kMinGain, eq::kMaxGain);
    return gains;
}

} // namespace tavlo
