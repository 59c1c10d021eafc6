#include "dsp/DryDelayLine.h"

#include <algorithm>
#include <cstddef>

namespace zeqgrit
{
void DryDelayLine::prepare (int newNumChannels, int newSize)
{
    numChannels = std::max (0, newNumChannels);
    size = std::max (0, newSize);
    buffer.assign ((std::size_t) numChannels * (std::size_t) size, 0.0f);
    writePos = 0;
    delay = std::clamp (delay, 0, std::max (0, size - 1));
}

void DryDelayLine::setDelay (int samples) noexcept
{
    const auto d = samples < 0 ? 0 : std::min (samples, std::max (0, size - 1));

    if (d != delay)
    {
        delay = d;
        reset();
    }
}

void DryDelayLine::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
}

void DryDelayLine::process (float* const* channels, int channelCount, int numSamples) noexcept
{
    if (delay == 0 || buffer.empty() || numSamples <= 0)
        return;

    const auto n = std::min (numChannels, channelCount);

    for (int c = 0; c < n; ++c)
    {
        auto* line = buffer.data() + (std::size_t) c * (std::size_t) size;
        auto* x = channels[c];
        auto w = writePos;

        // In runs over which neither the read nor the write position wraps, sample by sample in
        // the same order, so a delay shorter than a run still reads what the run just wrote.
        for (int i = 0; i < numSamples;)
        {
            auto r = w - delay;

            if (r < 0)
                r += size;

            const auto run = std::min ({ numSamples - i, size - w, size - r });

            for (int k = 0; k < run; ++k)
            {
                const auto t = line[r + k];
                line[w + k] = x[i + k];
                x[i + k] = t;
            }

            i += run;
            w += run;

            if (w == size)
                w = 0;
        }
    }

    writePos = (int32_t) (((int64_t) writePos + numSamples) % size);
}
} // namespace zeqgrit
