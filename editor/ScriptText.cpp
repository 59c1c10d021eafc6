/*
 * Turns caption markup into runs, each with its own font height and baseline offset, and draws
 * them as one path. setText resets the runs and calls parse, which gathers plain characters and,
 * on a marker, flushes them as a run and recurses one level down. flushRun places each run at the
 * running width. render puts every run on one baseline and squeezes them together when they are
 * too wide.
 */
#include "editor/ScriptText.h"

#include "editor/TextPath.h"

namespace zeqgrit::pedal
{
namespace
{
constexpr int maxScriptLevel = 2;

// Height of each level relative to the base font, and the baseline shift a marker adds when it
// leads into level 1 or 2 (raising for "^", lowering for "_"), in base-font heights.
constexpr float levelScale[] = { 1.0f, 0.68f, 0.5f };
// Indexed by the level the marker leads into, minus one. Offsets add up, so a marker inside a
// raised group shifts from that group's baseline.
constexpr float superscriptShift[] = { -0.34f, -0.52f };
constexpr float subscriptShift[] = { 0.24f, 0.40f };
} // namespace

void ScriptText::setText (const juce::String& markup, const juce::Font& baseFont)
{
    runs.clear();
    font = baseFont;
    width = 0.0f;
    text = markup;

    if (markup.isNotEmpty())
        parse (markup, 0, 0.0f);
}

void ScriptText::parse (const juce::String& markup, int level, float yOffset)
{
    level = juce::jlimit (0, maxScriptLevel, level);
    const float baseHeight = font.getHeight();
    const auto runFont = font.withHeight (baseHeight * levelScale[level]);

    // Work on code points: the symbols ("φ", "τ", "↔") are several bytes each.
    std::vector<juce::juce_wchar> s;
    for (auto p = markup.getCharPointer(); ! p.isEmpty();)
        s.push_back (p.getAndAdvance());

    const auto length = s.size();
    juce::String pending;
    size_t i = 0;

    while (i < length)
    {
        const auto c = s[i];

        // A marker counts only with a character after it. With base height 11, "φ^{-1}" keeps "φ"
        // at height 11 and offset 0, and parses "-1" at level 1 with height 7.48 and offset -3.74.
        if ((c == '^' || c == '_') && i + 1 < length)
        {
            const int next = juce::jmin (level + 1, maxScriptLevel);
            const float shift = yOffset + baseHeight * (c == '^' ? superscriptShift[next - 1]
                                                                 : subscriptShift[next - 1]);
            juce::String group;
            size_t consumed = 2;

            if (s[i + 1] == '{')
            {
                size_t end = i + 2;
                int depth = 1;

                for (; end < length; ++end)
                {
                    if (s[end] == '{')
                        ++depth;
                    else if (s[end] == '}' && --depth == 0)
                        break;
                }

                for (size_t k = i + 2; k < end; ++k)
                    group += juce::String::charToString (s[k]);

                // An unclosed brace takes the rest of the text as its group: for "a^{b" the group
                // is "b" and everything up to the end is consumed.
                consumed = (end < length ? end + 1 : length) - i;
            }
            else
            {
                group = juce::String::charToString (s[i + 1]);
            }

            // Flushing before recursing keeps the runs in text order, so each run's x is the width
            // of all the runs before it.
            flushRun (pending, runFont, yOffset);
            parse (group, next, shift);
            i += consumed;
        }
        else
        {
            pending += juce::String::charToString (c);
            ++i;
        }
    }

    flushRun (pending, runFont, yOffset);
}

void ScriptText::flushRun (juce::String& pending, const juce::Font& runFont, float yOffset)
{
    if (pending.isEmpty())
        return;

    runs.push_back ({ pending, runFont, width, yOffset });
    width += measureLineWidth (runFont, pending);
    pending.clear();
}

void ScriptText::render (juce::Path& out, juce::Rectangle<float> area, int justification) const
{
    out.clear();

    if (runs.empty() || width <= 0.0f || area.getWidth() <= 1.0f)
        return;

    // Only x is scaled. A 120 px caption in a 100 px area gets a squeeze of 0.833, and each run
    // starts at x0 + 0.833 * run.x.
    const float squeeze = width <= area.getWidth() ? 1.0f : area.getWidth() / width;
    const juce::Justification layout (justification);
    float x0 = area.getX();

    if (layout.testFlags (juce::Justification::right))
        x0 = area.getRight() - width * squeeze;
    else if (layout.testFlags (juce::Justification::horizontallyCentred))
        x0 = area.getX() + (area.getWidth() - width * squeeze) / 2.0f;

    const float baseline = centredBaseline (font, area);
    juce::GlyphArrangement arrangement;

    for (const auto& run : runs)
    {
        auto runFont = run.font;
        runFont.setHorizontalScale (squeeze);
        arrangement.addLineOfText (runFont, run.text, x0 + squeeze * run.x, baseline + run.yOffset);
    }

    arrangement.createPath (out);
}
} // namespace zeqgrit::pedal
