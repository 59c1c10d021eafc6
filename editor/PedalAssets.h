#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class Component;
}

namespace zeqgrit::pedal
{
/** The image decoded from the embedded resource key + "_png"; null when it is missing or cannot
    be decoded. Decodes afresh on every call. */
juce::Image loadAssetImage (const juce::String& key);

/** The image decoded from key + "_2x_png" when use2x, else key + "_1x_png". */
juce::Image loadScaledAssetImage (const juce::String& key, bool use2x);

/** One set of the pedal's images, processed once when it is built: a medium knob derived from
    the large one, the galaxy plate mirrored and brought to the enclosure's brightness, a warm
    grade on the hardware images, and the eye and its glow cropped to the eye's visible part.
    A member is null when its resource is missing; every drawing routine draws nothing for it. */
struct PedalAssets
{
    juce::Image enclosure;
    juce::Image sweep;
    juce::Image knobLarge;
    juce::Image knobMedium;
    juce::Image knobSmall;
    juce::Image footswitch;
    juce::Image buttonPlay;
    juce::Image buttonLoop;
    juce::Image galaxyPlate;
    juce::Image batLeft, batRight;
    juce::Image rocker2, rocker3;
    juce::Image ledOff, ledGreen;
    juce::Image ledGold;
    juce::Image well;
    juce::Image brandMark;
    juce::Image eye;
    juce::Image eyePupilGlow;
    juce::Image eyeHalo;
    bool use2x = false;

    /** Loads and processes every member: the 1x set, or the 2x set for high-density displays. */
    void build (bool use2x);

    /** knobLarge for size class 0, knobMedium for 1, knobSmall for any other value. */
    const juce::Image& knobImage (int sizeClass) const;
};

/** The galaxy plate as the background draws it: a vertically mirrored copy, its colours scaled
    so that its median luminance matches the enclosure's. Without an enclosure to match (null,
    or no pixel opaque enough to count) the copy keeps its colours: a target of 0 would turn
    the plate black. */
juce::Image prepareGalaxyPlate (const juce::Image& plate, const juce::Image& enclosure);

/** The 2x set when displayScale is 1.5 or more, else the 1x set; each is built on first use and
    lives until the module unloads. */
const PedalAssets& getPedalAssets (float displayScale);

/** getPedalAssets for the scale of the main display (1.0 when none is marked main). */
const PedalAssets& getMainDisplayAssets();

/** The set that the pedal panel holding the component draws from, which follows the display
    that holds the window; the main display's set for a component on no panel. */
const PedalAssets& pedalAssetsFor (const juce::Component& component);
} // namespace zeqgrit::pedal
