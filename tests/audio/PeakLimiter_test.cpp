#include "audio/PeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace tavlo;

namespace {
constexpr int kRate = 44100;

// Stereo music-like material: quiet stretches, bursts past full scale, and
// the silence between, so the limiter goes idle, works, releases and idles
// again several times.
std::vector<float> material()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> out;
    for (int part = 0; part < 6; ++part) {
        const double level = part % 2 ? 1.6 : 0.7;
        const double hz = 60.0 + 310.0 * part;
        for (int i = 0; i < kRate / 3; ++i) {
            const float v = float(level * std::sin(2 * std::numbers::pi * hz * i / kRate)) + noise(rng);
            out.push_back(v);
            out.push_back(-v * 0.8f);
        }
    }
    return out;
}

std::vector<float> limited(std::vector<float> samples, const std::vector<int> &blocks)
{
    PeakLimiter limiter;
    limiter.prepare(kRate, 2);
    size_t at = 0;
    for (size_t b = 0; at < samples.size(); ++b) {
        const int frames = std::min<int>(blocks[b % blocks.size()], int((samples.size() - at) / 2));
        limiter.process(samples.data() + at, frames);
        at += size_t(frames) * 2;
    }
    return samples;
}
} // namespace

// What comes out does not depend on how the stream is cut into blocks:
// blocks that only pass through the delay and blocks that limit must give
// the same samples, bit for bit, as a frame at a time.
TEST(PeakLimiter, TheSameSamplesWhateverTheBlockSizes)
{
    const std::vector<float> in = material();
    const std::vector<float> reference = limited(in, {1});
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> size(1, 3000);
    std::vector<int> random(200);
    for (int &n : random)
        n = size(rng);
    for (const std::vector<int> &blocks : {std::vector<int>{4096}, std::vector<int>{7, 88, 89, 90}, random}) {
        const std::vector<float> out = limited(in, blocks);
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << "sample " << i << " with blocks of " << blocks.front() << "...";
    }
}

TEST(PeakLimiter, QuietAudioIsOnlyDelayedAndLoudAudioStaysUnderTheCeiling)
{
    const std::vector<float> in = material();
    PeakLimiter probe;
    probe.prepare(kRate, 2);
    const size_t delay = size_t(probe.latency()) * 2;
    const std::vector<float> out = limited(in, {1000});
    // The first quiet part, well before the first loud one, comes out exactly.
    for (size_t i = delay; i < size_t(kRate / 3) * 2 - delay; ++i)
        ASSERT_EQ(out[i], in[i - delay]) << "sample " << i;
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_LE(std::fabs(out[i]), PeakLimiter::kCeiling + 1e-6f) << "sample " << i;
}
