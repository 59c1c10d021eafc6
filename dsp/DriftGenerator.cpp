/*
 * Drives the bias drift: prepare reseeds and sizes the period and glide for the host rate. Each
 * advanceBlock counts its block off the period, draws a new target when the period runs out, and
 * moves the glide by the whole block at once.
 */
#include "dsp/DriftGenerator.h"

#include <algorithm>
#include <cmath>

namespace zeqgrit
{
void DriftGenerator::prepare (double hostRate) noexcept
{
    sampleRate = hostRate > 0.0 ? hostRate : 48000.0;
    lcgState = seed;
    // Example: at 48000 Hz this gives 480000 samples. A block that takes countdown to 0 or below
    // draws a target and restarts the full period, dropping the overshoot.
    periodSamples = (int32_t) (sampleRate * periodSeconds);
    countdown = periodSamples;
    glideCoef = (float) (1.0 - std::exp (-1.0 / (glideSeconds * sampleRate)));
    value = target = 0.0f;
}

float DriftGenerator::advanceBlock (int numSamples) noexcept
{
    countdown -= numSamples;

    if (countdown <= 0)
    {
        lcgState = (lcgState * multiplier + increment) & stateMask;
        // Bits 16 to 47 of the state, scaled by 2^-32, give u in [0, 1), so the target lies in
        // [-1, 1).
        auto u = (float) (uint32_t) (lcgState >> 16) * 0x1.0p-32f;
        // The conversion to float can round up to exactly 1.
        u = std::min (u, 1.0f - 0x1.0p-23f);
        target = 2.0f * u - 1.0f;
        countdown = periodSamples;
    }

    // numSamples one-pole steps at once.
    value = (value - target) * std::pow (1.0f - glideCoef, (float) numSamples) + target;
    return value;
}

void DriftGenerator::reset() noexcept
{
    countdown = periodSamples;
    value = target = 0.0f;
}
} // namespace zeqgrit
