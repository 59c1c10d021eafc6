#pragma once

#include <cstdint>

namespace zeqgrit
{
/** Slow random bias drift: every ten seconds a new random target in [-1, 1), approached by a
    one-pole glide with a two-second time constant. Advanced once per triode-mode block. */
struct DriftGenerator
{
    uint64_t lcgState = seed;
    double sampleRate = 48000.0;
    int32_t periodSamples = 480000;
    int32_t countdown = 480000;
    float glideCoef = 0.0f;
    float value = 0.0f;
    float target = 0.0f;

    // A 48-bit linear congruential generator; every prepare restarts the same sequence, so a
    // render is repeatable.
    static constexpr uint64_t seed = 0x5DEECE66DULL;
    static constexpr uint64_t multiplier = 0x5DEECE66DULL;
    static constexpr uint64_t increment = 0xBULL;
    static constexpr uint64_t stateMask = (1ULL << 48) - 1;
    static constexpr double periodSeconds = 10.0;
    static constexpr double glideSeconds = 2.0;

    DriftGenerator() noexcept { prepare (48000.0); }

    void prepare (double hostRate) noexcept;

    /** Moves the glide on by numSamples base-rate samples and returns the new value. */
    float advanceBlock (int numSamples) noexcept;

    /** Restarts the period and the glide from 0; the generator's sequence carries on. */
    void reset() noexcept;
};
} // namespace zeqgrit
