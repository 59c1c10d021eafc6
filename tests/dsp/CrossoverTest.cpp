#include "dsp/BandSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace zeqgrit;

namespace
{
constexpr double oversampledRate = 192000.0;

/** The impulse response of the sum of the split's slots. */
std::vector<double> summedImpulseResponse (BandSplitter splitter, int length)
{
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
    std::complex<double> sum;
    const auto w = 2.0 * M_PI * hz / oversampledRate;

    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -w * (double) n);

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

        for (double hz = 10.0; hz <= 90000.0; hz *= 1.25)
            ASSERT_NEAR (magnitudeDb (h, hz), 0.0, 0.05) << bands << " bands at " << hz << " Hz";
    }
}

TEST (BandSplitter, HighCrossoverStaysAtLeast5PercentAboveTheLowOne)
{
    BandSplitter splitter;
    splitter.prepare (oversampledRate);
    splitter.setFrequencies (300.0, 200.0);
    EXPECT_DOUBLE_EQ (splitter.highHz, 315.0);

    BandSplitter designedAt315;
    designedAt315.prepare (oversampledRate);
    designedAt315.setFrequencies (300.0, 315.0);
    EXPECT_EQ (splitter.highSplit.lowPass1.b0, designedAt315.highSplit.lowPass1.b0);
    EXPECT_EQ (splitter.allPass.a1, designedAt315.allPass.a1);

    splitter.setFrequencies (300.0, 2000.0);
    EXPECT_DOUBLE_EQ (splitter.highHz, 2000.0);
}

TEST (BandSplitter, TwoBandsLeaveTheMidSlotEmptyAndTheAllPassOutOfThePath)
{
    BandSplitter splitter;
    splitter.prepare (oversampledRate);
    splitter.setFrequencies (300.0, 1500.0);

    CrossoverSplit plain;
    plain.design (300.0, oversampledRate);
    std::array<float, 3> slots {};

    for (int n = 0; n < 2000; ++n)
    {
        const auto x = std::sin (0.01f * (float) n) + (n == 3 ? 1.0f : 0.0f);
        float low = 0.0f, high = 0.0f;
        plain.process (x, low, high);
        splitter.split (x, slots);
        ASSERT_EQ (slots[0], low);
        ASSERT_EQ (slots[1], 0.0f);
        ASSERT_EQ (slots[2], high);
    }

    EXPECT_EQ (splitter.allPass.s1, 0.0f);

    // Changing the band count starts every section from silence.
    splitter.setBandCount (3);
    EXPECT_EQ (splitter.bandCount, 3);
    EXPECT_EQ (splitter.lowSplit.lowPass1.s1, 0.0f);
    EXPECT_EQ (splitter.lowSplit.highPass2.s2, 0.0f);
    splitter.setBandCount (5);
    EXPECT_EQ (splitter.bandCount, 2);
}
