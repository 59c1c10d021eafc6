/*
 * Draws a two-sided rocker switch whose toggle state is tied to a processor parameter through a
 * button attachment. resized splits the area into an upper and a lower half and lays each label
 * into its half as a glyph path. paintButton picks the body image by toggle state and lights the
 * pressed side's label. It dims everything after setActive(false) and adds a ring on hover or
 * keyboard focus.
 */
#include "editor/Rocker.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/PedalFonts.h"
#include "editor/SwitchDrawing.h"

namespace zeqgrit::pedal
{
Rocker::Rocker (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                const juce::String& on, const juce::String& off)
    : juce::Button (paramId),
      onLabel (on),
      offLabel (off)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);

    // Made after clicks are set to toggle, so each click flips the toggle state and the attachment
    // carries it to the parameter and back.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, paramId, *this);

    setTitle ("Band count");
    setDescription ("Number of bands the crossover splits into: " + offLabel + " or " + onLabel);
}

Rocker::~Rocker() = default;

void Rocker::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    repaint();
}

void Rocker::resized()
{
    const float w = juce::jmax ((float) getWidth() - 2.0f, 0.0f);
    const float h = juce::jmax ((float) getHeight() - 2.0f, 0.0f);
    // For any h of zero or more this is h / 2. For example, a 40 px tall rocker gives h = 38 and
    // hh = 19, so the top half runs from y 1 to 20 and the bottom half from 20 to 39.
    const float hh = juce::jmin (h, 0.5f * h);

    topArea = { 1.0f, 1.0f, w, hh };
    bottomArea = { 1.0f, 1.0f + hh, w, h - hh };

    const auto font = getPedalFont (juce::jmax (0.62f * hh, 7.0f), false);
    makeFittedTextPath (onLabelPath, onLabel, font, topArea, juce::Justification::centred);
    makeFittedTextPath (offLabelPath, offLabel, font, bottomArea, juce::Justification::centred);
}

void Rocker::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool on = getToggleState();
    const auto& assets = pedalAssetsFor (*this);

    drawImageFitted (g, on ? assets.rocker3 : assets.rocker2, { 0.0f, 0.0f, w, h }, 1.0f);

    if (! active)
    {
        g.setColour (juce::Colour (Palette::ink).withAlpha (0.5f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    }

    // The unpressed side's label is half as bright when active and fainter when dimmed, so the lit
    // side stands out.
    const auto otherSide = juce::Colour (Palette::gold).withAlpha (active ? 0.5f : 0.28f);

    g.setColour (on ? activeTextColour (active) : otherSide);
    g.fillPath (onLabelPath.path);

    g.setColour (on ? otherSide : activeTextColour (active));
    g.fillPath (offLabelPath.path);

    const bool focused = hasKeyboardFocus (false);

    if (shouldDrawButtonAsHighlighted || focused)
    {
        g.setColour (switchHighlightColour (focused));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 2.5f, 1.4f);
    }
}
} // namespace zeqgrit::pedal
