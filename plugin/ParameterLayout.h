#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/GoldenRatio.h"

namespace zeqgrit
{
/** The value text of "polarity": "+0.62 φ", "-1.00 φ^{-1}", or "0.00 ∅" near zero. The "^{-1}"
    is markup that the editor's script text raises; hosts show it as written. */
juce::String formatPolarity (float value);

/** The 32 parameters in the order the host lists them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace zeqgrit
