/*
 * Draws a brand mark made of an emblem image followed by the letter-spaced product name, with both
 * centred horizontally as one group. resized derives a font height from the component's height and
 * measures the name one character at a time, adding tracking between characters. It then splits
 * the group into an image cell, a gap and the name's area, and stores the fitted image rectangle
 * and the text outline. paint only draws what resized stored, so nothing shows until a layout has
 * run with a non-zero size and loaded assets.
 */
#include "editor/ZeqMark.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/PedalFonts.h"

namespace zeqgrit::pedal
{
namespace
{
const juce::String productName ("ZEQ-GRIT");

// Proportions of the group, in units of the font height: the emblem's cell, the gap after it
// and the tracking between the name's letters.
constexpr float imageCell = 0.72f;
constexpr float imageGap = 0.42f;
constexpr float trackingShare = 0.22f;
} // namespace

ZeqMark::ZeqMark()
    : assets (&getMainDisplayAssets())
{
    // Neither this component nor its children take clicks, so mouse events go to whatever lies
    // beneath the mark.
    setInterceptsMouseClicks (false, false);
    setTitle ("Zeq-Grit");
    setDescription ("Zeq-Grit, a twin-triode golden-ratio saturator by Korv");
}

ZeqMark::~ZeqMark() = default;

void ZeqMark::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Returning early keeps imageArea and nameText from the previous layout rather than clearing
    // them.
    if (w <= 0.0f || h <= 0.0f || assets == nullptr)
        return;

    // The font height is 82% of the component height, clamped to 9–26: h = 20 gives 16.4, h = 40
    // gives 26 and h = 8 gives 9.
    const float f = juce::jlimit (9.0f, 26.0f, 0.82f * h);
    const float t = trackingShare * f;
    const auto font = getTitleFont (f);

    // The name's width as the spaced outline will set it: each character alone, plus tracking.
    float nameWidth = -t;

    // Starting from -t and adding t after each character leaves one tracking gap fewer than
    // characters, so the name's 8 characters get 7 gaps.
    for (auto p = productName.getCharPointer(); ! p.isEmpty();)
        nameWidth += measureLineWidth (font, juce::String::charToString (p.getAndAdvance())) + t;

    const float groupWidth = imageCell * f + imageGap * f + nameWidth;
    // When the group is wider than the component, x goes negative and the group overflows both
    // sides equally.
    auto group = juce::Rectangle<float> ((w - groupWidth) / 2.0f, 0.0f, groupWidth, h);

    const auto cell = group.removeFromLeft (imageCell * f);
    const auto& image = assets->brandMark;

    if (image.isValid() && cell.getWidth() > 0.0f && h > 0.0f)
    {
        const auto iw = (float) image.getWidth();
        const auto ih = (float) image.getHeight();
        // The scale fits the image inside both the full height and the cell width while keeping
        // its aspect ratio; the result is centred in the cell.
        const float k = juce::jmin (h / ih, cell.getWidth() / iw);
        imageArea = juce::Rectangle<float> (k * iw, k * ih).withCentre (cell.getCentre());
    }
    else
    {
        imageArea = {};
    }

    group.removeFromLeft (imageGap * f);
    makeSpacedTextPath (nameText, productName, font, group, t, juce::Justification::centredLeft);
}

void ZeqMark::paint (juce::Graphics& g)
{
    if (assets != nullptr && ! imageArea.isEmpty())
        drawImageInRect (g, assets->brandMark, imageArea, 1.0f);

    if (! nameText.path.isEmpty())
    {
        g.setColour (juce::Colour (Palette::brightGold));
        g.fillPath (nameText.path);
    }
}
} // namespace zeqgrit::pedal
