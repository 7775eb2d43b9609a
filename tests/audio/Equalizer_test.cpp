/*
 * Tests the Equalizer signal path: a cascade of peaking biquads at fixed centre frequencies that
 * processes interleaved float frames in place, together with peakingBiquad, eq::responseDb and
 * EqualizerPreset files. Helpers make tones and seeded noise, feed them through process() in
 * pieces as an output callback would, and measure the results. Measurement uses RMS gain after the
 * filters have settled, the largest step from one sample to the next as a measure of clicks, and
 * bit-exact comparison for pass-through. Gains and the enabled flag may be set before or after
 * prepare(). Changes made while running glide or fade rather than jump.
 */
#include "audio/Equalizer.h"
#include "platform/IniFile.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

using namespace tavlo;

namespace {

constexpr int kRate = 44100;

// Interleaved stereo: the left channel at `amplitude`, the right at half of it
// with another phase, so that both channels are checked and kept apart.
std::vector<float> sine(double hz, double seconds, double amplitude = 0.25, int rate = kRate)
{
    // This is a count of frames; the vector holds two interleaved floats per frame.
    const int frames = int(seconds * rate);
    std::vector<float> out(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * hz * i / rate;
        out[size_t(i) * 2] = float(amplitude * std::sin(phase));
        out[size_t(i) * 2 + 1] = float(amplitude / 2 * std::sin(phase + 1.0));
    }
    return out;
}

std::vector<float> noise(double seconds, float amplitude, int rate, int channels = 2)
{
    // The fixed seed gives the same noise on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    // Seconds times rate gives frames, and each frame holds one float per channel, interleaved.
    std::vector<float> out(size_t(seconds * rate) * size_t(channels));
    for (float &v : out)
        v = d(rng);
    return out;
}

// Runs the samples through in uneven pieces, as an output callback would.
void run(Equalizer &eq, std::vector<float> &samples, int channels = 2, int piece = 1000)
{
    // The last piece is shorter. For example, 44100 frames in pieces of 1000 give 44 full calls
    // and then one of 100.
    const int frames = int(samples.size()) / channels;
    for (int done = 0; done < frames; done += piece)
        eq.process(samples.data() + size_t(done) * size_t(channels), std::min(piece, frames - done));
}

// Stepping by 2 assumes stereo interleaving, and channel picks 0 or 1. Starting at fromSecond
// skips the filter's start-up. At 0.5 s and 44100 Hz, reading starts at sample 44100, which is
// frame 22050.
double rms(const std::vector<float> &s, int channel, double fromSecond, int rate = kRate)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(fromSecond * rate) * 2 + size_t(channel); i < s.size(); i += 2, ++n)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(n));
}

// Gain of each channel in dB, measured after the filter has settled.
std::array<double, 2> measuredGainDb(const std::vector<float> &in, const std::vector<float> &out)
{
    std::array<double, 2> g{};
    for (int c = 0; c < 2; ++c)
        g[size_t(c)] = 20 * std::log10(rms(out, c, 0.5) / rms(in, c, 0.5));
    return g;
}

// Each sample is compared with the previous sample of the same channel. A click shows as a jump
// much larger than the tone itself makes.
float largestStep(const std::vector<float> &s, int channels = 2)
{
    float worst = 0;
    for (size_t i = size_t(channels); i < s.size(); ++i)
        worst = std::max(worst, std::fabs(s[i] - s[i - size_t(channels)]));
    return worst;
}

// memcmp compares bits, which is stricter than float ==: it tells -0 from +0 and catches any
// rounding.
bool sameBits(const std::vector<float> &a, const std::vector<float> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

AudioFormat format(int rate = kRate, int channels = 2)
{
    return {rate, channels};
}

} // namespace

// With a width of 12, the half-gain points sit half an octave either side of the centre. For 1000
// Hz at +12 dB, that means about +6 dB at 707 Hz and at 1414 Hz. Four octaves away the response is
// back near 0 dB.
TEST(PeakingBiquad, FullGainAtCentreAndHalfGainHalfAnOctaveAway)
{
    for (double centre : {80.0, 1000.0}) {
        for (double gain : {12.0, -9.0}) {
            SCOPED_TRACE(testing::Message() << centre << " Hz " << gain << " dB");
            const BiquadCoefficients c = peakingBiquad(kRate, centre, 12, gain);
            EXPECT_NEAR(c.responseDb(centre), gain, 1e-9);
            EXPECT_NEAR(c.responseDb(centre / std::sqrt(2.0)), gain / 2, 0.05);
            EXPECT_NEAR(c.responseDb(centre * std::sqrt(2.0)), gain / 2, 0.05);
            EXPECT_NEAR(c.responseDb(centre * 16), 0, 0.3);
        }
    }
    // Half the width: the half-gain points move to a quarter octave.
    const BiquadCoefficients narrow = peakingBiquad(kRate, 1000, 6, 12);
    EXPECT_NEAR(narrow.responseDb(1000 * std::pow(2.0, 0.25)), 6, 0.05);
    // A gain of 0 dB gives a flat response, up to rounding.
    EXPECT_NEAR(peakingBiquad(kRate, 1000, 12, 0).responseDb(3000), 0, 1e-12);
}

TEST(Equalizer, BoostsItsBandAndLeavesFarBandsAlone)
{
    Equalizer eq;
    eq.prepare(format());
    eq.setGain(7, 12); // 1 kHz

    const auto inMid = sine(1000, 2);
    auto outMid = inMid;
    run(eq, outMid);
    for (double g : measuredGainDb(inMid, outMid))
        EXPECT_NEAR(g, 12, 0.5);

    // 80 Hz is the centre of band 0, far from the boosted band 7.
    const auto inLow = sine(80, 2);
    auto outLow = inLow;
    run(eq, outLow);
    for (double g : measuredGainDb(inLow, outLow))
        EXPECT_NEAR(g, 0, 0.5);
}

TEST(Equalizer, MeasuredGainMatchesComputedResponse)
{
    struct Case {
        int rate;
        std::vector<std::pair<int, double>> bands; // band, dB
        double probeHz;
    };
    // Each case gives the sample rate, the bands with their gains, and the frequency to probe.
    const Case cases[] = {
        {44100, {{0, 6}}, 80},
        {44100, {{7, -9}}, 1000},
        {44100, {{12, -15}}, 6000},
        {44100, {{17, 15}}, 16000},
        {44100, {{6, 12}, {7, 12}, {8, 12}}, 1000},       // overlapping neighbours add up
        {44100, {{2, 10}, {3, -10}, {4, 10}, {5, -10}}, 440}, // between centres
        {48000, {{15, 8}, {16, -4}}, 13000},
        {22050, {{14, 10}}, 9000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, probe " << c.probeHz << " Hz");
        Equalizer eq;
        eq.prepare(format(c.rate));
        std::array<double, eq::kBands> gains{};
        for (auto [band, db] : c.bands) {
            eq.setGain(band, db);
            gains[size_t(band)] = db;
        }
        // This is the computed response of the whole cascade at the probe frequency. The measured
        // gain must come within 0.3 dB of it.
        const double expected = eq::responseDb(gains, eq::kDefaultBandwidth, c.rate, c.probeHz);
        const auto in = sine(c.probeHz, 1.5, 0.1, c.rate);
        auto out = in;
        run(eq, out);
        // Both channels are checked because the right channel has a different amplitude and phase.
        for (int ch = 0; ch < 2; ++ch) {
            const double measured = 20 * std::log10(rms(out, ch, 0.5, c.rate) / rms(in, ch, 0.5, c.rate));
            EXPECT_NEAR(measured, expected, 0.3);
        }
    }
}

TEST(Equalizer, LeavesSamplesUntouchedWhenOffOrFlat)
{
    const auto in = noise(1, 0.5f, kRate);

    {
        SCOPED_TRACE("off from the start");
        Equalizer eq;
        eq.setGain(3, 12);
        eq.setEnabled(false);
        // The gain and the off switch are set before prepare(), so there is nothing to fade and
        // the output must be untouched.
        eq.prepare({kRate, 2});
        auto out = in;
        run(eq, out);
        EXPECT_TRUE(sameBits(in, out));
    }
    {
        SCOPED_TRACE("every band at 0 dB");
        Equalizer eq;
        eq.prepare(format());
        auto out = in;
        run(eq, out);
        EXPECT_TRUE(sameBits(in, out));
    }
    {
        SCOPED_TRACE("a band raised and brought back to 0 dB");
        Equalizer eq;
        eq.prepare(format());
        eq.setGain(10, 9);
        auto warm = in;
        run(eq, warm);
        eq.setGain(10, 0);
        auto settling = in;
        run(eq, settling);
        EXPECT_FALSE(sameBits(in, settling)); // it glides back, it does not jump
        auto out = in;
        // By the third run the glide has finished and band 10 sits at 0 dB again, so the output is
        // bit-identical to the input.
        run(eq, out);
        EXPECT_TRUE(sameBits(in, out));
    }
    {
        SCOPED_TRACE("switched off while filtering");
        Equalizer eq;
        eq.prepare(format());
        eq.setGain(7, 12);
        auto warm = in;
        run(eq, warm);
        eq.setEnabled(false);
        auto fading = in;
        // 2205 frames is 50 ms at 44100 Hz, so the fade must finish inside the first piece.
        run(eq, fading, 2, 2205); // the first 50 ms hold the fade
        std::vector<float> head(fading.begin(), fading.begin() + 2205 * 2);
        std::vector<float> inHead(in.begin(), in.begin() + 2205 * 2);
        EXPECT_FALSE(sameBits(inHead, head));
        std::vector<float> tail(fading.begin() + 2205 * 2, fading.end());
        std::vector<float> inTail(in.begin() + 2205 * 2, in.end());
        // After the fade, the output must be a bit-exact bypass.
        EXPECT_TRUE(sameBits(inTail, tail));
    }
}

TEST(Equalizer, SwitchingOnAgainStartsClean)
{
    // Whatever rang in the filters when it was switched off is gone: switched
    // on again, it plays exactly as a freshly prepared one fading in.
    const auto in = sine(1000, 0.5);
    Equalizer used;
    used.prepare(format());
    used.setGain(7, 12);
    // The filter state is first driven hard by a near-full-scale tone close to the boosted band.
    auto warm = sine(990, 0.5, 0.9);
    run(used, warm);
    used.setEnabled(false);
    auto off = in;
    run(used, off);
    used.setEnabled(true);
    auto again = in;
    run(used, again);

    Equalizer fresh;
    // The gain is set before prepare() while the equalizer is off, so switching it on starts from
    // clean filters with the same fade-in.
    fresh.setGain(7, 12);
    fresh.setEnabled(false);
    fresh.prepare({kRate, 2});
    fresh.setEnabled(true);
    auto expected = in;
    run(fresh, expected);
    // Equality is bit for bit, so switching on has to clear all the earlier filter state.
    EXPECT_TRUE(sameBits(expected, again));
}

TEST(Equalizer, ChangesDoNotClick)
{
    {
        SCOPED_TRACE("gains jumping end to end under a low tone");
        // A sudden change of a high band's coefficients puts a step into a
        // low tone that the band does not otherwise touch.
        const auto in = sine(60, 2, 0.5);
        auto out = in;
        Equalizer eq;
        eq.prepare(format());
        const int frames = int(in.size()) / 2;
        // Every 2048 frames the high bands flip between ±15 dB, and band 7 flips on a pattern of
        // three blocks. Each block is processed in pieces of 700 frames.
        for (int done = 0, flip = 0; done < frames; done += 2048, ++flip) {
            for (int band : {12, 14, 16, 17})
                eq.setGain(band, flip % 2 ? -15 : 15);
            eq.setGain(7, flip % 3 ? 15 : -15);
            const int n = std::min(2048, frames - done);
            for (int k = 0; k < n; k += 700)
                eq.process(out.data() + size_t(done + k) * 2, std::min(700, n - k));
        }
        // The input's largest step is about 0.5·2π·60/44100 ≈ 0.0043, and the output may not step
        // by more than twice that.
        EXPECT_LT(largestStep(out), 2 * largestStep(in));
    }
    {
        SCOPED_TRACE("switching off and on over a boosted tone");
        const auto in = sine(1000, 1, 0.2);
        auto out = in;
        Equalizer eq;
        eq.prepare(format());
        eq.setGain(7, 12);
        const int frames = int(in.size()) / 2;
        bool on = true;
        // Uneven spans, so that the switches meet the tone at many phases.
        for (int done = 0, span = 3001; done < frames; done += span, span += 777) {
            eq.setEnabled(on);
            on = !on;
            const int n = std::min(span, frames - done);
            eq.process(out.data() + size_t(done) * 2, n);
        }
        // The boosted tone (4x) moves this much from sample to sample anyway.
        EXPECT_LT(largestStep(out), 1.2 * 4 * largestStep(in));
    }
}

TEST(Equalizer, LeavesOutBandsNearNyquist)
{
    constexpr int rate = 16000;
    Equalizer probe;
    probe.prepare(format(rate));
    // At a 16 kHz rate, the Nyquist frequency is 8 kHz. The 6 kHz band fits below it and the 8 kHz
    // band does not.
    EXPECT_TRUE(probe.bandFits(12));  // 6 kHz
    EXPECT_FALSE(probe.bandFits(13)); // 8 kHz

    const auto in = noise(2, 0.1f, rate);
    {
        SCOPED_TRACE("only the bands that do not fit are raised");
        Equalizer eq;
        eq.prepare(format(rate));
        for (int b = 13; b < eq::kBands; ++b)
            eq.setGain(b, 15);
        auto out = in;
        run(eq, out);
        // Bands that do not fit are left out of the chain, so raising only those bands changes no
        // bits.
        EXPECT_TRUE(sameBits(in, out));
    }
    {
        SCOPED_TRACE("every band raised");
        Equalizer eq;
        eq.prepare(format(rate));
        for (int b = 0; b < eq::kBands; ++b)
            eq.setGain(b, 15);
        auto out = in;
        run(eq, out);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
        // Stable filters lift noise no further than their largest gain allows.
        std::array<double, eq::kBands> gains;
        gains.fill(15);
        double largestGain = 0;
        // The sweep runs from 20 Hz up to Nyquist in steps of 2% to find the cascade's largest
        // linear gain. The output peak must stay under five times the noise amplitude times that
        // gain.
        for (double hz = 20; hz < rate / 2; hz *= 1.02)
            largestGain = std::max(largestGain, std::pow(10, eq::responseDb(gains, 12, rate, hz) / 20));
        const float peak = std::fabs(*std::max_element(out.begin(), out.end(), [](float a, float b) {
            return std::fabs(a) < std::fabs(b);
        }));
        EXPECT_LT(peak, 5 * 0.1 * largestGain);
        // Output RMS more than three times the input's shows that the bands that fit did act.
        EXPECT_GT(rms(out, 0, 0.5, rate), 3 * rms(in, 0, 0.5, rate));
    }
}

TEST(Equalizer, HandlesMonoAndManyChannels)
{
    for (int channels : {1, 6}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const int frames = kRate;
        std::vector<float> in(size_t(frames) * size_t(channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) // every channel its own tone
                in[size_t(i * channels + c)] =
                    float(0.2 * std::sin(2 * std::numbers::pi * (c % 2 ? 80 : 1000) * i / kRate));
        Equalizer eq;
        eq.prepare(format(kRate, channels));
        eq.setGain(7, 12);
        auto out = in;
        run(eq, out, channels);
        for (int c = 0; c < channels; ++c) {
            double sumIn = 0, sumOut = 0;
            // The loop starts from frame kRate/2 because the rms helper assumes stereo.
            for (int i = kRate / 2; i < frames; ++i) {
                sumIn += double(in[size_t(i * channels + c)]) * in[size_t(i * channels + c)];
                sumOut += double(out[size_t(i * channels + c)]) * out[size_t(i * channels + c)];
            }
            // 10·log10 of a power ratio gives dB: +12 is expected on even channels and 0 on odd
            // ones.
            EXPECT_NEAR(10 * std::log10(sumOut / sumIn), c % 2 ? 0 : 12, 0.5) << "channel " << c;
        }
    }
}

TEST(Equalizer, RingsOutWithoutSubnormals)
{
    // A boosted low band rings long after the music stops; without flushing,
    // its state would crawl through subnormal numbers for seconds.
    Equalizer eq;
    eq.prepare(format());
    eq.setGain(0, 15);
    eq.setGain(1, -15);
    auto tone = sine(80, 0.5, 0.9);
    run(eq, tone);
    // This is three seconds of stereo silence, during which the boosted band rings out.
    std::vector<float> silence(size_t(kRate) * 2 * 3, 0.0f);
    run(eq, silence);
    EXPECT_TRUE(std::none_of(silence.begin(), silence.end(),
                             [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; }));
    // By the last second, every sample must have decayed below 1e-10.
    EXPECT_TRUE(std::all_of(silence.end() - kRate, silence.end(), [](float v) { return std::fabs(v) < 1e-10f; }));
}

TEST(Equalizer, ClampsWhatItIsGiven)
{
    Equalizer eq;
    eq.setGain(0, 40);
    eq.setGain(1, -40);
    eq.setGain(2, std::nan(""));
    eq.setGain(18, 5); // no such band
    eq.setBandwidth(100);
    EXPECT_EQ(eq.gain(0), 15);
    EXPECT_EQ(eq.gain(1), -15);
    // A NaN gain is read back as 0.
    EXPECT_EQ(eq.gain(2), 0);
    // A bandwidth of 100 is clamped to 36.
    EXPECT_EQ(eq.bandwidth(), 36);
}

TEST(EqualizerPreset, RoundTripsEveryBand)
{
    const QString path = test::freshDir("preset") + "/mine.eqz";
    EqualizerPreset::Gains gains{};
    for (int b = 0; b < eq::kBands; ++b)
        gains[size_t(b)] = (b * 7) % 31 - 15; // -15..15, all different
    ASSERT_TRUE(EqualizerPreset::save(path, gains));
    const auto loaded = EqualizerPreset::load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, gains);

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.sections(), QStringList{"Equalizer"});
    QStringList expectedKeys;
    for (int b = 1; b <= eq::kBands; ++b)
        expectedKeys << QStringLiteral("Eq%1").arg(b);
    EXPECT_EQ(ini.keys("Equalizer"), expectedKeys); // and nothing else, such as a balance
    // Eq1 holds band 0, which is -15.
    EXPECT_EQ(ini.readString("Equalizer", "Eq1"), "-15");
}

TEST(EqualizerPreset, MissingKeysLoadAsZeroAndOddValuesAreClamped)
{
    const QString path = test::freshDir("preset") + "/partial.eqz";
    // A lowercase key still finds its band, -40 and 99 are clamped to ±15, and text that is not a
    // number loads as 0.
    test::writeAll(path, "[Equalizer]\r\neq2=7\r\nEq5=-40\r\nEq9=99\r\nEq11=loud\r\n");
    const auto loaded = EqualizerPreset::load(path);
    ASSERT_TRUE(loaded);
    EqualizerPreset::Gains expected{};
    expected[1] = 7;
    expected[4] = -15;
    expected[8] = 15;
    EXPECT_EQ(*loaded, expected);

    // A missing file gives an empty result rather than a preset of zeros.
    EXPECT_FALSE(EqualizerPreset::load(test::freshDir("preset") + "/none.eqz"));
}

TEST(EqualizerPreset, SavingOverwritesBandsAndKeepsTheRest)
{
    const QString path = test::freshDir("preset") + "/old.eqz";
    test::writeAll(path, "[Equalizer]\r\nEq3=9\r\nName=Rock\r\n[Other]\r\nA=1\r\n");
    EqualizerPreset::Gains gains{};
    gains[2] = -4;
    ASSERT_TRUE(EqualizerPreset::save(path, gains));
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readInteger("Equalizer", "Eq3", 99), -4);
    // A band at 0 is still written, so Eq18 reads 0 and not the fallback of 99.
    EXPECT_EQ(ini.readInteger("Equalizer", "Eq18", 99), 0);
    // Other keys in the section, and other sections, are left as they were.
    EXPECT_EQ(ini.readString("Equalizer", "Name"), "Rock");
    EXPECT_EQ(ini.readInteger("Other", "A", 0), 1);
}

// Steady gains go through the pipelined cascade; its output must be what a
// plain loop over the same float filters gives, whatever pieces the samples
// come in, since the pipeline fills and drains at every piece's edges.
TEST(Equalizer, SteadyGainsMatchAPlainCascadeOfTheSameFilters)
{
    struct Case {
        int channels;
        int piece;
        // With someFlat, every band with b % 3 == 1 is set to 0 dB.
        bool someFlat; // bands at 0 dB sit out of the chain
    };
    const Case cases[] = {{2, 4096, false}, {2, 1, false}, {2, 7, true}, {2, 33, false},
                          {1, 1000, false}, {1, 19, true}, {2, 100000, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, pieces of " << c.piece << (c.someFlat ? ", some flat" : ""));
        std::array<float, eq::kBands> gains{};
        for (int b = 0; b < eq::kBands; ++b)
            gains[size_t(b)] = c.someFlat && b % 3 == 1 ? 0.0f : float((b % 2 ? -1 : 1) * (3 + b % 7));
        Equalizer eq;
        for (int b = 0; b < eq::kBands; ++b)
            eq.setGain(b, gains[size_t(b)]);
        eq.prepare(format(kRate, c.channels)); // gains in place before the stream starts: nothing glides

        const std::vector<float> in = noise(0.5, 0.3f, kRate, c.channels);
        std::vector<float> out = in;
        run(eq, out, c.channels, c.piece);

        std::vector<float> expected = in;
        for (int b = 0; b < eq::kBands; ++b) {
            // Flat bands are skipped here because the equalizer leaves them out of its chain too.
            if (gains[size_t(b)] == 0)
                continue;
            const BiquadCoefficients k = peakingBiquad(kRate, eq::kCentres[size_t(b)], float(eq::kDefaultBandwidth), gains[size_t(b)]);
            // The coefficients are computed in double and then narrowed to float, as the float
            // filters under test use.
            const float b0 = float(k.b0), b1 = float(k.b1), b2 = float(k.b2), a1 = float(k.a1), a2 = float(k.a2);
            for (int ch = 0; ch < c.channels; ++ch) {
                float s1 = 0, s2 = 0;
                // This is transposed direct form II for each channel in turn, with both state
                // values starting at 0.
                for (size_t i = size_t(ch); i < expected.size(); i += size_t(c.channels)) {
                    const float x = expected[i];
                    const float y = b0 * x + s1;
                    s1 = b1 * x - a1 * y + s2;
                    s2 = b2 * x - a2 * y;
                    expected[i] = y;
                }
            }
        }
        float worst = 0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(out[i] - expected[i]));
        // Every sample must match the plain cascade to within 1e-6.
        EXPECT_LE(worst, 1e-6f);
        // This checks that the signal got through, so that two silent outputs cannot pass as a
        // match.
        EXPECT_GT(rms(out, 0, 0.1), 0.01) << "something came through";
    }
}
