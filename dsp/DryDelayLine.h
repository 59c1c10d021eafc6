#pragma once

#include <cstdint>
#include <vector>

namespace zeqgrit
{
/** Delays the dry copy by the oversampler's latency so that the dry/wet mix lines up. */
struct DryDelayLine
{
    std::vector<float> buffer;   // channel c holds samples c * size to (c + 1) * size - 1
    int32_t numChannels = 0;
    int32_t size = 0;
    int32_t delay = 0;
    int32_t writePos = 0;        // shared by all channels

    /** Allocates; message thread only. */
    void prepare (int newNumChannels, int newSize);

    /** Clamped into [0, size - 1]; a changed delay clears the line so that no stale audio is heard. */
    void setDelay (int samples) noexcept;

    void reset() noexcept;

    /** In place: each of the first min (numChannels, channelCount) channels comes out delayed by
        exactly `delay` samples, continuously across calls. */
    void process (float* const* channels, int channelCount, int numSamples) noexcept;
};
} // namespace zeqgrit
