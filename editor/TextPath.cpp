/*
 * Helpers that measure a line of text, find a centred baseline and turn text into glyph paths.
 * Each path is stored in a TextPath together with the string it came from. The painting helper
 * skips any path that has no line or curve segments.
 */
#include "editor/TextPath.h"

namespace zeqgrit::pedal
{
float measureLineWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;

    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    // The bounding box includes whitespace, so trailing spaces count toward the width.
    return arrangement.getBoundingBox (0, -1, true).getWidth();
}

float centredBaseline (const juce::Font& font, juce::Rectangle<float> area)
{
    const float ascent = font.getAscent();
    const float descent = font.getHeight() - ascent;
    // Example: an area at y 0 with height 20 and a font of height 11 with ascent 9 give a descent
    // of 2, so the baseline sits at 10 + 3.5 = 13.5.
    return area.getY() + area.getHeight() / 2.0f + (ascent - descent) / 2.0f;
}

void makeSpacedTextPath (TextPath& out, const juce::String& text, const juce::Font& font,
                         juce::Rectangle<float> area, float tracking, int justification)
{
    out.path.clear();
    out.text = text;

    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    juce::Array<juce::String> characters;
    juce::Array<float> advances;
    float lineWidth = 0.0f;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto character = juce::String::charToString (p.getAndAdvance());
        const float advance = measureLineWidth (font, character);
        characters.add (character);
        advances.add (advance);
        lineWidth += advance;
    }

    // Tracking goes only between neighbours. Three characters 6 px wide with tracking 1.7 give 18
    // + 3.4 = 21.4 px.
    lineWidth += (float) (characters.size() - 1) * tracking;

    const juce::Justification layout (justification);
    float x = area.getX();

    // Centred is tested before right, so a justification carrying both flags centres the line.
    if (layout.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - lineWidth / 2.0f;
    else if (layout.testFlags (juce::Justification::right))
        x = area.getRight() - lineWidth;

    const float baseline = centredBaseline (font, area);
    juce::GlyphArrangement arrangement;

    for (int i = 0; i < characters.size(); ++i)
    {
        arrangement.addLineOfText (font, characters.getReference (i), x, baseline);
        x += advances.getUnchecked (i) + tracking;
    }

    arrangement.createPath (out.path);
}

void makeFittedTextPath (TextPath& out, const juce::String& text, const juce::Font& font,
                         juce::Rectangle<float> area, int justification)
{
    out.path.clear();
    out.text = text;

    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    juce::GlyphArrangement arrangement;
    // One line at most, with a minimum horizontal scale of 1, so the glyphs keep their full width.
    arrangement.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               juce::Justification (justification), 1, 1.0f);
    arrangement.createPath (out.path);
}

void clearTextPath (TextPath& out)
{
    out.path.clear();
    out.text.clear();
}

bool pathHasSegments (const juce::Path& path)
{
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo
            || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            return true;

    return false;
}

void fillAndOutline (const juce::Path& path, juce::Graphics& g, juce::Colour colour, float strokeWidth)
{
    // Returns before the colour is set, so an empty or move-only path leaves the graphics context
    // unchanged.
    if (! pathHasSegments (path))
        return;

    g.setColour (colour);
    g.fillPath (path);

    if (strokeWidth > 0.0f)
        g.strokePath (path, juce::PathStrokeType (strokeWidth));
}
} // namespace zeqgrit::pedal
