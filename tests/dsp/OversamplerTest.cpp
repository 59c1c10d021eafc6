#include "dsp/OversamplerHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zeqgrit;

// The latency belongs to the framework's filter design, so it is measured here rather than
// assumed: the reported value must be whole, and a band-limited signal sent up and down must come
// out delayed by exactly that many samples.
TEST (OversamplerHolder, ReportsAWholeLatencyThatTheSignalReallyHas)
{
    OversamplerHolder holder;
    EXPECT_EQ (holder.latencyInWholeSamples(), 0);

    constexpr int maxBlock = 512;
    holder.prepare (maxBlock);
    ASSERT_NE (holder.oversampler, nullptr);
    EXPECT_EQ (holder.oversampler->getOversamplingFactor(), 4u);

    const auto latency = holder.oversampler->getLatencyInSamples();
    const auto whole = holder.latencyInWholeSamples();
    EXPECT_GT (whole, 0);
    EXPECT_NEAR (latency, (float) whole, 1e-4f);

    constexpr int total = 48000;
    std::vector<float> in ((size_t) total), out ((size_t) total);

    for (int n = 0; n < total; ++n)
        in[(size_t) n] = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) n / 48000.0f);

    juce::AudioBuffer<float> buffer (2, maxBlock);
    const int blockSizes[] = { 512, 37, 256, 1, 500 };

    for (int pos = 0, b = 0; pos < total; ++b)
    {
        const auto n = std::min (blockSizes[b % 5], total - pos);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, in.data() + pos, n);

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) n);
        auto up = holder.oversampler->processSamplesUp (block);
        EXPECT_EQ (up.getNumSamples(), (size_t) (4 * n));
        holder.oversampler->processSamplesDown (block);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.data() + pos);
        pos += n;
    }

    auto errorAt = [&] (int delay)
    {
        double worst = 0.0;

        for (int n = 4000; n < total; ++n)
            worst = std::max (worst, (double) std::abs (out[(size_t) n] - in[(size_t) (n - delay)]));

        return worst;
    };

    const auto atLatency = errorAt (whole);
    EXPECT_LT (atLatency, 1e-3) << "latency " << whole;
    EXPECT_LT (atLatency * 10.0, std::min (errorAt (whole - 1), errorAt (whole + 1)));
}
