/*
 * Tests the text-to-outline layout helpers, the fill-and-outline painter and the embedded font
 * loaders. Most layout tests build two paths and compare their bounding boxes instead of checking
 * fixed coordinates, so they hold whatever the font's exact metrics are. boundsOf, expectSameRect
 * and countPathElements carry those comparisons. The rendering tests paint into a small, cleared
 * ARGB image and read each pixel's alpha back through pixelAt.
 */
#include "editor/PedalFonts.h"
#include "editor/TextPath.h"

#include <gtest/gtest.h>

using namespace zeqgrit::pedal;

namespace
{
// The justifications are held as plain ints because makeSpacedTextPath takes its justification as
// an int, and the loops below mix these with centredRight.
constexpr int centredLeft = juce::Justification::centredLeft;
constexpr int centred = juce::Justification::centred;

// Lays the text out with makeSpacedTextPath and returns only the outline's bounding box. The
// default font is the 14 pt regular pedal face.
juce::Rectangle<float> boundsOf (const juce::String& text, float tracking, juce::Rectangle<float> area,
                                 int justification, const juce::Font& font = getPedalFont (14.0f, false))
{
    TextPath out;
    makeSpacedTextPath (out, text, font, area, tracking, justification);
    return out.path.getBounds();
}

// Checks all four edges rather than position and size, so a shift of either edge fails on its own
// line.
void expectSameRect (juce::Rectangle<float> a, juce::Rectangle<float> b, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (a.getX(), b.getX(), tolerance);
    EXPECT_NEAR (a.getY(), b.getY(), tolerance);
    EXPECT_NEAR (a.getRight(), b.getRight(), tolerance);
    EXPECT_NEAR (a.getBottom(), b.getBottom(), tolerance);
}

// Counts every element the iterator yields, including move-tos and closes. A space that added any
// outline, or a rebuild that kept old outlines, would change the count.
int countPathElements (const juce::Path& path)
{
    int count = 0;
    for (juce::Path::Iterator it (path); it.next();)
        ++count;
    return count;
}

// Opens a read-only view of the image and returns the colour at (x, y); the tests only look at its
// alpha.
juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.getPixelColour (x, y);
}
} // namespace

TEST (SpacedTextPath, SecondCharacterStartsOneAdvancePlusTrackingAfterTheFirst)
{
    const auto font = getPedalFont (14.0f, false);
    const juce::Rectangle<float> area (10.0f, 0.0f, 200.0f, 20.0f);
    const float advanceOfA = measureLineWidth (font, "A");
    // Guards against a font that failed to load: with a zero advance the offset check below would
    // prove nothing.
    ASSERT_GT (advanceOfA, 1.0f);

    // The "B" alone starts at the area's left edge; inside "AB" it must start advance + 2 later.
    const auto pair = boundsOf ("AB", 2.0f, area, centredLeft, font);
    const auto alone = boundsOf ("B", 2.0f, area, centredLeft, font);
    // The "B" outline is the same in both layouts, so the gap between their right edges is exactly
    // how far "B" starts after "A". For example, an advance of 8.4 with tracking 2 gives 10.4.
    EXPECT_NEAR (pair.getRight() - alone.getRight(), advanceOfA + 2.0f, 1.0e-3f);
    // The first glyph is not pushed right by tracking; it still starts where an untracked "A"
    // does.
    EXPECT_NEAR (pair.getX(), boundsOf ("A", 0.0f, area, centredLeft, font).getX(), 1.0e-3f);
}

// Tracking goes only between characters: n characters get n - 1 gaps, so a single character gets
// none.
TEST (SpacedTextPath, OneCharacterGetsNoTracking)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 60.0f, 20.0f);

    // Centring would move the glyph if the tracking counted towards the line's width.
    for (int justification : { centredLeft, centred, (int) juce::Justification::centredRight })
        expectSameRect (boundsOf ("Q", 9.0f, area, justification), boundsOf ("Q", 0.0f, area, justification));
}

TEST (SpacedTextPath, CentredLineWiderThanItsAreaOverhangsBothSidesEqually)
{
    const auto font = getPedalFont (14.0f, false);
    const juce::String text ("GOLDEN RATIO");
    const float tracking = 1.5f;
    // The line's full width: the sum of the advances plus tracking for the 11 gaps in this
    // 12-character text.
    const float lineWidth = measureLineWidth (font, text) + (float) (text.length() - 1) * tracking;
    const juce::Rectangle<float> narrow (100.0f, 0.0f, 30.0f, 20.0f);
    // Makes the overhang large, so an off-centre layout could not stay within the tolerance.
    ASSERT_GT (lineWidth, 3.0f * narrow.getWidth());

    // Laid out exactly as a left-aligned line that starts half its width left of the centre:
    // the overhang is (lineWidth - 30) / 2 on either side.
    const juce::Rectangle<float> startingAtHalfWidth (narrow.getCentreX() - lineWidth / 2.0f, 0.0f, 1.0f, 20.0f);
    expectSameRect (boundsOf (text, tracking, narrow, centred, font),
                    boundsOf (text, tracking, startingAtHalfWidth, centredLeft, font));
}

// A space moves the following glyphs along but adds no outline of its own.
TEST (SpacedTextPath, SpaceAdvancesByItsWidthPlusTrackingWithoutOutline)
{
    const auto font = getPedalFont (14.0f, false);
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 20.0f);
    const float tracking = 3.0f;

    TextPath spaced, joined;
    makeSpacedTextPath (spaced, "A B", font, area, tracking, centredLeft);
    makeSpacedTextPath (joined, "AB", font, area, tracking, centredLeft);

    // "A B" has two tracked gaps and "AB" has one, so "B" ends one space advance plus one extra
    // tracking later.
    EXPECT_NEAR (spaced.path.getBounds().getRight() - joined.path.getBounds().getRight(),
                 measureLineWidth (font, " ") + tracking, 1.0e-3f);
    // Equal element counts show that the space contributed no path elements.
    EXPECT_EQ (countPathElements (spaced.path), countPathElements (joined.path));
}

TEST (SpacedTextPath, IsCentredVerticallyOnTheFontsAscentAndDescent)
{
    const auto font = getPedalFont (20.0f, false);
    const juce::Rectangle<float> area (0.0f, 40.0f, 100.0f, 30.0f);
    // centredBaseline gives the baseline y that puts the box from ascent to descent in the middle
    // of the area.
    const float baseline = centredBaseline (font, area);

    // The ascent-to-descent box sits in the middle of the area.
    EXPECT_NEAR ((baseline - font.getAscent() + baseline + font.getDescent()) / 2.0f, area.getCentreY(), 1.0e-4f);

    // A flat-bottomed capital stands on that baseline.
    EXPECT_NEAR (boundsOf ("H", 0.0f, area, centredLeft, font).getBottom(), baseline, 0.05f);
}

// Zero width, zero height and negative width each count as an empty area. The path stays empty,
// but the text is still stored in the TextPath.
TEST (TextPaths, EmptyTextOrAreaGivesAnEmptyPathButKeepsTheText)
{
    const auto font = getPedalFont (12.0f, false);
    const juce::Rectangle<float> areas[] = { { 0.0f, 0.0f, 0.0f, 10.0f }, { 0.0f, 0.0f, 50.0f, 0.0f },
                                             { 0.0f, 0.0f, -5.0f, 10.0f } };

    for (const auto& area : areas)
    {
        TextPath spaced, fitted;
        makeSpacedTextPath (spaced, "DRIVE", font, area, 1.0f, centred);
        makeFittedTextPath (fitted, "DRIVE", font, area, centred);
        EXPECT_TRUE (spaced.path.isEmpty());
        EXPECT_TRUE (fitted.path.isEmpty());
        EXPECT_EQ (spaced.text, "DRIVE");
        EXPECT_EQ (fitted.text, "DRIVE");
    }

    // The same TextPath is reused: it is first given an outline, so the empty-text call must clear
    // that outline rather than leave it in place.
    TextPath empty;
    makeSpacedTextPath (empty, "X", font, { 0.0f, 0.0f, 50.0f, 10.0f }, 0.0f, centred);
    ASSERT_FALSE (empty.path.isEmpty());
    makeSpacedTextPath (empty, {}, font, { 0.0f, 0.0f, 50.0f, 10.0f }, 0.0f, centred);
    EXPECT_TRUE (empty.path.isEmpty());
}

// A rebuild must discard the previous outlines rather than add to them, and clearTextPath must
// reset both the path and the text.
TEST (TextPaths, RebuildingReplacesTheOldOutlinesAndClearingEmptiesBoth)
{
    const auto font = getPedalFont (12.0f, false);
    const juce::Rectangle<float> area (0.0f, 0.0f, 120.0f, 16.0f);

    TextPath once, twice;
    makeFittedTextPath (once, "0.62 dB", font, area, centred);
    makeFittedTextPath (twice, "a much longer text", font, area, centred);
    makeFittedTextPath (twice, "0.62 dB", font, area, centred);
    // After a longer text, rebuilding with the short text gives the same bounds and the same
    // element count as a fresh build, so nothing of the longer outline is left.
    expectSameRect (twice.path.getBounds(), once.path.getBounds());
    EXPECT_EQ (countPathElements (twice.path), countPathElements (once.path));

    clearTextPath (twice);
    EXPECT_TRUE (twice.path.isEmpty());
    EXPECT_TRUE (twice.text.isEmpty());
}

// A text that fits is not scaled or clipped; the justification alone decides where it sits.
TEST (FittedTextPath, ShortLineIsPlacedByTheJustificationInsideTheArea)
{
    const auto font = getPedalFont (12.0f, false);
    const juce::Rectangle<float> area (20.0f, 10.0f, 120.0f, 16.0f);

    TextPath left, right, middle;
    makeFittedTextPath (left, "-6.0 dB", font, area, centredLeft);
    makeFittedTextPath (right, "-6.0 dB", font, area, juce::Justification::centredRight);
    makeFittedTextPath (middle, "-6.0 dB", font, area, centred);

    // Both extreme alignments keep the whole outline inside the area.
    EXPECT_TRUE (area.contains (left.path.getBounds()));
    EXPECT_TRUE (area.contains (right.path.getBounds()));
    EXPECT_LT (left.path.getBounds().getX(), middle.path.getBounds().getX());
    EXPECT_LT (middle.path.getBounds().getX(), right.path.getBounds().getX());
    // The wider tolerance allows for glyph bounds following the actual letter shapes, not the
    // ascent and descent box.
    EXPECT_NEAR (middle.path.getBounds().getCentreY(), area.getCentreY(), 1.5f);
}

// Square covering 4..12 on both axes, painted once with stroke 0 and once with 0.3.
TEST (FillAndOutline, StrokeWidthZeroOnlyFillsAndAPositiveWidthAddsAHairline)
{
    juce::Path square;
    square.addRectangle (4.0f, 4.0f, 8.0f, 8.0f);

    for (float stroke : { 0.0f, 0.3f })
    {
        // Passing true clears the image, so every untouched pixel has alpha 0.
        juce::Image image (juce::Image::ARGB, 16, 16, true);
        {
            // The inner scope ends the Graphics context before any pixel is read back.
            juce::Graphics g (image);
            fillAndOutline (square, g, juce::Colours::white, stroke);
        }

        // The pixel at the centre of the square is fully covered by the fill in both cases.
        EXPECT_EQ (pixelAt (image, 8, 8).getAlpha(), 255);
        // The pixel just outside the square's left edge is touched only by the outline.
        if (stroke == 0.0f)
            EXPECT_EQ (pixelAt (image, 3, 8).getAlpha(), 0);
        else
            EXPECT_GT (pixelAt (image, 3, 8).getAlpha(), 20);
    }
}

// A path with only move-tos has no segments, so even a 3 px outline must leave every pixel
// transparent.
TEST (FillAndOutline, PathOfMoveTosOnlyDrawsNothing)
{
    juce::Path moves;
    moves.startNewSubPath (2.0f, 2.0f);
    moves.startNewSubPath (10.0f, 12.0f);
    ASSERT_FALSE (pathHasSegments (moves));

    juce::Image image (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (image);
        fillAndOutline (moves, g, juce::Colours::white, 3.0f);
    }

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ (pixelAt (image, x, y).getAlpha(), 0) << x << ", " << y;
}

// Checks that each face reports its expected family, the requested height and whether it is bold.
TEST (PedalFonts, AreTheEmbeddedFacesAtTheAskedHeight)
{
    struct Case
    {
        juce::Font font;
        const char* family;
        bool bold;
    };

    const Case cases[] = {
        { getPedalFont (11.0f, false), "JetBrains Mono", false },
        { getPedalFont (11.0f, true), "JetBrains Mono", true },
        { getTitleFont (11.0f), "Cinzel", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), c.family);
        EXPECT_FLOAT_EQ (c.font.getHeight(), 11.0f);
        EXPECT_EQ (c.font.getTypefaceStyle().containsIgnoreCase ("Bold"), c.bold) << c.font.getTypefaceStyle();
        // A width above 10 shows that glyphs were actually laid out rather than coming back empty.
        EXPECT_GT (measureLineWidth (c.font, "ZEQ"), 10.0f);
    }

    // The monospaced face: every character advances the same.
    const auto mono = getPedalFont (20.0f, false);
    // In a monospaced face a narrow "i" and a wide "W" advance by the same amount.
    EXPECT_NEAR (measureLineWidth (mono, "i"), measureLineWidth (mono, "W"), 1.0e-4f);
    // A fractional height is kept as given rather than rounded.
    EXPECT_FLOAT_EQ (getTitleFont (32.5f).getHeight(), 32.5f);
}

TEST (PedalFonts, UnreadableFontDataGivesNoTypefaceAndTheDefaultFontStandsIn)
{
    const char garbage[] = "this is not a font file, only some bytes";
    // Bytes that are not a font, a null pointer and a zero size each give nullptr.
    EXPECT_EQ (makeTypefaceFromData (garbage, (int) sizeof (garbage)), nullptr);
    EXPECT_EQ (makeTypefaceFromData (nullptr, 1000), nullptr);
    EXPECT_EQ (makeTypefaceFromData (garbage, 0), nullptr);

    // With no typeface, the default sans-serif font stands in at the requested height, and the
    // bold flag is still honoured.
    const auto fallback = makeFontFromTypeface (nullptr, 9.5f);
    EXPECT_FLOAT_EQ (fallback.getHeight(), 9.5f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (makeFontFromTypeface (nullptr, 9.5f, true).isBold());

    // Laying text out in it must not fail, whatever fonts the system has.
    TextPath out;
    // Laying text out in the fallback font must complete and store the text.
    makeSpacedTextPath (out, "ok", fallback, { 0.0f, 0.0f, 40.0f, 12.0f }, 1.0f, centred);
    EXPECT_EQ (out.text, "ok");
}
