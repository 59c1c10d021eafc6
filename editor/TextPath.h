#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zeqgrit::pedal
{
/** Text laid out once into glyph outlines, with the string it was made from so that the owner
    can skip a rebuild when the text has not changed. */
struct TextPath
{
    juce::Path path;
    juce::String text;
};

/** One line placed character by character, with tracking extra pixels between neighbours
    (no kerning: each character is measured and laid out alone). Centred vertically on the
    area; horizontally as the justification's flags say (left, right or centred). The area
    does not limit the glyphs: a line wider than it overhangs, equally on both sides when
    centred. Empty text or an empty area gives an empty path; the text is stored regardless. */
void makeSpacedTextPath (TextPath& out, const juce::String& text, const juce::Font& font,
                         juce::Rectangle<float> area, float tracking, int justification);

/** One line fitted into the area by the framework (at most one line, never squeezed). */
void makeFittedTextPath (TextPath& out, const juce::String& text, const juce::Font& font,
                         juce::Rectangle<float> area, int justification);

/** Empties both the path and the text. */
void clearTextPath (TextPath& out);

/** Fills the path in the colour and, when strokeWidth > 0, outlines it in the same colour with
    a plain stroke: the hairline keeps small text from looking thinner than the painted art.
    Nothing for a path without a single line or curve. */
void fillAndOutline (const juce::Path& path, juce::Graphics& g, juce::Colour colour, float strokeWidth);

/** True when the path holds at least one line or curve segment (not only move-tos). */
bool pathHasSegments (const juce::Path& path);

/** The advance width of a line of text in the font, whitespace included. */
float measureLineWidth (const juce::Font& font, const juce::String& text);

/** The y of the baseline that centres the font's ascent and descent on the area. */
float centredBaseline (const juce::Font& font, juce::Rectangle<float> area);
} // namespace zeqgrit::pedal
