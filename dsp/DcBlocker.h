#pragma once

#include "dsp/Cutoff.h"

namespace zeqgrit
{
/** First-order DC blocker: after the down-sampler (10 Hz) and after the octave rectifier (20 Hz). */
struct DcBlocker
{
    float r = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    DcBlocker() noexcept { prepare (48000.0, 10.0); }

    /** At a rate of 0 or less the pole sits at 0, so the blocker degrades to a differencer rather
        than an unstable filter. */
    void prepare (double sampleRate, double cutoffHz) noexcept
    {
        const auto pole = sampleRate > 0.0 ? 1.0 - twoPi * cutoffHz / sampleRate : 0.0;
        r = (float) (pole > 0.0 ? pole : 0.0);
        reset();
    }

    float process (float x) noexcept
    {
        const auto y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = y1 = 0.0f; }
};
} // namespace zeqgrit
