#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zeqgrit
{
// The golden ratio and its inverses recur in ranges, defaults and formulas throughout the effect.
inline constexpr float phi = 1.618034f;
inline constexpr float phiInverse = 0.618034f;
inline constexpr float phiInverseSquared = 0.381966f;

/** The value text of "polarity": "+0.62 φ", "-1.00 φ^{-1}", or "0.00 ∅" near zero. The "^{-1}"
    is markup that the editor's script text raises; hosts show it as written. */
juce::String formatPolarity (float value);

/** The 32 parameters in the order the host lists them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace zeqgrit
