/*
 * Image helpers for the pedal's photographic assets. One estimates the median luminance from a
 * sparse sample, and one scales every pixel so that median meets a target. Another applies a warm
 * grade whose strength follows each pixel's red-over-blue excess and then caps saturation. One
 * finds the box that holds the visibly opaque pixels. The drawing helpers fit, stretch or rotate
 * an image into an area at a given opacity. They skip invalid images, empty areas and near-zero
 * opacity, and reset the context's opacity to 1 afterwards.
 */
#include "editor/ImageRoutines.h"

#include <array>
#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
    // Alpha below which a sampled pixel does not count towards the median luminance.
    constexpr int luminanceAlphaThreshold = 200;
    // Every fourth row and column is enough for a median of a photographic image.
    constexpr int luminanceStride = 4;
    // A luminance gain closer to 1 than this leaves the image as it is.
    constexpr float luminanceGainTolerance = 0.01f;

    // Warmth reaches 1 when red exceeds blue by this many levels.
    constexpr float warmthRange = 64.0f;
    constexpr float redGain = 1.1f, greenGain = 1.08f, blueGain = 0.64f;
    constexpr float saturationLimit = 0.68f;

    // Pixels at or below this alpha are haze, not part of an image's visible shape.
    constexpr int opaqueAlphaThreshold = 10;
    // Opacities at or below this draw nothing visible at 8 bits.
    constexpr float invisibleOpacity = 0.004f;

    // Rounds to the nearest integer with ties to even (the default floating-point rounding mode).
    juce::uint8 toChannel (double value)
    {
        // Rounds, then clamps to 0–255, so products above full scale saturate instead of wrapping.
        return (juce::uint8) juce::jlimit (0.0, 255.0, std::nearbyint (value));
    }

    juce::uint8 toChannel (float value)
    {
        return (juce::uint8) juce::jlimit (0.0f, 255.0f, std::nearbyint (value));
    }
} // namespace

int medianImageLuminance (const juce::Image& image)
{
    // An invalid image reports 0, the same as an image with no sampled opaque pixel.
    if (! image.isValid())
        return 0;

    std::array<int, 256> histogram {};
    int counted = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    // Sampling every fourth row and column gives a 100 × 100 image 25 × 25 = 625 samples.
    for (int y = 0; y < data.height; y += luminanceStride)
    {
        for (int x = 0; x < data.width; x += luminanceStride)
        {
            const auto c = data.getPixelColour (x, y);

            if (c.getAlpha() < luminanceAlphaThreshold)
                continue;

            // Luminance weights green most and blue least, on the 0–255 scale.
            const double luminance = 0.7152 * c.getGreen() + 0.2126 * c.getRed() + 0.0722 * c.getBlue();
            ++histogram[toChannel (luminance)];
            ++counted;
        }
    }

    // No pixel passed the alpha test, so there is no median.
    if (counted == 0)
        return 0;

    int cumulative = 0;

    for (int i = 0; i < 256; ++i)
    {
        cumulative += histogram[(size_t) i];

        // Returns the first bin where the running count reaches half the total, the lower median
        // for an even count. Example: 2 samples at 40 and 2 at 200 give 40.
        if (2 * cumulative >= counted)
            return i;
    }

    return 255;
}

float matchImageLuminance (juce::Image& image, int target)
{
    if (! image.isValid())
        return 0.0f;

    const int median = medianImageLuminance (image);

    // A zero median, including invalid or see-through images, returns 0 and leaves the image
    // untouched. Otherwise the result is 1 when nothing changed, or the applied gain.
    if (median < 1)
        return 0.0f;

    // Example: target 128 with median 100 gives gain 1.28, so a channel of 200 becomes 256 and
    // clamps to 255.
    const float gain = (float) target / (float) median;

    // Example: median 127 with target 128 gives a gain of about 1.008, inside tolerance, so the
    // image is left as it is.
    if (std::abs (gain - 1.0f) < luminanceGainTolerance)
        return 1.0f;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            // Every pixel is scaled, transparent ones included. Alpha is kept as it is.
            data.setPixelColour (x, y, juce::Colour (toChannel ((float) c.getRed() * gain),
                                                     toChannel ((float) c.getGreen() * gain),
                                                     toChannel ((float) c.getBlue() * gain),
                                                     c.getAlpha()));
        }
    }

    return gain;
}

float gradeChannel (float warmth, float value, float k)
{
    // The channel's factor runs from 1 at warmth 0 to k at warmth 1. Example: with full warmth, r
    // = 200, g = 150, b = 100 become 220, 162, 64.
    return juce::jlimit (0.0f, 255.0f, ((k - 1.0f) * warmth + 1.0f) * value);
}

void warmGradeImage (juce::Image& image)
{
    if (! image.isValid())
        return;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour (x, y);

            // Fully transparent pixels are left untouched.
            if (c.getAlpha() == 0)
                continue;

            const float r = c.getRed(), g = c.getGreen(), b = c.getBlue();
            // Warmth is 0 when blue is at least red, and rises linearly to 1 as red pulls 64
            // levels ahead.
            const float warmth = juce::jlimit (0.0f, 1.0f, (r - b) / warmthRange);
            std::array<float, 3> rgb { gradeChannel (warmth, r, redGain),
                                       gradeChannel (warmth, g, greenGain),
                                       gradeChannel (warmth, b, blueGain) };

            const float mx = juce::jmax (rgb[0], rgb[1], rgb[2]);
            const float mn = juce::jmin (rgb[0], rgb[1], rgb[2]);

            // The brightest channel stays put; the others move towards it until the saturation
            // is down to the limit.
            if (mx > 1.0f && (mx - mn) / mx > saturationLimit)
            {
                // Continuing the example: saturation 156 / 220 = 0.71 is over the limit, so f =
                // 0.68 × 220 / 156 = 0.959. Blue moves to 70.4 and green to 164.4, leaving
                // saturation at exactly 0.68.
                const float f = saturationLimit * mx / juce::jmax (mx - mn, 1.0f);

                for (auto& channel : rgb)
                    channel = mx - (mx - channel) * f;
            }

            data.setPixelColour (x, y, juce::Colour (toChannel (rgb[0]), toChannel (rgb[1]),
                                                     toChannel (rgb[2]), c.getAlpha()));
        }
    }
}

juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The minimums start at the size and the maximums at -1, so the first visible pixel replaces
    // all four.
    int minX = data.width, minY = data.height, maxX = -1, maxY = -1;

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            if (data.getPixelColour (x, y).getAlpha() > opaqueAlphaThreshold)
            {
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
                minY = juce::jmin (minY, y);
                maxY = juce::jmax (maxY, y);
            }
        }
    }

    // If no pixel clears the haze threshold, the whole image is returned, not an empty box.
    if (maxX < 0)
        return image.getBounds();

    // The extents are inclusive, hence the +1. Pixels at x = 3 through 7 give a width of 5.
    return { minX, minY, maxX - minX + 1, maxY - minY + 1 };
}

juce::Rectangle<float> fittedImageBounds (const juce::Image& image, juce::Rectangle<float> area)
{
    if (! image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return {};

    // The smaller ratio keeps the aspect ratio. Example: a 200 × 100 image in a 50 × 50 area
    // scales by 0.25 to 50 × 25, centred.
    const float s = juce::jmin (area.getHeight() / (float) image.getHeight(),
                                area.getWidth() / (float) image.getWidth());
    return juce::Rectangle<float> ((float) image.getWidth() * s, (float) image.getHeight() * s)
        .withCentre (area.getCentre());
}

void drawImageInRect (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                      float opacity)
{
    if (! image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f
        || ! (opacity > invisibleOpacity))
        return;

    g.setOpacity (juce::jmin (opacity, 1.0f));
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit, false);
    // Graphics keeps the opacity it was given, so it is reset before later drawing in the same
    // context.
    g.setOpacity (1.0f);
}

void drawImageFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                      float opacity)
{
    if (! image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // The fitted box already has the image's aspect ratio, so stretching into it scales evenly.
    drawImageInRect (g, image, fittedImageBounds (image, area), opacity);
}

void drawImageRotated (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                       float angleRadians, float opacity)
{
    if (! image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f
        || ! (opacity > invisibleOpacity))
        return;

    const float w = (float) image.getWidth(), h = (float) image.getHeight();
    const float s = juce::jmin (area.getHeight() / h, area.getWidth() / w);
    // The image is scaled to fit, then centred on the origin, rotated about its centre, and moved
    // to the area's centre. Once rotated, its corners can extend past the area.
    const auto transform = juce::AffineTransform::scale (s)
                               .translated (-w * s / 2.0f, -h * s / 2.0f)
                               .rotated (angleRadians)
                               .translated (area.getCentreX(), area.getCentreY());

    // Unlike drawImageInRect, opacity is clamped at both ends here.
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    g.drawImageTransformed (image, transform, false);
    g.setOpacity (1.0f);
}
} // namespace zeqgrit::pedal
