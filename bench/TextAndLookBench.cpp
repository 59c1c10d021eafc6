// What the editor pays for text and knobs: laying a caption out (done only when it changes)
// against painting its stored outline (done on every repaint, with and without the hairline),
// and one knob's drawing at the three row sizes and at 2x.

#include "editor/PedalAssets.h"
#include "editor/PedalFonts.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/ScriptText.h"
#include "editor/TextPath.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace zeqgrit::pedal;

namespace
{
const juce::Rectangle<float> captionArea (0.0f, 0.0f, 90.0f, 14.0f);

juce::String symbol() { return juce::String::fromUTF8 ("φ ↔ φ^{-1}"); }

void BM_CaptionLayout (benchmark::State& state)
{
    const auto font = getPedalFont (11.5f, false);
    ScriptText script;
    juce::Path path;

    for (auto _ : state)
    {
        script.setText (symbol(), font);
        script.render (path, captionArea, juce::Justification::centred);
        benchmark::DoNotOptimize (path);
    }
}

void BM_CaptionFill (benchmark::State& state)
{
    ScriptText script;
    script.setText (symbol(), getPedalFont (11.5f, false));
    juce::Path path;
    script.render (path, captionArea, juce::Justification::centred);

    juce::Image image (juce::Image::ARGB, 90, 14, true);
    juce::Graphics g (image);

    const float stroke = (float) state.range (0) / 10.0f;

    for (auto _ : state)
        fillAndOutline (path, g, juce::Colour (0xffc9a63c), stroke);
}

void BM_SpacedCaptionLayout (benchmark::State& state)
{
    const auto font = getPedalFont (9.6f, false);
    TextPath out;

    for (auto _ : state)
    {
        makeSpacedTextPath (out, "SAG RELEASE", font, captionArea, 1.38f, juce::Justification::centred);
        benchmark::DoNotOptimize (out.path);
    }
}

void BM_KnobDraw (benchmark::State& state)
{
    const int d = (int) state.range (0);
    PedalLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setBounds (0, 0, d, d);
    slider.setValue (0.62, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, d, d, true);
    benchmark::DoNotOptimize (getMainDisplayAssets()); // the image set is built on first use

    for (auto _ : state)
    {
        juce::Graphics g (image);
        slider.paintEntireComponent (g, false);
    }

    slider.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (BM_CaptionLayout);
BENCHMARK (BM_CaptionFill)->Arg (0)->Arg (3); // stroke width in tenths of a pixel
BENCHMARK (BM_SpacedCaptionLayout);
BENCHMARK (BM_KnobDraw)->Arg (43)->Arg (47)->Arg (65)->Arg (130);
