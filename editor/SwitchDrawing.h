#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zeqgrit::pedal
{
struct PedalAssets;

/** An LED in the area: the unlit lens always, the lit one over it at the level's opacity. Both
    images fill a square 1.55 times the area (their halo reaches past the lens). */
void drawLed (juce::Graphics& g, juce::Rectangle<float> area, float level);

/** drawLed from the given image set. */
void drawLed (juce::Graphics& g, const PedalAssets& assets, juce::Rectangle<float> area, float level);

/** Replaces the path's contents with a pill over r: a rounded rectangle whose corners are half
    its height. */
void makePillPath (juce::Path& path, juce::Rectangle<float> r);

/** The colour of the text that names a switch's current side: bright when the control is
    active, bronze when it is dimmed. */
juce::Colour activeTextColour (bool active);

/** The ring drawn round a switch under the mouse, stronger when it has the keyboard focus. */
juce::Colour switchHighlightColour (bool focused);
} // namespace zeqgrit::pedal
