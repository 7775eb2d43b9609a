/*
 * Runs a chain of biquad sections over interleaved mono or stereo samples in place, as a pipeline.
 * Each SIMD lane holds one section, and each step hands every lane's output to the next lane, so
 * lane k works on frame t - k. A pass loads up to 32 sections' coefficients and per-channel state
 * into vectors. It then runs masked start-up steps, unmasked steady steps and masked drain steps.
 * Finally it writes the state back so the next call carries on. Stereo on AVX-capable x86-64 under
 * GCC takes an eight-wide path.
 */
#include "BiquadCascade.h"

#include <algorithm>
#include <cstddef>

namespace tavlo {

namespace {

// The compiler's portable vectors: SSE on x86-64, NEON on ARM, and plain
// code wherever neither exists.
using v4f = float __attribute__((vector_size(16)));
using v4i = int __attribute__((vector_size(16)));

constexpr int kLanes = 4;
constexpr int kMaxGroups = 8; // 32 sections; the equalizer has 18

// [before[3], after[0], after[1], after[2]]: each lane takes what the lane
// before it gave one step ago.
inline v4f shiftIn(v4f before, v4f after)
{
#if defined(__clang__)
    return __builtin_shufflevector(before, after, 3, 4, 5, 6);
#else
    return __builtin_shuffle(before, after, v4i{3, 4, 5, 6});
#endif
}

// Bitwise blend: lanes whose mask is all ones take `yes`, lanes of zero take `no`; the floats are
// reinterpreted as ints, not converted.
inline v4f select(v4i mask, v4f yes, v4f no)
{
    const v4i bits = (v4i(yes) & mask) | (v4i(no) & ~mask);
    return v4f(bits);
}

// Coefficients are per group of four sections and shared by all channels; s1/s2 are each channel's
// transposed-form state, and y is each lane's last output, which the next lane reads on the
// following step.
template <int Channels>
struct Pipeline {
    int groups = 0;
    v4f b0[kMaxGroups], b1[kMaxGroups], b2[kMaxGroups], a1[kMaxGroups], a2[kMaxGroups];
    v4f s1[Channels][kMaxGroups], s2[Channels][kMaxGroups], y[Channels][kMaxGroups];

    // Every lane's section on by one step. `masked`: lanes whose frame lies
    // outside the run compute, but keep their state.
    template <bool Masked>
    void step(const float *x, v4i valid[kMaxGroups])
    {
        for (int c = 0; c < Channels; ++c) {
            v4f in[kMaxGroups];
            // Lane 0 of the first group takes the new sample, and the other lanes take the
            // previous step's outputs shifted up one. Every in[] is built before any y is updated,
            // so each lane reads last step's value.
            in[0] = shiftIn(v4f{0, 0, 0, x[c]}, y[c][0]);
            for (int g = 1; g < groups; ++g)
                in[g] = shiftIn(y[c][g - 1], y[c][g]);
            for (int g = 0; g < groups; ++g) {
                // Transposed direct form II: out = b0*x + s1, then s1 = b1*x - a1*out + s2 and s2
                // = b2*x - a2*out.
                const v4f out = b0[g] * in[g] + s1[c][g];
                const v4f n1 = b1[g] * in[g] - a1[g] * out + s2[c][g];
                const v4f n2 = b2[g] * in[g] - a2[g] * out;
                y[c][g] = out;
                if constexpr (Masked) {
                    s1[c][g] = select(valid[g], n1, s1[c][g]);
                    s2[c][g] = select(valid[g], n2, s2[c][g]);
                } else {
                    s1[c][g] = n1;
                    s2[c][g] = n2;
                }
            }
        }
    }
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVLO_WIDE_STEREO 1
// Stereo eight wide where the processor has AVX: both channels of four
// sections in one vector, half the operations of two four-wide pipelines.
using v8f = float __attribute__((vector_size(32)));
using v8i = int __attribute__((vector_size(32)));

__attribute__((target("avx"))) void runStereoWide(const BiquadSection *part, int n, float *samples, int frames)
{
    constexpr int kSections = 4; // per vector
    // Example: 18 sections give 5 groups and 20 section slots, the last two padded to pass input
    // through.
    const int groups = (n + kSections - 1) / kSections;
    const int lanes = groups * kSections;
    v8f b0[kMaxGroups], b1[kMaxGroups], b2[kMaxGroups], a1[kMaxGroups], a2[kMaxGroups];
    v8f s1[kMaxGroups], s2[kMaxGroups], y[kMaxGroups];
    for (int g = 0; g < groups; ++g)
        for (int l = 0; l < kSections; ++l) {
            const int k = g * kSections + l;
            const bool real = k < n;
            for (int c = 0; c < 2; ++c) {
                // Section l's left and right sit side by side in lanes 2l and 2l+1, so shifting by
                // two floats moves each section's output on to the next section.
                const int lane = 2 * l + c;
                b0[g][lane] = real ? part[k].b0 : 1.0f;
                b1[g][lane] = real ? part[k].b1 : 0.0f;
                b2[g][lane] = real ? part[k].b2 : 0.0f;
                a1[g][lane] = real ? part[k].a1 : 0.0f;
                a2[g][lane] = real ? part[k].a2 : 0.0f;
                s1[g][lane] = real ? part[k].state[2 * c] : 0.0f;
                s2[g][lane] = real ? part[k].state[2 * c + 1] : 0.0f;
                y[g][lane] = 0;
            }
        }

    auto step = [&](float left, float right, const v8i *valid) {
        v8f in[kMaxGroups];
        // Indices 6..13 take the last two floats of the first vector and the first six of the
        // second: a shift by one section for both channels at once.
        in[0] = __builtin_shuffle(v8f{0, 0, 0, 0, 0, 0, left, right}, y[0], v8i{6, 7, 8, 9, 10, 11, 12, 13});
        for (int g = 1; g < groups; ++g)
            in[g] = __builtin_shuffle(y[g - 1], y[g], v8i{6, 7, 8, 9, 10, 11, 12, 13});
        for (int g = 0; g < groups; ++g) {
            const v8f out = b0[g] * in[g] + s1[g];
            const v8f n1 = b1[g] * in[g] - a1[g] * out + s2[g];
            const v8f n2 = b2[g] * in[g] - a2[g] * out;
            y[g] = out;
            if (valid) {
                s1[g] = v8f((v8i(n1) & valid[g]) | (v8i(s1[g]) & ~valid[g]));
                s2[g] = v8f((v8i(n2) & valid[g]) | (v8i(s2[g]) & ~valid[g]));
            } else {
                s1[g] = n1;
                s2[g] = n2;
            }
        }
    };
    auto output = [&](int t) {
        const int f = t - (lanes - 1);
        if (f >= 0 && f < frames) {
            // Lanes 6 and 7 of the last group hold the final section's left and right.
            samples[std::ptrdiff_t(f) * 2] = y[groups - 1][6];
            samples[std::ptrdiff_t(f) * 2 + 1] = y[groups - 1][7];
        }
    };
    v8i valid[kMaxGroups];
    auto masked = [&](int t) {
        for (int g = 0; g < groups; ++g)
            for (int l = 0; l < kSections; ++l) {
                const int f = t - (g * kSections + l);
                // Both channel lanes of a section share one mask, as they work on the same frame.
                valid[g][2 * l] = valid[g][2 * l + 1] = f >= 0 && f < frames ? -1 : 0;
            }
        const bool in = t < frames;
        step(in ? samples[std::ptrdiff_t(t) * 2] : 0.0f, in ? samples[std::ptrdiff_t(t) * 2 + 1] : 0.0f, valid);
        output(t);
    };
    const int steps = frames + lanes - 1;
    int t = 0;
    for (; t < std::min(lanes - 1, steps); ++t)
        masked(t);
    for (; t < frames; ++t) {
        step(samples[std::ptrdiff_t(t) * 2], samples[std::ptrdiff_t(t) * 2 + 1], nullptr);
        output(t);
    }
    for (; t < steps; ++t)
        masked(t);

    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 2; ++c) {
            part[k].state[2 * c] = s1[k / kSections][2 * (k % kSections) + c];
            part[k].state[2 * c + 1] = s2[k / kSections][2 * (k % kSections) + c];
        }
}

// The CPU check runs once and is cached in a function-local static. runStereoWide is built for
// AVX, so it must only run when this returns true.
bool hasAvx()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}
#endif

} // namespace

template <int Channels>
void runBiquadCascade(const BiquadSection *sections, int count, float *samples, int frames)
{
    // An empty chain or buffer leaves the samples and state untouched.
    if (count <= 0 || frames <= 0)
        return;
    // Longer chains go through in pieces.
    const int maxSections = kMaxGroups * kLanes;
    // Each piece filters the whole buffer before the next starts, keeping section order; 40
    // sections go as 32, then 8.
    for (int first = 0; first < count; first += maxSections) {
        const int n = std::min(maxSections, count - first);
        const BiquadSection *part = sections + first;
#if defined(TAVLO_WIDE_STEREO)
        if (Channels == 2 && hasAvx()) {
            runStereoWide(part, n, samples, frames);
            continue;
        }
#endif

        Pipeline<Channels> p;
        p.groups = (n + kLanes - 1) / kLanes;
        const int lanes = p.groups * kLanes;
        for (int g = 0; g < p.groups; ++g) {
            for (int l = 0; l < kLanes; ++l) {
                const int k = g * kLanes + l;
                // Lanes past the last section pass their input through unchanged.
                const bool real = k < n;
                // With b0 = 1, the rest 0 and zero state, out = in and the state stays zero.
                p.b0[g][l] = real ? part[k].b0 : 1.0f;
                p.b1[g][l] = real ? part[k].b1 : 0.0f;
                p.b2[g][l] = real ? part[k].b2 : 0.0f;
                p.a1[g][l] = real ? part[k].a1 : 0.0f;
                p.a2[g][l] = real ? part[k].a2 : 0.0f;
                for (int c = 0; c < Channels; ++c) {
                    // A section's state holds two floats per channel, at 2c and 2c+1.
                    p.s1[c][g][l] = real ? part[k].state[2 * c] : 0.0f;
                    p.s2[c][g][l] = real ? part[k].state[2 * c + 1] : 0.0f;
                    p.y[c][g][l] = 0;
                }
            }
        }

        // At step t lane k works on frame t - k; the last lane's result is
        // frame t - (lanes - 1), written back where it came from.
        const int steps = frames + lanes - 1;
        // Example: 18 sections, 20 lanes, 4096 frames. Steps 0..18 are masked, 19..4095 are
        // steady, and 4096..4114 are masked drain. Frame 0 comes out at step 19.
        const int steadyFrom = lanes - 1;     // every lane has a frame
        const int steadyTo = frames;          // ... up to here
        v4i valid[kMaxGroups];
        // Writes trail reads by lanes - 1 frames, so each in-place write lands on a frame already
        // read.
        auto output = [&](int t) {
            const int f = t - (lanes - 1);
            if (f >= 0 && f < frames)
                for (int c = 0; c < Channels; ++c)
                    samples[std::ptrdiff_t(f) * Channels + c] = p.y[c][p.groups - 1][kLanes - 1];
        };
        auto masked = [&](int t) {
            for (int g = 0; g < p.groups; ++g)
                for (int l = 0; l < kLanes; ++l) {
                    const int f = t - (g * kLanes + l);
                    // Masked lanes compute but keep their state, so the zero frames before the
                    // first and after the last leave no trace in it.
                    valid[g][l] = f >= 0 && f < frames ? -1 : 0;
                }
            float x[Channels] = {};
            if (t < frames)
                for (int c = 0; c < Channels; ++c)
                    x[c] = samples[std::ptrdiff_t(t) * Channels + c];
            p.template step<true>(x, valid);
            output(t);
        };
        int t = 0;
        for (; t < std::min(steadyFrom, steps); ++t)
            masked(t);
        for (; t < steadyTo; ++t) {
            // Every lane has a real frame here, so input is read straight from the buffer and the
            // mask is not consulted.
            p.template step<false>(samples + std::ptrdiff_t(t) * Channels, valid);
            output(t);
        }
        for (; t < steps; ++t)
            masked(t);

        // Written back so the next call continues the filter where this one stopped.
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < Channels; ++c) {
                part[k].state[2 * c] = p.s1[c][k / kLanes][k % kLanes];
                part[k].state[2 * c + 1] = p.s2[c][k / kLanes][k % kLanes];
            }
    }
}

// Only mono and stereo are built, matching the two channel slots of a section's state.
template void runBiquadCascade<1>(const BiquadSection *, int, float *, int);
template void runBiquadCascade<2>(const BiquadSection *, int, float *, int);

} // namespace tavlo
