#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/AnalysisSnapshot.h"

namespace zeqgrit::pedal
{
struct PedalAssets;

/** The level and sag indicator at the top of the face: an eye over a halo that brightens with
    the processed signal, a warm tint through the eye and a glowing pupil. It eases toward the
    processor's snapshot on every second tick of the owner's timer. */
class EyeOfHorus : public juce::Component
{
public:
    explicit EyeOfHorus (const AnalysisSnapshot& snapshot);
    ~EyeOfHorus() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Called on every tick; reads the snapshot and eases on every second call. */
    void update();

    const AnalysisSnapshot* snapshot;
    const PedalAssets* assets;
    juce::Rectangle<float> eyeArea;
    juce::Rectangle<float> haloArea;
    float pupilLevel = 0.0f;
    float sagLevel = 0.0f;
    bool skipTick = false;

    // An envelope of this level (about -16 dBFS) opens the pupil fully.
    static constexpr float fullEnvelope = 0.16f;

    // Below this change in either eased value the eye is not repainted.
    static constexpr float repaintThreshold = 0.002f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EyeOfHorus)
};
} // namespace zeqgrit::pedal
