/*
 * Checks BandSplitter at the 192 kHz oversampled rate. The tests cover four things: its bands sum
 * to a flat response; the high crossover is kept above the low one; two bands bypass the mid slot
 * and the all-pass; and the block-wise splitRun matches per-sample split in both output and state.
 * summedImpulseResponse feeds an impulse through a copy of a splitter, and magnitudeDb evaluates
 * the Fourier transform of that response at single frequencies.
 */
#include "dsp/BandSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace zeqgrit;

namespace
{
constexpr double oversampledRate = 192000.0;

/** The impulse response of the sum of the split's slots. */
std::vector<double> summedImpulseResponse (BandSplitter splitter, int length)
{
    // The splitter comes in by value, so resetting and running it leaves the caller's splitter
    // untouched.
    splitter.reset();
    std::vector<double> h ((size_t) length);
    std::array<float, 3> slots {};

    for (int n = 0; n < length; ++n)
    {
        splitter.split (n == 0 ? 1.0f : 0.0f, slots);
        h[(size_t) n] = (double) slots[0] + slots[1] + slots[2];
    }

    return h;
}

double magnitudeDb (const std::vector<double>& h, double hz)
{
    // Direct sum of h[n]·e^(-jwn) with w = 2π·hz/192000. For example, 1000 Hz gives w ≈ 0.0327
    // radians per sample.
    std::complex<double> sum;
    const auto w = 2.0 * M_PI * hz / oversampledRate;

    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -w * (double) n);

    // 0 dB means the summed bands pass that frequency at unity gain.
    return 20.0 * std::log10 (std::abs (sum));
}
} // namespace

TEST (BandSplitter, TwoAndThreeBandSumsAreFlat)
{
    for (int bands : { 2, 3 })
    {
        BandSplitter splitter;
        splitter.prepare (oversampledRate);
        splitter.setFrequencies (300.0, 1500.0);
        splitter.setBandCount (bands);

        const auto h = summedImpulseResponse (splitter, 1 << 16);

        // Steps up by a factor of 1.25 from 10 Hz, stopping just below 90 kHz, which is under half
        // the 192 kHz rate.
        for (double hz = 10.0; hz <= 90000.0; hz *= 1.25)
            ASSERT_NEAR (magnitudeDb (h, hz), 0.0, 0.05) << bands << " bands at " << hz << " Hz";
    }
}

TEST (BandSplitter, HighCrossoverStaysAtLeast5PercentAboveTheLowOne)
{
    BandSplitter splitter;
    splitter.prepare (oversampledRate);
    // A high crossover below the low one is raised to 5 percent above it: 300 × 1.05 = 315.
    splitter.setFrequencies (300.0, 200.0);
    EXPECT_DOUBLE_EQ (splitter.highHz, 315.0);

    BandSplitter designedAt315;
    designedAt315.prepare (oversampledRate);
    designedAt315.setFrequencies (300.0, 315.0);
    // Equal coefficients show that the filters were designed from the raised 315 Hz, not just that
    // highHz reports it.
    EXPECT_EQ (splitter.highSplit.lowPass1.b0, designedAt315.highSplit.lowPass1.b0);
    EXPECT_EQ (splitter.allPass.a1, designedAt315.allPass.a1);

    splitter.setFrequencies (300.0, 2000.0);
    EXPECT_DOUBLE_EQ (splitter.highHz, 2000.0);
}

TEST (BandSplitter, TwoBandsLeaveTheMidSlotEmptyAndTheAllPassOutOfThePath)
{
    BandSplitter splitter;
    splitter.prepare (oversampledRate);
    // With no setBandCount call, the splitter must behave as the plain two-band split at the low
    // crossover.
    splitter.setFrequencies (300.0, 1500.0);

    CrossoverSplit plain;
    plain.design (300.0, oversampledRate);
    std::array<float, 3> slots {};

    for (int n = 0; n < 2000; ++n)
    {
        // A slow sine with an extra impulse at sample 3, so the comparison covers a transient as
        // well as a steady signal.
        const auto x = std::sin (0.01f * (float) n) + (n == 3 ? 1.0f : 0.0f);
        float low = 0.0f, high = 0.0f;
        plain.process (x, low, high);
        splitter.split (x, slots);
        // ASSERT_EQ demands bit-equal floats, so the two-band path must be exactly one
        // CrossoverSplit designed at 300 Hz.
        ASSERT_EQ (slots[0], low);
        ASSERT_EQ (slots[1], 0.0f);
        ASSERT_EQ (slots[2], high);
    }

    // An all-pass state still at zero shows the all-pass never ran.
    EXPECT_EQ (splitter.allPass.s1, 0.0f);

    // Changing the band count starts every section from silence.
    splitter.setBandCount (3);
    EXPECT_EQ (splitter.bandCount, 3);
    EXPECT_EQ (splitter.lowSplit.lowPass1.s1, 0.0f);
    EXPECT_EQ (splitter.lowSplit.highPass2.s2, 0.0f);
    // The out-of-range count of 5 is not taken, and the splitter ends up with two bands.
    splitter.setBandCount (5);
    EXPECT_EQ (splitter.bandCount, 2);
}

// A run through both channels' splitters at once must give what the per-sample split gives, in
// every slot, and leave the same states behind, with two and three bands, in stereo and mono.
TEST (BandSplitter, ARunSplitsAsSampleBySampleSplittingDoes)
{
    for (const int bands : { 2, 3 })
    {
        for (const int channels : { 2, 1 })
        {
            BandSplitter run[2], reference[2];

            for (int c = 0; c < 2; ++c)
            {
                run[c].prepare (192000.0);
                // The channels get different low crossovers, 280 and 320 Hz, so mixing up the two
                // channels' states would change the output.
                run[c].setFrequencies (280.0 + 40.0 * c, 1700.0);
                run[c].setBandCount (bands);
                // Each reference is copied before anything runs, so both start from identical
                // states.
                reference[c] = run[c];
            }

            std::mt19937 random (3);
            std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
            std::vector<float> input[2], out[6];

            int mismatches = 0;

            // Runs of 1, 64, 7, 1024 and 33 samples, back to back, so filter states carry across
            // runs of odd and even lengths.
            for (const int n : { 1, 64, 7, 1024, 33 })
            {
                for (auto& v : input)
                {
                    v.resize ((size_t) n);

                    for (auto& x : v)
                        x = uniform (random);
                }

                float* slots[6];

                // Channel c's band k goes to slot 3c + k. Every slot is prefilled with 99, so a
                // sample that splitRun failed to write would not match.
                for (int k = 0; k < 6; ++k)
                {
                    out[k].assign ((size_t) n, 99.0f);
                    slots[k] = out[k].data();
                }

                const float* in[2] = { input[0].data(), input[1].data() };
                BandSplitter::splitRun (run, channels, in, n, slots);

                for (int c = 0; c < channels; ++c)
                {
                    std::array<float, 3> expected {};

                    for (int i = 0; i < n; ++i)
                    {
                        reference[c].split (input[c][(size_t) i], expected);

                        for (int k = 0; k < 3; ++k)
                            mismatches += out[3 * c + k][(size_t) i] != expected[(size_t) k] ? 1 : 0;
                    }
                }
            }

            EXPECT_EQ (mismatches, 0) << bands << " bands, " << channels << " channels";

            for (int c = 0; c < channels; ++c)
            {
                // Matching states after the last run mean the next run would continue identically
                // too.
                EXPECT_EQ (run[c].lowSplit.highPass2.s1, reference[c].lowSplit.highPass2.s1);
                EXPECT_EQ (run[c].highSplit.lowPass2.s2, reference[c].highSplit.lowPass2.s2);
                EXPECT_EQ (run[c].allPass.s1, reference[c].allPass.s1);
            }
        }
    }
}
