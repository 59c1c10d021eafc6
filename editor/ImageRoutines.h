#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zeqgrit::pedal
{
/** Median luminance (0 to 255) of the pixels with alpha >= 200 on every fourth row and column;
    0 for a null image or one with no such pixel. */
int medianImageLuminance (const juce::Image& image);

/** Scales the colour channels so that the image's median luminance becomes target. Returns
    the gain applied: 1 (image untouched) when it would be within 1 %, 0 (untouched) for a null
    image or one with no counted pixel. */
float matchImageLuminance (juce::Image& image, int target);

/** The pedal's warm grade, in place: warm pixels gain red and green and lose blue in proportion
    to how much warmer than blue they already are, then every visible pixel's saturation is
    limited to 0.68. Fully transparent pixels are left alone. */
void warmGradeImage (juce::Image& image);

/** One channel of the warm grade: clamp(((k - 1) * warmth + 1) * value, 0, 255). */
float gradeChannel (float warmth, float value, float k);

/** The smallest rectangle holding every pixel with alpha above 10; the whole image when there
    is none; empty for a null image. */
juce::Rectangle<int> opaqueBounds (const juce::Image& image);

/** The image's rectangle fitted into area with its aspect ratio kept and centred; empty for a
    null image or an empty area. */
juce::Rectangle<float> fittedImageBounds (const juce::Image& image, juce::Rectangle<float> area);

/** Draws the image stretched over area at the given opacity (limited to 1), then sets the
    context's opacity back to 1. Nothing for a null image, an empty area or an opacity of
    0.004 or less. */
void drawImageInRect (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                      float opacity);

/** drawImageInRect into fittedImageBounds (image, area). */
void drawImageFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                      float opacity);

/** Draws the image fitted into area and turned clockwise by angleRadians about the area's
    centre (knob images are drawn pointing to twelve o'clock). */
void drawImageRotated (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                       float angleRadians, float opacity);
} // namespace zeqgrit::pedal
