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
    // One of the eye's images already resampled to the device pixels it covers, so that a
    // repaint is a blit instead of a resampling of the source (the halo alone is about a million
    // pixels). Its grid lies on the device's, with the image at the same fraction of a pixel
    // inside it as when drawn directly; the panel paints the eye at its own origin, on a whole
    // device pixel, so the blit needs no resampling. It holds the image at full opacity: the
    // levels only change the opacity it is blitted with, so they never rebuild it.
    struct DeviceImage
    {
        /** False when there is nothing to draw: a null source, an empty area or no scale. As a
            mask, it holds what a fill of the area through the source's alpha covers. */
        bool prepare (const juce::Image& source, juce::Rectangle<float> area, float scale, bool asMask = false);
        void draw (juce::Graphics&, float opacity) const;
        juce::AffineTransform toComponent() const;

        juce::Image image, source;
        juce::Rectangle<float> area;
        juce::Rectangle<int> cell;
        float scale = 0.0f;
    };

    DeviceImage haloImage, eyeImage, eyeMask, glowImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EyeOfHorus)
};
} // namespace zeqgrit::pedal
