#pragma once

namespace zeqgrit
{
// The golden ratio and its inverses recur in ranges, defaults and formulas throughout the effect.
inline constexpr float phi = 1.618034f;
inline constexpr float phiInverse = 0.618034f;
inline constexpr float phiInverseSquared = 0.381966f;
} // namespace zeqgrit
