#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ScriptText.h"
#include "editor/TextPath.h"

#include <memory>

namespace zeqgrit::pedal
{
/** True when the text holds script markup ("^" or "_"). */
bool hasScriptMarkup (const juce::String& text);

/** The component's "zeqKnobSize" property as an integer; 0 when it has none. */
int getKnobSizeProperty (const juce::Component& component);

/** One rotary control of the pedal: a knob bound to a parameter, with its symbol above, its
    value below and a caption under the value. Every text is laid out into an outline when it
    changes and only filled when painted. The knob image, scale and dimming belong to the
    look-and-feel, which reads the slider's "zeqKnobSize" and "zeqDim" properties. */
class PedalKnob : public juce::Component
{
public:
    /** A rotary slider with a zero detent for parameters whose range spans zero: drags that
        come near zero land on it, and a Ctrl-click (a press and release less than 4 px apart
        with Ctrl held at the release) resets it to zero. */
    class DetentSlider : public juce::Slider
    {
    public:
        DetentSlider();
        ~DetentSlider() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        double snapValue (double attemptedValue, DragMode) override;

        double detentWidth = 0.0;             // half-width in parameter units; 0: no detent
        juce::Point<int> mouseDownScreenPos;  // where the last press landed, whole pixels

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetentSlider)
    };

    PedalKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
               const juce::String& symbol, const juce::String& caption, int sizeClass);
    ~PedalKnob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Lit or dim; repaints only on a change. */
    void setActive (bool shouldBeActive);

    /** The slider's tooltip, accessibility description and help text. */
    void setDescription (const juce::String& text);

    /** Rebuilds the value row's outline when the value's text has changed. */
    void updateValueText();

    DetentSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;   // null when the tree has no such ID
    juce::String symbol;
    juce::String caption;
    int sizeClass = 0;
    ScriptText symbolScript, captionScript, valueScript;
    juce::Path captionMarkupPath;
    TextPath valueMarkup;
    bool captionHasMarkup = false;
    juce::Path symbolPath;
    TextPath valuePlain;
    TextPath captionPlain;
    juce::Rectangle<int> symbolArea, sliderArea, valueArea, captionArea;

    /** Largest side of the dial; 0 lets it fill the space between the text rows. Set by the
        owner before the knob is laid out. */
    float maxKnobDiameter = 0.0f;

    bool active = true;

    // The knob sweeps 270 degrees, from seven o'clock round to five o'clock.
    static constexpr double rotaryStart = juce::MathConstants<double>::pi * 1.25;
    static constexpr double rotaryEnd = juce::MathConstants<double>::pi * 2.75;

    // A zero detent covers this fraction of the range, half on each side of zero.
    static constexpr double detentFraction = 0.03;

    // A Ctrl-click that moves this far (whole pixels) is a drag, not a reset.
    static constexpr int resetClickTolerance = 4;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalKnob)
};
} // namespace zeqgrit::pedal
