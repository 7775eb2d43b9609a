#pragma once

namespace tavlo {

// One biquad section: normalised coefficients and, per channel, the two
// state values of transposed direct form II.
struct BiquadSection {
    float b0, b1, b2, a1, a2;
    float *state; // [channel][2], `Channels` channels
};

// Runs interleaved frames of one or two channels through the sections in
// series, in place. The sections work as a pipeline four wide: each vector
// step moves every section on by one frame, section k a frame behind section
// k - 1, so the chain's serial dependency no longer bounds the speed. Each
// section does the same float operations in the same order as a plain loop,
// so the output is that loop's.
template <int Channels>
void runBiquadCascade(const BiquadSection *sections, int count, float *samples, int frames);

extern template void runBiquadCascade<1>(const BiquadSection *, int, float *, int);
extern template void runBiquadCascade<2>(const BiquadSection *, int, float *, int);

} // namespace tavlo
