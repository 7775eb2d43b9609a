#pragma once

#include <vector>

namespace tavlo {

// Keeps interleaved float samples inside full scale without clipping them:
// a peak that would pass full scale is brought down to just under it by a
// gain that starts to fall `latency()` frames ahead of the peak and recovers
// slowly afterwards. While nothing would pass full scale the gain is exactly
// one and the samples come out bit for bit, `latency()` frames later.
class PeakLimiter {
public:
    // Peaks above full scale are brought to this.
    static constexpr float kCeiling = 0.999f;

    void prepare(int sampleRate, int channels);
    // Forgets the delayed samples and any gain reduction in progress.
    void reset();
    int latency() const { return m_lookahead; }
    // In place: frame i out is frame i - latency() in, limited.
    void process(float *samples, int frames);

private:
    // The usual case, nothing near full scale: the block only passes through
    // the delay, in bulk. False when the gain has work to do.
    bool delayOnly(float *samples, int frames);

    int m_channels = 2;
    int m_lookahead = 1;
    float m_release = 0.001f;
    std::vector<float> m_delay;    // lookahead frames
    std::vector<float> m_spare;    // the next delay line, while a block passes
    std::vector<float> m_required; // lookahead + 1 gains each frame needs
    std::vector<float> m_held;     // lookahead windowed minima, averaged
    int m_delayAt = 0;
    int m_requiredAt = 0;
    int m_heldAt = 0;
    double m_heldSum = 0;
    int m_sinceOver = 0; // frames since a peak passed full scale
    float m_envelope = 1;
};

} // namespace tavlo
