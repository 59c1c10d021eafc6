/*
 * Draws a stomp switch bound to a boolean parameter: an LED, a square body image and a label
 * underneath. Clicks go through the ButtonAttachment, so the toggle state and the parameter move
 * together. resized() works out the label strip, the body square and the LED square from the
 * component's size, and paintButton() draws them. The owner calls updateAnimation() on each tick.
 * That call eases press and glowLevel toward their targets, and the next paint reads those values.
 */
#include "editor/Footswitch.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/SwitchDrawing.h"

#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
// Below these per-tick movements the change would not show: no repaint.
constexpr float glowStepVisible = 0.003f;
constexpr float pressStepVisible = 0.004f;
} // namespace

Footswitch::Footswitch (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                        const juce::String& labelText, bool inverted, int styleToUse)
    : juce::Button (paramId),
      label (labelText),
      ledInverted (inverted),
      style (styleToUse)
{
    // Clicking flips the toggle state, and the attachment writes that state to the parameter.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);

    // The attachment is created before ledTarget is read, so isLit() sees the parameter's stored
    // value and not the button's default.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, paramId, *this);

    // Open showing the parameter's state, without a fade.
    ledTarget = isLit() ? 1.0f : 0.0f;
    glowLevel = ledTarget;

    setTitle (label);
    setDescription (label + " footswitch");
}

Footswitch::~Footswitch() = default;

bool Footswitch::isLit() const
{
    // If inverted is false, the LED is lit while the toggle is on. If inverted is true, it is lit
    // while the toggle is off.
    return getToggleState() != ledInverted;
}

void Footswitch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Example: with h = 100, the label strip is 13 px tall at y = 87. It never goes below 9 px or
    // above 13 px, and never above h.
    const float lh = juce::jmin (h, juce::jlimit (9.0f, 13.0f, 0.13f * h));
    labelArea = { 0.0f, h - lh, w, lh };

    const float r = h - lh;
    const float d = juce::jmin (0.13f * r, 13.0f);
    // Continuing h = 100: r = 87, d = 11.31, and s = min(87, 29.58, 20.53) = 20.53. That leaves r2
    // = 66.47 for the body.
    const float s = juce::jmin (r, 0.34f * r, 1.55f * d + 3.0f);
    const float r2 = r - s;

    const float b = juce::jmin (r2, w);
    // The body is a square of side min(r2, w), centred in the band below s.
    bodyArea = { w / 2.0f - b / 2.0f, s + r2 / 2.0f - b / 2.0f, b, b };

    // The LED's halo square (1.55 d) ends 3 px above the band's lower edge.
    ledArea = { w / 2.0f - d / 2.0f, s - 3.0f - (1.55f * d) / 2.0f - 0.5f * d, d, d };

    const juce::Font font (juce::jmax (0.82f * lh, 7.0f), juce::Font::bold);
    makeFittedTextPath (labelPath, label, font, labelArea, juce::Justification::centred);
}

void Footswitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto& assets = pedalAssetsFor (*this);
    drawLed (g, assets, ledArea, glowLevel);

    // The press is eased, but the sink itself is all or nothing. The body drops by pressedOffset
    // only once press passes half way.
    const bool pressed = press > 0.5f;
    const auto body = bodyArea.translated (0.0f, pressed ? pressedOffset : 0.0f);

    drawImageFitted (g, style == playButtonStyle ? assets.buttonPlay : assets.footswitch, body, 1.0f);

    if (pressed)
    {
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillEllipse (body.withSizeKeepingCentre (0.62f * body.getWidth(), 0.62f * body.getHeight()));
    }

    const bool focused = hasKeyboardFocus (false);

    if (shouldDrawButtonAsHighlighted || focused)
    {
        // The ring is sized from the unsunk bodyArea, so it stays put while the body sinks.
        const float inset = 0.02f * bodyArea.getWidth();
        const auto ring = juce::Rectangle<float> (bodyArea.getX() + inset, bodyArea.getY() + inset,
                                                  juce::jmax (bodyArea.getWidth() - 2.0f * inset, 0.0f),
                                                  juce::jmax (bodyArea.getHeight() - 2.0f * inset, 0.0f));
        g.setColour (switchHighlightColour (focused));
        g.drawEllipse (ring, 1.5f);
    }

    fillAndOutline (labelPath.path, g, juce::Colour (Palette::gold), 0.3f);
}

bool Footswitch::updateAnimation()
{
    // ledTarget is recomputed on every tick, so parameter changes made elsewhere (host,
    // automation) also fade in.
    ledTarget = isLit() ? 1.0f : 0.0f;

    const float oldPress = press;
    const float oldGlow = glowLevel;

    // The press moves 30% of the remaining distance per tick. Holding from rest gives 0.3, then
    // 0.51, so the body sinks on the second tick.
    press += ((isDown() ? 1.0f : 0.0f) - press) * pressEase;
    // A lit LED falling from 1 goes to 0.78, then 0.61. Rising from 0 it goes to 0.45, then 0.70.
    glowLevel += (ledTarget - glowLevel) * (ledTarget > glowLevel ? ledRiseEase : ledFallEase);

    // A repaint happens only when a step is large enough to show. Smaller steps still move the
    // values without being drawn until a later repaint.
    if (std::abs (glowLevel - oldGlow) > glowStepVisible || std::abs (press - oldPress) > pressStepVisible)
    {
        repaint();
        return true;
    }

    return false;
}
} // namespace zeqgrit::pedal
