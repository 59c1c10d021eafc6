#pragma once

#include "dsp/Cutoff.h"

#include <cmath>

namespace zeqgrit
{
/** Sine for the test tone and the test chord; the phase is kept in cycles, in double precision, so
    long runs do not drift in pitch. */
struct SineOscillator
{
    double sampleRate = 48000.0;
    double phase = 0.0;

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
        phase = 0.0;
    }

    /** The sine of the current phase, so the first sample after a prepare or reset is exactly 0. */
    float next (double hz) noexcept
    {
        const auto out = (float) std::sin (twoPi * phase);
        phase += hz / sampleRate;

        if (phase >= 1.0)
            phase -= 1.0;

        return out;
    }

    void reset() noexcept { phase = 0.0; }
};
} // namespace zeqgrit
