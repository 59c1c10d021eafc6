#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>

namespace zeqgrit
{
/** Owns the framework's 4x oversampler: two channels, half-band polyphase IIR at maximum quality,
    with the fractional compensation delay that makes its latency a whole number of samples. */
struct OversamplerHolder
{
    int32_t numChannels = 2;
    int32_t factorLog2 = 2;
    bool useIntegerLatency = true;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;

    /** Replaces the oversampler with a fresh one sized for blocks of up to maxBlockSize base-rate
        samples. Allocates; message thread only. */
    void prepare (int maxBlockSize);

    /** Clears the filter states, when there is an oversampler. */
    void reset() noexcept
    {
        if (oversampler != nullptr)
            oversampler->reset();
    }

    /** The latency in base-rate samples, rounded to the nearest whole sample (halves away from
        zero); 0 before the first prepare. */
    int latencyInWholeSamples() const noexcept;
};
} // namespace zeqgrit
