/*
 * Tests ScriptText, which parses ^ and _ markup into runs, each with its own font height, baseline
 * offset and x position, and renders them into a path fitted to an area. setText lays out the runs
 * against a base font, and render places them by justification on the base font's baseline,
 * narrowing them horizontally when the area is too small. The case table pins the parser's rules
 * for nesting, stray markers, braces and empty groups.
 */
#include "editor/PedalFonts.h"
#include "editor/ScriptText.h"
#include "editor/TextPath.h"

#include <gtest/gtest.h>

using namespace zeqgrit::pedal;

namespace
{
// Expected values are given as factors so each case works at any base height: height and offset
// are these factors times the base height.
struct ExpectedRun
{
    const char* text;   // UTF-8
    float heightFactor; // of the base height
    float shiftFactor;  // baseline offset in base heights; negative is up
};

struct MarkupCase
{
    const char* markup;
    std::vector<ExpectedRun> runs;
};

// Traced from the table: level 1 is 0.68 of the base and level 2 onwards 0.5. Shifts add up: a
// superscript rises 0.34 at level 1 and 0.52 more at each deeper level (-0.34, -0.86, -1.38,
// -1.90), a subscript drops 0.24 then 0.40 more, and x^{a_b} puts b at -0.34 + 0.40 = 0.06.
const MarkupCase markupCases[] = {
    { "f_0", { { "f", 1.0f, 0.0f }, { "0", 0.68f, 0.24f } } },
    { "τ_s", { { "τ", 1.0f, 0.0f }, { "s", 0.68f, 0.24f } } },
    { "φ ↔ φ^{-1}", { { "φ ↔ φ", 1.0f, 0.0f }, { "-1", 0.68f, -0.34f } } },
    { "a^{b^{c^d}}", { { "a", 1.0f, 0.0f }, { "b", 0.68f, -0.34f }, { "c", 0.5f, -0.86f }, { "d", 0.5f, -1.38f } } },
    // Deeper than two levels keeps the smallest size and keeps shifting.
    { "a^{b^{c^{d^e}}}",
      { { "a", 1.0f, 0.0f }, { "b", 0.68f, -0.34f }, { "c", 0.5f, -0.86f }, { "d", 0.5f, -1.38f }, { "e", 0.5f, -1.90f } } },
    { "a_{b_c}", { { "a", 1.0f, 0.0f }, { "b", 0.68f, 0.24f }, { "c", 0.5f, 0.64f } } },
    { "x^{a_b}", { { "x", 1.0f, 0.0f }, { "a", 0.68f, -0.34f }, { "b", 0.5f, 0.06f } } },
    { "k^2m", { { "k", 1.0f, 0.0f }, { "2", 0.68f, -0.34f }, { "m", 1.0f, 0.0f } } },
    // A marker ending the text (or a group) is an ordinary character.
    { "x^", { { "x^", 1.0f, 0.0f } } },
    { "x^{a_}", { { "x", 1.0f, 0.0f }, { "a_", 0.68f, -0.34f } } },
    // An unclosed group runs to the end of the text.
    { "x^{ab", { { "x", 1.0f, 0.0f }, { "ab", 0.68f, -0.34f } } },
    // Braces outside a group are ordinary; nested braces inside a group stay in it.
    { "a}b", { { "a}b", 1.0f, 0.0f } } },
    { "{}", { { "{}", 1.0f, 0.0f } } },
    { "x^{a{b}c}d", { { "x", 1.0f, 0.0f }, { "a{b}c", 0.68f, -0.34f }, { "d", 1.0f, 0.0f } } },
    // A doubled marker raises a literal "^" and leaves the next character plain.
    { "^^x", { { "^", 0.68f, -0.34f }, { "x", 1.0f, 0.0f } } },
    // An empty group makes no run.
    { "x^{}", { { "x", 1.0f, 0.0f } } },
    { "^{}", {} },
    { "", {} },
};
} // namespace

// Runs must butt together: each x is the sum of the measured widths before it, and the script's
// width is the total. Every run keeps the base font's typeface.
TEST (ScriptText, MarkupLaysOutRunsAtTheirLevelSizesAndShifts)
{
    const float baseHeight = 11.0f;
    const auto base = getPedalFont (baseHeight, false);

    for (const auto& c : markupCases)
    {
        SCOPED_TRACE (c.markup);
        ScriptText script;
        script.setText (juce::String::fromUTF8 (c.markup), base);

        ASSERT_EQ (script.runs.size(), c.runs.size());
        float x = 0.0f;

        for (size_t i = 0; i < c.runs.size(); ++i)
        {
            const auto& run = script.runs[i];
            EXPECT_EQ (run.text, juce::String::fromUTF8 (c.runs[i].text));
            EXPECT_NEAR (run.font.getHeight(), baseHeight * c.runs[i].heightFactor, 1.0e-4f);
            EXPECT_NEAR (run.yOffset, baseHeight * c.runs[i].shiftFactor, 1.0e-4f);
            EXPECT_EQ (run.font.getTypefaceName(), base.getTypefaceName());
            EXPECT_NEAR (run.x, x, 1.0e-4f);
            x += measureLineWidth (run.font, run.text);
        }

        EXPECT_NEAR (script.width, x, 1.0e-4f);
    }
}

// The numbers traced: 11 × 0.68 = 7.48 high and 11 × 0.24 = 2.64 below the baseline; the subscript
// starts after the "f", so its x is above 0.
TEST (ScriptText, SubscriptOfAnElevenPixelFontIsSevenPointFourEightPixelsAndTwoPointSixFourLower)
{
    ScriptText script;
    script.setText ("f_0", getPedalFont (11.0f, false));

    ASSERT_EQ (script.runs.size(), 2u);
    EXPECT_NEAR (script.runs[1].font.getHeight(), 7.48f, 1.0e-4f);
    EXPECT_NEAR (script.runs[1].yOffset, 2.64f, 1.0e-4f);
    EXPECT_GT (script.runs[1].x, 0.0f);
}

// A new ScriptText has no runs and an 11 px plain default sans-serif font. A second setText
// replaces all runs of the first, text keeps the raw markup, and empty text leaves no runs and
// zero width.
TEST (ScriptText, NewTextReplacesEveryRunAndANewScriptHasTheDefaultFont)
{
    ScriptText script;
    EXPECT_TRUE (script.runs.empty());
    EXPECT_FLOAT_EQ (script.font.getHeight(), 11.0f);
    EXPECT_EQ (script.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FALSE (script.font.isBold());

    const auto font = getPedalFont (13.0f, false);
    script.setText ("a^{b^{c^d}}", font);
    script.setText ("Q", font);
    ASSERT_EQ (script.runs.size(), 1u);
    EXPECT_NEAR (script.width, measureLineWidth (font, "Q"), 1.0e-4f);
    EXPECT_EQ (script.text, "Q");

    script.setText ({}, font);
    EXPECT_TRUE (script.runs.empty());
    EXPECT_EQ (script.width, 0.0f);
}

// The natural render has 40 px to spare, so it is not squeezed. The area starts at x 0, so halving
// the width halves every x coordinate while y is untouched.
TEST (ScriptText, CaptionWiderThanItsAreaIsSqueezedToTheAreaKeepingItsHeight)
{
    ScriptText script;
    script.setText (juce::String::fromUTF8 ("φ ↔ φ^{-1} τ_s f_0"), getPedalFont (14.0f, false));
    ASSERT_GT (script.width, 50.0f);

    juce::Path natural, squeezed;
    script.render (natural, { 0.0f, 0.0f, script.width + 40.0f, 24.0f }, juce::Justification::centredLeft);
    script.render (squeezed, { 0.0f, 0.0f, script.width / 2.0f, 24.0f }, juce::Justification::centredLeft);

    // Everything narrows by one half about the left edge; nothing moves or shrinks vertically.
    const auto n = natural.getBounds(), s = squeezed.getBounds();
    EXPECT_NEAR (s.getX(), n.getX() * 0.5f, 1.0e-3f);
    EXPECT_NEAR (s.getRight(), n.getRight() * 0.5f, 1.0e-3f);
    EXPECT_NEAR (s.getY(), n.getY(), 1.0e-3f);
    EXPECT_NEAR (s.getBottom(), n.getBottom(), 1.0e-3f);
}

// In a 100 px area the slack is 100 minus the text width: centred moves the text by half of it,
// right-justified by all of it.
TEST (ScriptText, RenderPlacesTheCaptionByJustificationAndTheBaseFontsBaseline)
{
    const auto font = getPedalFont (12.0f, false);
    ScriptText script;
    script.setText ("f_0", font);

    const juce::Rectangle<float> area (10.0f, 20.0f, 100.0f, 30.0f);
    juce::Path left, centre, right;
    script.render (left, area, juce::Justification::centredLeft);
    script.render (centre, area, juce::Justification::centred);
    script.render (right, area, juce::Justification::centredRight);

    const float slack = area.getWidth() - script.width;
    EXPECT_NEAR (centre.getBounds().getX() - left.getBounds().getX(), slack / 2.0f, 1.0e-3f);
    EXPECT_NEAR (right.getBounds().getX() - left.getBounds().getX(), slack, 1.0e-3f);

    // The subscript hangs below the base font's centred baseline by its shift.
    juce::Path plain;
    ScriptText f;
    f.setText ("f", font);
    f.render (plain, area, juce::Justification::centredLeft);
    EXPECT_NEAR (plain.getBounds().getBottom(), centredBaseline (font, area), 0.1f);
    EXPECT_GT (left.getBounds().getBottom(), centredBaseline (font, area) + 0.24f * 12.0f - 0.1f);
}

// A 1 px area empties the path, including the rectangle added beforehand, so render replaces what
// the path held; at 1.5 px the text is drawn but narrowed to fit.
TEST (ScriptText, AreaOnePixelWideOrEmptyCaptionRendersNothing)
{
    ScriptText script;
    script.setText ("drive", getPedalFont (12.0f, false));

    juce::Path out;
    out.addRectangle (0.0f, 0.0f, 5.0f, 5.0f);
    script.render (out, { 0.0f, 0.0f, 1.0f, 20.0f }, juce::Justification::centred);
    EXPECT_TRUE (out.isEmpty());

    script.render (out, { 0.0f, 0.0f, 1.5f, 20.0f }, juce::Justification::centred);
    EXPECT_FALSE (out.isEmpty());
    EXPECT_LE (out.getBounds().getWidth(), 1.5f);

    // Markup that makes no run, or empty text, renders nothing and again empties the path that
    // still held the previous render.
    ScriptText empty;
    empty.setText ("{}", getPedalFont (12.0f, false));
    empty.setText ({}, getPedalFont (12.0f, false));
    empty.render (out, { 0.0f, 0.0f, 100.0f, 20.0f }, juce::Justification::centred);
    EXPECT_TRUE (out.isEmpty());
}
