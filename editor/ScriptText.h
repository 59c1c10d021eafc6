#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zeqgrit::pedal
{
/** One laid-out piece of a caption: characters sharing a script level and a baseline. */
struct ScriptRun
{
    juce::String text;
    juce::Font font;      // the base font at this run's level height
    float x = 0.0f;       // advance of everything before the run, unsqueezed
    float yOffset = 0.0f; // baseline offset from the caption's baseline; negative is up
};

/** A caption in a small markup: "^" raises and "_" lowers the next character, or a braced
    group ("φ^{-1}"), in a smaller size; markers nest two levels deep (deeper nesting keeps the
    second level's size but shifts again). Every string has a meaning: a marker at the end of
    the text or of a group, and braces outside a group, are ordinary characters. */
struct ScriptText
{
    std::vector<ScriptRun> runs;
    juce::Font font { 11.0f, juce::Font::plain };
    juce::String text;
    float width = 0.0f;

    /** Stores the markup and the base font and lays the runs out afresh. */
    void setText (const juce::String& markup, const juce::Font& baseFont);

    /** Replaces out with the caption's outlines, centred vertically on the area by the base
        font and placed horizontally by the justification. A caption wider than the area is
        squeezed horizontally to fit; heights and shifts are never scaled. Nothing for an empty
        caption or an area at most 1 px wide. */
    void render (juce::Path& out, juce::Rectangle<float> area, int justification) const;

private:
    void parse (const juce::String& markup, int level, float yOffset);
    void flushRun (juce::String& pending, const juce::Font& runFont, float yOffset);
};
} // namespace zeqgrit::pedal
