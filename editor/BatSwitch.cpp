/*
 * Binds a two-way toggle button to a parameter and draws it as two bat images cross-faded by
 * glowLevel, with a label on each side. resized splits the width into the two label areas and the
 * bat area between them, then builds the label outlines. paintButton draws from those areas and
 * from glowLevel. updateGlow, called repeatedly by the owner, steps glowLevel toward the toggle
 * state and repaints until it arrives.
 */
#include "editor/BatSwitch.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/SwitchDrawing.h"

#include <cmath>

namespace zeqgrit::pedal
{
BatSwitch::BatSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                      const juce::String& left, const juce::String& right)
    : juce::Button (paramId),
      leftLabel (left),
      rightLabel (right)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);

    // The attachment is created before glowLevel is read, because creating it is what brings the
    // toggle state to the parameter's value.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, paramId, *this);

    // Open on the parameter's side without a fade.
    glowLevel = getToggleState() ? 1.0f : 0.0f;

    setTitle ("Valve mode");
    setDescription ("Valve mode: " + leftLabel + " or " + rightLabel);
    setTooltip (leftLabel + " is the original shaper, " + rightLabel + " is the twin triode");
}

BatSwitch::~BatSwitch() = default;

void BatSwitch::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The left label gets 30% of the width and the right label 43% of what remains: w = 200 gives
    // lw = 60, rw = 60.2 and a bat 75.8 wide starting at x = 62.
    const float lw = juce::jmin (w, 0.3f * w);
    leftLabelArea = { 0.0f, 0.0f, lw, h };

    const float rest = w - lw;
    const float rw = juce::jmin (rest, 0.43f * rest);
    rightLabelArea = { w - rw, 0.0f, rw, h };

    batArea = { lw + 2.0f, 0.16f * h, juce::jmax (rest - rw - 4.0f, 0.0f), juce::jmax (0.68f * h, 0.0f) };

    const juce::Font font (juce::jmax (0.4f * batArea.getHeight(), 7.0f), juce::Font::bold);
    makeFittedTextPath (leftLabelPath, leftLabel, font, leftLabelArea, juce::Justification::centredRight);
    makeFittedTextPath (rightLabelPath, rightLabel, font, rightLabelArea, juce::Justification::centredLeft);
}

void BatSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto& assets = pedalAssetsFor (*this);
    drawImageFitted (g, assets.batLeft, batArea, 1.0f - glowLevel);
    drawImageFitted (g, assets.batRight, batArea, glowLevel);

    const bool focused = hasKeyboardFocus (false);

    if (shouldDrawButtonAsHighlighted || focused)
    {
        juce::Path pill;
        makePillPath (pill, batArea.reduced (0.5f));
        g.setColour (switchHighlightColour (focused));
        g.strokePath (pill, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    const auto lit = juce::Colour (Palette::brightGold);
    const auto unlit = juce::Colour (Palette::gold).withAlpha (0.55f);

    if (! leftLabelPath.path.isEmpty())
    {
        // The labels swap at the fade's midpoint: the left one is lit while glowLevel is below
        // 0.5, the right one from 0.5 on.
        g.setColour (glowLevel < 0.5f ? lit : unlit);
        g.fillPath (leftLabelPath.path);
    }

    if (! rightLabelPath.path.isEmpty())
    {
        g.setColour (glowLevel >= 0.5f ? lit : unlit);
        g.fillPath (rightLabelPath.path);
    }
}

bool BatSwitch::updateGlow()
{
    const float target = getToggleState() ? 1.0f : 0.0f;

    if (std::abs (target - glowLevel) < glowSnap)
    {
        glowLevel = target;
        return false;
    }

    // Each step closes 42% of the gap, so from 0 toward 1 it reads 0.42, 0.66, 0.80 and so on.
    // After eleven steps the gap is under glowSnap, and the next call snaps.
    glowLevel += (target - glowLevel) * glowEase;
    repaint();
    return true;
}
} // namespace zeqgrit::pedal
