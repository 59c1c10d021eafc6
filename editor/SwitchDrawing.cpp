#include "editor/SwitchDrawing.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"

namespace zeqgrit::pedal
{
namespace
{
// The LED images carry a halo round the lens: the lens itself spans 1/1.55 of them.
constexpr float ledImageScale = 1.55f;

// Below this the lit lens would not change a pixel.
constexpr float ledVisibleLevel = 0.004f;
} // namespace

void drawLed (juce::Graphics& g, juce::Rectangle<float> area, float level)
{
    drawLed (g, getMainDisplayAssets(), area, level);
}

void drawLed (juce::Graphics& g, const PedalAssets& assets, juce::Rectangle<float> area, float level)
{
    const auto square = area.withSizeKeepingCentre (area.getWidth() * ledImageScale, area.getHeight() * ledImageScale);

    drawImageFitted (g, assets.ledOff, square, 1.0f);

    if (level > ledVisibleLevel)
        drawImageFitted (g, assets.ledGreen, square, level);
}

void makePillPath (juce::Path& path, juce::Rectangle<float> r)
{
    path.clear();
    path.addRoundedRectangle (r, r.getHeight() / 2.0f);
}

juce::Colour activeTextColour (bool active)
{
    return juce::Colour (active ? Palette::brightGold : Palette::bronze);
}

juce::Colour switchHighlightColour (bool focused)
{
    return juce::Colour (Palette::glow).withAlpha (focused ? 0.55f : 0.3f);
}
} // namespace zeqgrit::pedal
