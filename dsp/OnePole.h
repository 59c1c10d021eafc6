#pragma once

#include "dsp/Cutoff.h"

#include <cmath>

namespace zeqgrit
{
/** One-pole low-pass: the tone filter between the two triodes of a stage. */
struct OnePole
{
    double sampleRate = 48000.0;
    float coef = 1.0f;
    float state = 0.0f;

    void setCutoff (double hz) noexcept
    {
        const auto fc = clampCutoff (hz, sampleRate);
        coef = (float) (1.0 - std::exp (-twoPi * fc / sampleRate));
    }

    float process (float x) noexcept
    {
        state = (x - state) * coef + state;
        return state;
    }

    void reset() noexcept { state = 0.0f; }
};
} // namespace zeqgrit
