#include "PeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace tavlo {

namespace {
// Long enough for the gain to fall smoothly even under a bass peak, short
// enough not to be heard as a delay.
constexpr double kLookaheadSeconds = 0.002;
// The gain comes back this slowly: fast enough not to pump on music, slow
// enough not to follow (and distort) the waveform of a low tone.
constexpr double kReleaseSeconds = 0.08;
} // namespace

void PeakLimiter::prepare(int sampleRate, int channels)
{
    m_channels = std::max(1, channels);
    m_lookahead = std::max(1, int(std::lround(kLookaheadSeconds * std::max(1, sampleRate))));
    m_release = float(1 - std::exp(-1.0 / (kReleaseSeconds * std::max(1, sampleRate))));
    m_delay.assign(size_t(m_lookahead) * size_t(m_channels), 0.0f);
    m_required.assign(size_t(m_lookahead) + 1, 1.0f);
    m_held.assign(size_t(m_lookahead), 1.0f);
    reset();
}

void PeakLimiter::reset()
{
    std::fill(m_delay.begin(), m_delay.end(), 0.0f);
    std::fill(m_required.begin(), m_required.end(), 1.0f);
    std::fill(m_held.begin(), m_held.end(), 1.0f);
    m_delayAt = m_requiredAt = m_heldAt = 0;
    m_heldSum = m_lookahead;
    m_sinceOver = 2 * m_lookahead + 1;
    m_envelope = 1;
}

bool PeakLimiter::delayOnly(float *samples, int frames)
{
    // Only while no gain reduction is under way or still to be undone.
    const int window = m_lookahead;
    if (m_sinceOver <= 2 * window || m_envelope != 1.0f)
        return false;
    const size_t count = size_t(frames) * size_t(m_channels);
    float loudest = 0;
    for (size_t i = 0; i < count; ++i)
        loudest = std::max(loudest, std::fabs(samples[i]));
    if (!(loudest <= 1.0f))
        return false;

    // The delay line in playing order, then the block behind it.
    const size_t frameSize = size_t(m_channels);
    const size_t held = size_t(window) * frameSize;
    std::rotate(m_delay.begin(), m_delay.begin() + std::ptrdiff_t(size_t(m_delayAt) * frameSize), m_delay.end());
    m_delayAt = 0;
    if (count >= held) {
        m_spare.assign(samples + (count - held), samples + count);
        std::memmove(samples + held, samples, (count - held) * sizeof(float));
        std::copy(m_delay.begin(), m_delay.end(), samples);
        m_delay.swap(m_spare);
    } else {
        std::swap_ranges(samples, samples + count, m_delay.begin());
        std::rotate(m_delay.begin(), m_delay.begin() + std::ptrdiff_t(count), m_delay.end());
    }
    return true;
}

void PeakLimiter::process(float *samples, int frames)
{
    if (m_delay.empty() || frames <= 0)
        return;
    if (delayOnly(samples, frames))
        return;
    const int channels = m_channels;
    const int window = m_lookahead;
    for (int i = 0; i < frames; ++i) {
        float *frame = samples + std::ptrdiff_t(i) * channels;
        float peak = 0;
        for (int c = 0; c < channels; ++c)
            peak = std::max(peak, std::fabs(frame[c]));
        const float required = peak > 1.0f ? kCeiling / peak : 1.0f;
        m_required[size_t(m_requiredAt)] = required;
        m_requiredAt = m_requiredAt == window ? 0 : m_requiredAt + 1;
        m_sinceOver = required < 1.0f ? 0 : std::min(m_sinceOver + 1, 2 * window + 1);

        // The smallest gain any frame of the look-ahead needs, held over the
        // window and averaged over it again: the average is below what the
        // frame leaving the delay needs, and it falls in a smooth ramp.
        float held = 1.0f;
        if (m_sinceOver <= window)
            held = *std::min_element(m_required.begin(), m_required.end());
        m_heldSum += double(held) - double(m_held[size_t(m_heldAt)]);
        m_held[size_t(m_heldAt)] = held;
        m_heldAt = m_heldAt + 1 == window ? 0 : m_heldAt + 1;
        float gain = 1.0f;
        if (m_sinceOver <= 2 * window)
            gain = std::min(1.0f, float(m_heldSum / window));
        else
            m_heldSum = window; // all ones: no rounding left over

        if (gain < m_envelope)
            m_envelope = gain;
        else if (m_envelope < 1.0f)
            m_envelope = std::min(gain, m_envelope + (gain - m_envelope) * m_release + 1e-7f);

        float *delayed = &m_delay[size_t(m_delayAt) * size_t(channels)];
        for (int c = 0; c < channels; ++c) {
            const float in = frame[c];
            frame[c] = m_envelope == 1.0f ? delayed[c] : delayed[c] * m_envelope;
            delayed[c] = in;
        }
        m_delayAt = m_delayAt + 1 == window ? 0 : m_delayAt + 1;
    }
}

} // namespace tavlo
