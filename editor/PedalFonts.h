#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zeqgrit::pedal
{
/** A typeface read from font file bytes held in memory. Null when there are no bytes or when
    the framework cannot read them as a font: on Linux it hands back an empty typeface rather
    than null, and a font made from that would draw nothing. */
juce::Typeface::Ptr makeTypefaceFromData (const void* data, int size);

/** A font of the typeface at the height; the framework's default font at the same height (and
    weight) when the typeface is null, since juce::Font dereferences the typeface it is given. */
juce::Font makeFontFromTypeface (const juce::Typeface::Ptr& typeface, float height, bool bold = false);

/** The pedal's monospaced face (JetBrains Mono, regular or bold) at a height. Both weights are
    read from the embedded data on the first call and kept until the module unloads. */
juce::Font getPedalFont (float height, bool bold);

/** The pedal's title face (Cinzel Regular) at a height, read on the first call. */
juce::Font getTitleFont (float height);
} // namespace zeqgrit::pedal
