/*
 * Animates an eye indicator from the processor's analysis snapshot and paints it from cached
 * device-resolution images. update runs on each timer tick but reads the envelope, sag and mix
 * only on every second call, easing pupilLevel and sagLevel and repainting when either moves
 * enough. resized fits the eye into the component and sizes a halo around it. paint then draws the
 * halo, the eye, a tint clipped to the eye's alpha and the pupil glow, each through a DeviceImage
 * rebuilt when its source, area or pixel scale changes.
 */
#include "editor/EyeOfHorus.h"

#include "dsp/GoldenRatio.h"
#include "editor/PedalAssets.h"

#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
// The pupil opens fast and closes slowly, like a level meter's ballistics; the sag drifts.
constexpr float pupilRise = 0.55f;
constexpr float pupilFall = 0.1f;
constexpr float sagEase = 0.14f;

// The halo is the eye's size times the golden ratio.
constexpr float haloScale = phi;

// The cream that the signal warms the eye with; sag pales it toward white.
constexpr juce::uint32 warmTint = 0xFFFFF0C4;

// Non-finite readings take the fallback before clamping, so no NaN reaches the eased levels.
float finiteOr (float value, float fallback)
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

EyeOfHorus::EyeOfHorus (const AnalysisSnapshot& snapshotToRead)
    : snapshot (&snapshotToRead),
      assets (&getMainDisplayAssets())
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Eye of Horus");
    setDescription ("Level and sag indicator: the pupil glows with the signal and the lid dips as the supply sags");
}

EyeOfHorus::~EyeOfHorus() = default;

void EyeOfHorus::update()
{
    // skipTick flips on each call, and easing runs only when it was true before the flip: the
    // first call returns early and the second eases.
    const bool skipped = skipTick;
    skipTick = ! skipTick;

    if (! skipped)
        return;

    const float e = juce::jlimit (0.0f, 1.0f, finiteOr (snapshot->envelopeLevel.load (std::memory_order_relaxed), 0.0f));
    const float s = juce::jlimit (0.0f, 1.0f, finiteOr (snapshot->sagDepth.load (std::memory_order_relaxed), 0.0f));
    // A non-finite mix counts as 1, so the pupil then follows the envelope alone.
    const float m = juce::jlimit (0.0f, 1.0f, finiteOr (snapshot->smoothedMix.load (std::memory_order_relaxed), 1.0f));

    // The envelope is scaled so that fullEnvelope maps to 1, then raised to 0.45 to open the pupil
    // at low levels: e = 0.04 gives a = 0.25 and about 0.536, and a mix of 0.5 gives a target of
    // about 0.27.
    const float a = juce::jlimit (0.0f, 1.0f, e / fullEnvelope);
    const float target = std::pow (a, 0.45f) * m;

    const float oldPupil = pupilLevel;
    const float oldSag = sagLevel;

    // A rising pupil at 0 aiming for 1 reaches 0.55 in one step; falling from 1 to 0, it drops
    // only to 0.9.
    pupilLevel += (target - pupilLevel) * (target > pupilLevel ? pupilRise : pupilFall);
    sagLevel += (s - sagLevel) * sagEase;

    if (std::abs (pupilLevel - oldPupil) > repaintThreshold || std::abs (sagLevel - oldSag) > repaintThreshold)
        repaint();
}

void EyeOfHorus::resized()
{
    // The halo is cleared first, so any early return leaves an empty area, which prepare refuses
    // to draw.
    haloArea = {};

    if (assets == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto& eye = assets->eye;

    if (! eye.isValid() || w <= 0.0f || h <= 0.0f)
    {
        eyeArea = {};
        return;
    }

    const auto iw = (float) eye.getWidth();
    const auto ih = (float) eye.getHeight();
    // k fits the image inside the component while keeping its aspect ratio: a 100×50 image in
    // 300×200 gives k = 3 and an eye 300×150 at (0, 25).
    const float k = juce::jmin (h / ih, w / iw);
    eyeArea = { w / 2.0f - k * iw / 2.0f, h / 2.0f - k * ih / 2.0f, k * iw, k * ih };

    if (eyeArea.isEmpty())
        return;

    const float hx = juce::jmin (w / 2.0f - 2.0f, eyeArea.getWidth() * haloScale / 2.0f);
    const float hy = juce::jmin (h / 2.0f - 2.0f, eyeArea.getHeight() * haloScale / 2.0f);

    if (hx < 8.0f || hy < 8.0f)
        return;

    const auto centre = eyeArea.getCentre();
    haloArea = { centre.x - hx, centre.y - hy, 2.0f * hx, 2.0f * hy };
}

bool EyeOfHorus::DeviceImage::prepare (const juce::Image& sourceImage, juce::Rectangle<float> drawnArea,
                                       float deviceScale, bool asMask)
{
    if (! sourceImage.isValid() || drawnArea.isEmpty() || ! (deviceScale > 0.0f))
        return false;

    if (image.isValid() && source == sourceImage && area == drawnArea && scale == deviceScale)
        return true;

    // An area of (10.3, 4, 20, 10) at scale 2 becomes device (20.6, 8, 40, 20) and cell (20, 8,
    // 41, 20), with the image drawn 0.6 pixels inside it.
    const auto deviceArea = drawnArea * deviceScale;
    cell = deviceArea.getSmallestIntegerContainer();
    image = juce::Image (juce::Image::ARGB, cell.getWidth(), cell.getHeight(), true);
    {
        juce::Graphics g (image);
        const auto target = deviceArea - cell.getPosition().toFloat();

        if (asMask)
        {
            // As a mask, the fill keeps only the source alpha's coverage, for later use as a clip.
            g.reduceClipRegion (sourceImage, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                                 .getTransformToFit (sourceImage.getBounds().toFloat(), target));
            g.fillAll (juce::Colours::white);
        }
        else
        {
            g.drawImage (sourceImage, target, juce::RectanglePlacement::stretchToFit, false);
        }
    }
    source = sourceImage;
    area = drawnArea;
    scale = deviceScale;
    return true;
}

juce::AffineTransform EyeOfHorus::DeviceImage::toComponent() const
{
    // Maps cell pixels back to component coordinates by shifting by the cell's device position and
    // then dividing by the scale.
    return juce::AffineTransform::translation (cell.getPosition().toFloat()).scaled (1.0f / scale);
}

void EyeOfHorus::DeviceImage::draw (juce::Graphics& g, float opacity) const
{
    // Opacity at or below 0.004, or NaN, draws nothing.
    if (! (opacity > 0.004f))
        return;

    g.setOpacity (juce::jmin (opacity, 1.0f));
    g.drawImageTransformed (image, toComponent());
    g.setOpacity (1.0f);
}

void EyeOfHorus::paint (juce::Graphics& g)
{
    if (assets == nullptr || eyeArea.isEmpty() || ! assets->eye.isValid())
        return;

    // The physical scale lets each cached image match device pixels one to one.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (haloImage.prepare (assets->eyeHalo, haloArea, scale))
        haloImage.draw (g, 0.26f + 0.74f * pupilLevel);

    if (! eyeImage.prepare (assets->eye, eyeArea, scale))
        return;

    eyeImage.draw (g, 1.0f);

    // With pupil and sag both at 0.5, t is 0.25, the white share is 0.02 / 0.25 = 0.08 and alpha
    // is 64.
    const float t = 0.46f * pupilLevel + 0.04f * sagLevel;
    const float strength = juce::jmin (1.0f, t);

    if (t >= 0.0f && strength > 0.004f)
    {
        const auto alpha = (juce::uint8) juce::roundToInt (strength * 255.0f);
        const auto tint = juce::Colour (warmTint)
                              .interpolatedWith (juce::Colours::white, (0.04f * sagLevel) / strength)
                              .withAlpha (alpha);

        // Fill through the eye's own alpha, so the tint lies only on the drawn lines. The mask
        // already holds the eye area's coverage of its edge pixels, so it is filled whole.
        g.saveState();

        if (eyeMask.prepare (assets->eye, eyeArea, scale, true))
        {
            g.reduceClipRegion (eyeMask.image, eyeMask.toComponent());

            if (! g.isClipEmpty())
                g.fillAll (tint);
        }

        g.restoreState();
    }

    // The glow opacity runs from 0.153 at a faint pupil to 0.85 at a full one.
    if (pupilLevel > 0.01f && glowImage.prepare (assets->eyePupilGlow, eyeArea, scale))
        glowImage.draw (g, juce::jlimit (0.0f, 1.0f, (0.82f * pupilLevel + 0.18f) * 0.85f));
}
} // namespace zeqgrit::pedal
