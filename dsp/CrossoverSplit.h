#pragma once

#include "dsp/Biquad.h"

namespace zeqgrit
{
/** 4th-order Linkwitz-Riley split: two cascaded Butterworth sections per side, so that low + high
    is an all-pass of the input. */
struct CrossoverSplit
{
    Biquad lowPass1, lowPass2, highPass1, highPass2;

    /** Redesigns the four sections; the states carry on, so a moving crossover does not click. */
    void design (double cutoffHz, double sampleRate) noexcept;

    void process (float x, float& low, float& high) noexcept
    {
        low = lowPass2.process (lowPass1.process (x));
        high = highPass2.process (highPass1.process (x));
    }

    void reset() noexcept
    {
        lowPass1.reset();
        lowPass2.reset();
        highPass1.reset();
        highPass2.reset();
    }
};
} // namespace zeqgrit
