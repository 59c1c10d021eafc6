#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextPath.h"

namespace zeqgrit::pedal
{
struct PedalAssets;

/** The brand mark: the emblem image followed by "ZEQ-GRIT" in the title face, letter-spaced and
    centred as a group in the component. */
class ZeqMark : public juce::Component
{
public:
    ZeqMark();
    ~ZeqMark() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const PedalAssets* assets;
    juce::Rectangle<float> imageArea;
    TextPath nameText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqMark)
};
} // namespace zeqgrit::pedal
