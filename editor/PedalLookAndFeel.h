#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zeqgrit::pedal
{
/** The pedal's one look-and-feel: the palette in the colour table, the monospaced pedal font in
    menus, combo boxes and text buttons, and its own drawing of rotary knobs (from the knob
    images), combo boxes and pill-shaped text buttons. The window-corner resizer is invisible.

    Knobs read two properties of their slider: "zeqKnobSize" (0 large, 1 medium, any other
    value small; 0 when absent) and "zeqDim" (drawn dim; false when absent). A disabled slider
    is drawn dim too. */
class PedalLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PedalLookAndFeel();
    ~PedalLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    // The outline of the text button being drawn, kept to reuse its storage between calls.
    juce::Path buttonPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalLookAndFeel)
};
} // namespace zeqgrit::pedal
