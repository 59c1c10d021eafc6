#pragma once

#include "dsp/GoldenRatio.h"

#include <cmath>

namespace zeqgrit
{
/** Attack/release follower of |x|: the input level that moves the dynamic bias, the pre-cut and the
    usage count, and inside every triode stage the output level that makes the supply sag. */
struct EnvelopeFollower
{
    double sampleRate = 48000.0;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float state = 0.0f;

    /** A rate of 0 or less (or a time of 0) gives a zero coefficient, so the follower passes |x|
        straight through instead of dividing by zero. */
    static float coefficientFor (double rate, double seconds) noexcept
    {
        if (seconds <= 0.0 || rate <= 0.0)
            return 0.0f;

        return (float) std::exp (-1.0 / (rate * seconds));
    }

    void prepare (double newSampleRate, double attackSeconds, double releaseSeconds) noexcept
    {
        sampleRate = newSampleRate;
        attackCoef = coefficientFor (sampleRate, attackSeconds);
        releaseCoef = coefficientFor (sampleRate, releaseSeconds);
        state = 0.0f;
    }

    void setReleaseTime (double seconds) noexcept { releaseCoef = coefficientFor (sampleRate, seconds); }

    float process (float x) noexcept
    {
        const auto a = std::abs (x);
        const auto c = a > state ? attackCoef : releaseCoef;
        state = (1.0f - c) * a + c * state;
        return state;
    }

    void reset() noexcept { state = 0.0f; }
};

// The input followers' times are golden-ratio multiples of 5 ms and 50 ms, formed in single
// precision before they widen to double, so the coefficients match the measured tables.
inline constexpr float inputFollowerAttackSeconds = 0.005f * phiInverse;
inline constexpr float inputFollowerReleaseSeconds = 0.05f * phi;
} // namespace zeqgrit
