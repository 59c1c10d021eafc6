/*
 * A small round help button that keeps a hover flag to switch its ring between gold and glow and
 * its stroke between 1.1 and 1.4, and calls onClick on every mouse release when one is set.
 */
#include "editor/InfoDot.h"

#include "editor/Palette.h"

namespace zeqgrit::pedal
{
InfoDot::InfoDot()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Help");
    setDescription ("What every control does");
    setHelpText ("What every control does");
}

InfoDot::~InfoDot() = default;

void InfoDot::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void InfoDot::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void InfoDot::mouseUp (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

// On a 24 px square: rw = rh = 20, r = 10, centre (12, 12), s = 2; the dot spans y 7 to 9 and the
// stem 10.4 to 17.6.
void InfoDot::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float rw = juce::jmax (w - 4.0f, 0.0f);
    const float rh = juce::jmax (h - 4.0f, 0.0f);

    g.setColour (juce::Colour (hover ? Palette::glow : Palette::gold));
    g.drawEllipse (2.0f, 2.0f, rw, rh, hover ? 1.4f : 1.1f);

    // The letter i: a dot above a stem with rounded ends.
    const float r = rw / 2.0f;
    const float cx = r + 2.0f;
    const float cy = rh / 2.0f + 2.0f;
    const float s = juce::jmax (0.2f * r, 1.6f);

    g.fillEllipse (cx - s / 2.0f, cy - 0.5f * r, s, s);
    g.fillRoundedRectangle (cx - s / 2.0f, cy - 0.16f * r, s, 0.72f * r, s / 2.0f);
}
} // namespace zeqgrit::pedal
