#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextPath.h"

#include <memory>

namespace zeqgrit::pedal
{
/** A stomp switch bound to a boolean parameter: an LED above the body and a label under it.
    The LED's glow and the body's press depth ease toward their targets on each tick of the
    owner's timer (updateAnimation), so the switch sinks while held and the LED fades. */
class Footswitch : public juce::Button
{
public:
    /** ledInverted lights the LED while the toggle state is off (a bypass switch); style 1 draws
        the play-button body, any other value the footswitch body. */
    Footswitch (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                const juce::String& label, bool ledInverted, int style);
    ~Footswitch() override;

    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** One step of the LED and press easing; true when it repainted. */
    bool updateAnimation();

    /** Whether the LED should be lit for the present toggle state. */
    bool isLit() const;

    juce::String label;
    bool ledInverted = false;
    int style = 0;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    float glowLevel = 0.0f;
    float ledTarget = 0.0f;
    juce::Rectangle<float> bodyArea, ledArea, labelArea;
    TextPath labelPath;
    float press = 0.0f;

    static constexpr int playButtonStyle = 1;

    // The LED lights quickly and fades slowly, like a filament; the body follows the foot.
    static constexpr float ledRiseEase = 0.45f;
    static constexpr float ledFallEase = 0.22f;
    static constexpr float pressEase = 0.3f;

    // The body is drawn sunk once the press is past half way, this many pixels down.
    static constexpr float pressedOffset = 2.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footswitch)
};
} // namespace zeqgrit::pedal
