#pragma once

#include <algorithm>

namespace zeqgrit
{
inline constexpr double twoPi = 6.283185307179586476925286766559;

/** Tone filters and crossovers never go below 1 Hz nor above 0.45 of their rate, where the
    bilinear and impulse-invariant designs would fold over. */
inline double clampCutoff (double hz, double sampleRate) noexcept
{
    return hz < 1.0 ? 1.0 : std::min (hz, 0.45 * sampleRate);
}
} // namespace zeqgrit
