/*
 * Decodes the pedal's embedded images and prepares them once for each display density. Keys get a
 * "_png", "_1x_png" or "_2x_png" suffix before lookup. build loads every member, derives the
 * medium knob, mirrors the galaxy plate and matches its brightness, warm-grades the hardware
 * images, and crops the eye and its glow together. getPedalAssets keeps two statics that are built
 * lazily and chosen by comparing the display scale with 1.5.
 */
#include "editor/PedalAssets.h"

#include "editor/ImageRoutines.h"
#include "resources/EmbeddedAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
    // High-density displays from this scale on get the 2x images.
    constexpr float highDensityScale = 1.5f;

    juce::Image decodeAsset (const juce::String& fullKey)
    {
        int size = 0;
        const char* data = findEmbeddedAsset (fullKey.toRawUTF8(), size);
        // A negative size from the lookup is clamped to 0 before the cast to size_t, so it cannot
        // wrap round to a huge length.
        return juce::ImageFileFormat::loadFrom (data, (size_t) juce::jmax (0, size));
    }

    juce::Image mirroredVertically (const juce::Image& source)
    {
        const int w = source.getWidth(), h = source.getHeight();
        juce::Image mirrored (juce::Image::ARGB, w, h, true);
        const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (mirrored, juce::Image::BitmapData::writeOnly);

        // Row y of the copy takes source row h - 1 - y, so for h = 4 rows 0 to 3 come from rows 3
        // to 0.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                to.setPixelColour (x, y, from.getPixelColour (x, h - 1 - y));

        return mirrored;
    }

    // The glow is registered to the eye's canvas at its own resolution, so it is cropped with
    // the eye's rectangle scaled by the ratio of the two widths.
    juce::Rectangle<int> glowCrop (juce::Rectangle<int> eyeCrop, const juce::Image& eye,
                                   const juce::Image& glow)
    {
        // With a 400 px eye, a 200 px glow and an eye crop of (40, 20, 300, 360), k = 0.5 gives
        // (20, 10, 150, 180), which is then clipped to the glow's bounds.
        const double k = (double) glow.getWidth() / (double) eye.getWidth();
        const int x = (int) std::lround (eyeCrop.getX() * k);
        const int y = (int) std::lround (eyeCrop.getY() * k);
        const int w = (int) std::lround (eyeCrop.getWidth() * k);
        const int h = (int) std::lround (eyeCrop.getHeight() * k);
        const int left = juce::jmax (0, x), top = juce::jmax (0, y);
        const int right = juce::jmin (glow.getWidth(), x + w);
        const int bottom = juce::jmin (glow.getHeight(), y + h);

        // Only a crop lying wholly outside the glow gives the empty default; touching edges give a
        // zero-size rectangle at the edge.
        if (right < left || bottom < top)
            return {};

        return { left, top, right - left, bottom - top };
    }

    juce::Image croppedCopy (const juce::Image& image, juce::Rectangle<int> area)
    {
        return image.getClippedImage (area).createCopy();
    }

    PedalAssets makeSet (bool use2x)
    {
        PedalAssets set;
        set.build (use2x);
        return set;
    }
} // namespace

juce::Image loadAssetImage (const juce::String& key)
{
    return decodeAsset (key + "_png");
}

juce::Image loadScaledAssetImage (const juce::String& key, bool use2x)
{
    return decodeAsset (key + (use2x ? "_2x_png" : "_1x_png"));
}

juce::Image prepareGalaxyPlate (const juce::Image& plate, const juce::Image& enclosure)
{
    if (! plate.isValid())
        return {};

    // The mirrored copy is what gets matched, so the caller's plate is never scaled.
    auto mirrored = mirroredVertically (plate);
    const int target = medianImageLuminance (enclosure);

    if (target > 0)
        matchImageLuminance (mirrored, target);

    return mirrored;
}

void PedalAssets::build (bool shouldUse2x)
{
    // The member is set first because the loads below read use2x, not the parameter.
    use2x = shouldUse2x;
    enclosure = loadScaledAssetImage ("enclosure", use2x);
    sweep = loadScaledAssetImage ("sweep", use2x);
    knobLarge = loadAssetImage ("asset_knob_L");
    knobSmall = loadAssetImage ("asset_knob_S");

    // Two thirds with integer division: a 300 px side gives 200, and 301 also gives 200. With no
    // large knob, knobMedium stays null.
    if (knobLarge.isValid())
        knobMedium = knobLarge.rescaled ((2 * knobLarge.getWidth()) / 3, (2 * knobLarge.getHeight()) / 3,
                                         juce::Graphics::highResamplingQuality);

    footswitch = loadAssetImage ("asset_footswitch");
    buttonPlay = loadAssetImage ("asset_button_play");
    buttonLoop = loadAssetImage ("asset_button_loop");
    // The plate is matched against the enclosure, so the enclosure must be loaded before this
    // line.
    galaxyPlate = prepareGalaxyPlate (loadAssetImage ("galaxy_plate"), enclosure);

    batLeft = loadScaledAssetImage ("bat_left", use2x);
    batRight = loadScaledAssetImage ("bat_right", use2x);
    rocker2 = loadScaledAssetImage ("rocker_2", use2x);
    rocker3 = loadScaledAssetImage ("rocker_3", use2x);
    ledOff = loadScaledAssetImage ("led_off", use2x);
    ledGreen = loadScaledAssetImage ("led_green", use2x);
    ledGold = loadScaledAssetImage ("led_gold", use2x);
    well = loadScaledAssetImage ("well", use2x);
    brandMark = loadScaledAssetImage ("zeq_mark", use2x);
    eye = loadAssetImage ("asset_eye");
    eyePupilGlow = loadScaledAssetImage ("eye_pupil_glow", use2x);
    eyeHalo = loadScaledAssetImage ("eye_halo", use2x);

    // knobMedium was rescaled from the still ungraded large knob, so each knob is graded exactly
    // once here.
    for (auto* image : { &knobLarge, &knobMedium, &knobSmall, &footswitch, &buttonPlay, &buttonLoop,
                         &brandMark, &batLeft, &batRight, &ledGold, &eyeHalo })
        warmGradeImage (*image);

    if (eye.isValid())
    {
        // The crop is measured on the uncropped eye and applied to the glow first, because
        // glowCrop needs the eye's full canvas width for its ratio.
        const auto crop = opaqueBounds (eye);

        // The width check keeps glowCrop from dividing by zero.
        if (eyePupilGlow.isValid() && eye.getWidth() > 0)
            eyePupilGlow = croppedCopy (eyePupilGlow, glowCrop (crop, eye, eyePupilGlow));

        eye = croppedCopy (eye, crop);
    }
}

const juce::Image& PedalAssets::knobImage (int sizeClass) const
{
    if (sizeClass == 0)
        return knobLarge;

    if (sizeClass == 1)
        return knobMedium;

    return knobSmall;
}

const PedalAssets& getPedalAssets (float displayScale)
{
    if (displayScale >= highDensityScale)
    {
        // Each static is initialised only on the first call that reaches it. C++ makes that
        // initialisation thread-safe, and a scale below 1.5 never builds the 2x set.
        static const PedalAssets set2x = makeSet (true);
        return set2x;
    }

    static const PedalAssets set1x = makeSet (false);
    return set1x;
}

const PedalAssets& getMainDisplayAssets()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return getPedalAssets (display != nullptr ? (float) display->scale : 1.0f);
}
} // namespace zeqgrit::pedal
