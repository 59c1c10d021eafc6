// What the pedal face costs: a repaint of the face itself (enclosure, cached layer, sheen, lit
// frames and labels; done on every tick while the sheen moves) against a render of the background
// layer (done once per layout or scale change) at the design scale and at 2x, and a quiet tick of
// the editor's 16 ms timer. With the software renderer most of a repaint is the sheen: its small
// image is stretched over the whole face.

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

void BM_QuietTick (benchmark::State& state)
{
    Face face;

    for (int i = 0; i < 100; ++i)
        face.panel.tick();

    for (auto _ : state)
        face.panel.tick();
}
} // namespace

BENCHMARK (BM_FaceRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BackgroundLayerRender)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_QuietTick)->Unit (benchmark::kMicrosecond);
