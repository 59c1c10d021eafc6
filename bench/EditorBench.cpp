// What the pedal face costs: a repaint of the whole panel with all its controls after the sheen
// moved (done on every 16 ms tick while the pointer moves over the pedal) against one blit of a
// full-face image (the cheapest a whole-face repaint could be), each at the design scale and on a
// display of scale 2; a repaint of the face alone; a render of the background layer (done once
// per layout or scale change); a repaint of the level and sag eye after its level moved (done
// on the 16 ms tick while audio plays, on the host's UI thread); and a quiet tick of the editor's
// 16 ms timer.

#include "editor/EyeOfHorus.h"
#include "editor/PedalAssets.h"
#include "editor/PedalPanel.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

using zeqgrit::pedal::PedalPanel;

namespace
{
struct Face
{
    ZeqGritAudioProcessor processor;
    PedalPanel panel { processor };

    Face() { panel.setBounds (0, 0, PedalPanel::designWidth, PedalPanel::designHeight); }
};

// The face shown at scale (1: the design size; 2: a display of scale 2), as a window would hold it.
struct ShownFace : Face
{
    const float scale;
    juce::Image image;
    juce::Graphics g;

    explicit ShownFace (float s)
        : scale (s),
          image (juce::Image::ARGB, juce::roundToInt (PedalPanel::designWidth * s), juce::roundToInt (PedalPanel::designHeight * s), true),
          g (image)
    {
        panel.setDisplay (&zeqgrit::pedal::getPedalAssets (s), s);
        g.addTransform (juce::AffineTransform::scale (s));
        panel.paintEntireComponent (g, true);   // first paint: whatever is built lazily
    }
};

void BM_EditorPaint (benchmark::State& state)
{
    ShownFace face ((float) state.range (0));
    bool flip = false;

    for (auto _ : state)
    {
        // The sheen eases by fractions of a pixel.
        flip = ! flip;
        face.panel.parallaxOffset = flip ? juce::Point<float> (2.3f, -1.7f) : juce::Point<float> (-2.6f, 1.45f);
        face.panel.paintEntireComponent (face.g, true);
    }

    state.SetLabel ("whole panel, every control");
}

void BM_FaceBlit (benchmark::State& state)
{
    const int scale = (int) state.range (0);
    const auto& face = zeqgrit::pedal::getPedalAssets ((float) scale).enclosure;
    juce::Image image (juce::Image::ARGB, PedalPanel::designWidth * scale, PedalPanel::designHeight * scale, true);
    juce::Graphics g (image);

    if (face.getWidth() != image.getWidth() || face.getHeight() != image.getHeight())
    {
        state.SkipWithError ("the enclosure is not the size of the face");
        return;
    }

    for (auto _ : state)
        g.drawImageAt (face, 0, 0);

    state.SetLabel ("one full-face ARGB image");
}

void BM_FaceRepaint (benchmark::State& state)
{
    Face face;
    juce::Image image (juce::Image::ARGB, PedalPanel::designWidth, PedalPanel::designHeight, true);
    juce::Graphics g (image);

    for (auto _ : state)
        face.panel.paint (g);
}

void BM_BackgroundLayerRender (benchmark::State& state)
{
    Face face;
    face.panel.renderScale = (float) state.range (0) / 100.0f;

    for (auto _ : state)
    {
        face.panel.renderBackgroundLayer();
        benchmark::DoNotOptimize (face.panel.backgroundLayer);
    }
}

void BM_EyeRepaint (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    zeqgrit::AnalysisSnapshot snapshot;
    zeqgrit::pedal::EyeOfHorus eye (snapshot);
    eye.assets = &zeqgrit::pedal::getPedalAssets (scale);
    eye.setBounds (0, 0, 292, 218);   // its size on the face at the design scale

    juce::Image image (juce::Image::ARGB, juce::roundToInt (292.0f * scale), juce::roundToInt (218.0f * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    eye.paint (g);   // first paint: whatever is built lazily

    bool flip = false;

    for (auto _ : state)
    {
        flip = ! flip;
        eye.pupilLevel = flip ? 0.62f : 0.58f;
        image.clear (image.getBounds());
        eye.paint (g);
    }

    state.SetLabel ("eye component, level moved");
}

void BM_QuietTick (benchmark::State& state)
{
    Face face;

    for (int i = 0; i < 100; ++i)
        face.panel.tick();

    for (auto _ : state)
        face.panel.tick();
}
} // namespace

BENCHMARK (BM_EditorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceBlit)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FaceRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BackgroundLayerRender)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EyeRepaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_QuietTick)->Unit (benchmark::kMicrosecond);
