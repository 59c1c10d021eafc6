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

    juce::dsp::Oversampling<float> framework (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    framework.initProcessing (maxBlock);
    const auto latency = framework.getLatencyInSamples();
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

        holder.processUp (buffer.getArrayOfReadPointers(), 2, n);
        holder.processDown (buffer.getArrayOfWritePointers(), 2, n);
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

// The holder runs the framework's design with the framework's arithmetic, only laid out so both
// channels and both paths step together: sample for sample it must give what the framework's own
// oversampler gives, up and down, with the oversampled signal changed in between as the shapers
// change it, in stereo and in mono.
TEST (OversamplerHolder, MatchesTheFrameworksOversamplerSampleForSample)
{
    for (const int channels : { 2, 1 })
    {
        constexpr int maxBlock = 256;
        OversamplerHolder holder;
        holder.prepare (maxBlock);

        juce::dsp::Oversampling<float> framework (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        framework.initProcessing (maxBlock);
        framework.reset();

        juce::Random random (7);
        juce::AudioBuffer<float> ours (channels, maxBlock), theirs (channels, maxBlock);
        const int blockSizes[] = { 256, 1, 37, 200, 3 };
        int mismatches = 0;

        for (int b = 0; b < 400; ++b)
        {
            const auto n = blockSizes[b % 5];

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    ours.setSample (c, i, (random.nextFloat() - 0.5f) * (b % 50 == 0 ? 1.0e-9f : 1.5f));

            theirs.makeCopyOf (ours, true);

            auto* const* up = holder.processUp (ours.getArrayOfReadPointers(), channels, n);
            juce::dsp::AudioBlock<float> block (theirs.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
            auto frameworkUp = framework.processSamplesUp (block);

            for (int c = 0; c < channels; ++c)
            {
                for (int j = 0; j < 4 * n; ++j)
                {
                    mismatches += up[c][j] != frameworkUp.getSample (c, j) ? 1 : 0;
                    up[c][j] = std::tanh (3.0f * up[c][j]);
                    frameworkUp.setSample (c, j, std::tanh (3.0f * frameworkUp.getSample (c, j)));
                }
            }

            holder.processDown (ours.getArrayOfWritePointers(), channels, n);
            framework.processSamplesDown (block);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    mismatches += ours.getSample (c, i) != theirs.getSample (c, i) ? 1 : 0;
        }

        EXPECT_EQ (mismatches, 0) << channels << " channels";
    }
}
