#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextPath.h"

#include <memory>

namespace zeqgrit::pedal
{
/** A two-position rocker bound to a boolean or two-choice parameter: the on label in its upper
    half, the off label in its lower half, the pressed side lit. It shows its toggle state at
    once (no animation) and can be drawn dim while the control it belongs to does nothing. */
class Rocker : public juce::Button
{
public:
    Rocker (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
            const juce::String& onLabel, const juce::String& offLabel);
    ~Rocker() override;

    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Lit or dim; repaints only on a change. */
    void setActive (bool shouldBeActive);

    juce::String onLabel, offLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    juce::Rectangle<float> topArea, bottomArea;
    TextPath onLabelPath, offLabelPath;
    bool active = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rocker)
};
} // namespace zeqgrit::pedal
