#pragma once

#include <vector>

namespace zeqgrit::pedal
{
/** One knob of a knob row: which parameter it turns and the texts around it. */
struct KnobSpec
{
    const char* paramId;
    const char* symbol;      // UTF-8, in script markup ("f_0", "τ_s")
    const char* caption;     // UTF-8; may hold script markup
    int sizeClass;           // 0 large, 1 medium, 2 small
    const char* description; // the knob's tooltip and accessibility text; null for most knobs
};

/** The first row: the shaper's main controls, large knobs. Built once, kept until unload. */
const std::vector<KnobSpec>& mainKnobSpecs();

/** The second row: the twin-triode controls, medium knobs. */
const std::vector<KnobSpec>& triodeKnobSpecs();

/** The third row: the chord-band controls, small knobs. */
const std::vector<KnobSpec>& chordKnobSpecs();
} // namespace zeqgrit::pedal
