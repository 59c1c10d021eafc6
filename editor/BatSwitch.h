#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextPath.h"

#include <memory>

namespace zeqgrit::pedal
{
/** A two-way bat-handle toggle bound to a two-choice parameter, with a label on each side. A
    change of state cross-fades the left and right images over a few ticks of the owner's
    timer (updateGlow); the bright label follows the fade. */
class BatSwitch : public juce::Button
{
public:
    /** leftLabel names the position of the toggle state off, rightLabel that of on. */
    BatSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
               const juce::String& leftLabel, const juce::String& rightLabel);
    ~BatSwitch() override;

    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** One step of the cross-fade toward the toggle state; true when it repainted. */
    bool updateGlow();

    juce::String leftLabel, rightLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    juce::Rectangle<float> batArea;
    juce::Rectangle<float> leftLabelArea, rightLabelArea;
    TextPath leftLabelPath, rightLabelPath;
    float glowLevel = 0.0f;   // 0 shows the left image, 1 the right one

    // Each tick closes this share of the distance to the target...
    static constexpr float glowEase = 0.42f;
    // ...until it is this close, when the target is taken outright.
    static constexpr float glowSnap = 0.004f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatSwitch)
};
} // namespace zeqgrit::pedal
