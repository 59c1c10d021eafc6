#include "ComponentTestSupport.h"

#include "editor/PedalAssets.h"
#include "editor/PedalPanel.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using zeqgrit::pedal::getPedalAssets;
using zeqgrit::pedal::pedalAssetsFor;

namespace
{
// The editor on a display whose scale the test chooses: headless there is no display at all.
struct PixelDensity : ::testing::Test
{
    zeqgrit::test::TempHome home;
    ZeqGritAudioProcessor processor;
    std::unique_ptr<ZeqGritAudioProcessorEditor> editor;
    float displayScale = 1.0f;

    PixelDensity()
    {
        editor = std::make_unique<ZeqGritAudioProcessorEditor> (processor);
        editor->displayScaleSource = [this] { return displayScale; };
        editor->updatePanelDensity();
    }

    ~PixelDensity() override { editor.reset(); }

    void moveToDisplay (float scale)
    {
        displayScale = scale;
        editor->updatePanelDensity();
    }

    zeqgrit::pedal::PedalPanel& panel() { return *editor->pedalPanel; }
    const juce::Image& layer() { return editor->pedalPanel->backgroundLayer; }
};
} // namespace

TEST_F (PixelDensity, LayerIsRenderedAtTheDevicePixelsTheFaceIsShownAt)
{
    struct Case
    {
        float display, host;
        int windowWidth, windowHeight;
        int layerWidth, layerHeight;
        bool use2x;   // the image set follows the display alone
    };

    const Case cases[] = {
        { 1.0f, 1.0f, 1288, 796, 1288, 796, false },
        { 2.0f, 1.0f, 1288, 796, 2576, 1592, true },
        { 1.0f, 1.5f, 1288, 796, 1932, 1194, false },    // the host scales the editor up
        { 2.0f, 1.25f, 1288, 796, 3220, 1990, true },
        { 1.5f, 1.0f, 966, 597, 1449, 896, true },        // a window at 0.75 on a display of 1.5
        { 1.25f, 1.0f, 1288, 796, 1610, 995, false },
    };

    for (const auto& c : cases)
    {
        displayScale = c.display;
        editor->setScaleFactor (c.host);
        editor->setSize (c.windowWidth, c.windowHeight);
        editor->updatePanelDensity();

        const auto where = juce::String (c.display) + " x " + juce::String (c.host) + " at " + juce::String (c.windowWidth);
        EXPECT_NEAR (panel().renderScale, (float) c.layerWidth / 1288.0f, 1e-3f) << where;
        EXPECT_EQ (layer().getWidth(), c.layerWidth) << where;
        EXPECT_EQ (layer().getHeight(), c.layerHeight) << where;

        const auto& set = getPedalAssets (c.display);
        EXPECT_EQ (set.use2x, c.use2x) << where;
        EXPECT_EQ (panel().assets, &set) << where;
        EXPECT_EQ (panel().mark.assets, &set) << where;
        EXPECT_EQ (panel().eye.assets, &set) << where;
        EXPECT_EQ (&pedalAssetsFor (panel().bypassSwitch), &set) << where;
        EXPECT_EQ (&pedalAssetsFor (panel().bandRocker), &set) << where;
    }
}

TEST_F (PixelDensity, ScaleChangesReRenderTheLayerAndNothingElseDoes)
{
    // Held, so that a new render cannot reuse the old one's memory.
    const juce::Image first = layer();
    ASSERT_EQ (layer().getWidth(), 1288);

    // The window reports the same scale again: nothing to do.
    moveToDisplay (1.0f);
    EXPECT_EQ (layer().getPixelData(), first.getPixelData());

    // Moved to a display of scale 2.
    moveToDisplay (2.0f);
    const juce::Image second = layer();
    EXPECT_NE (second.getPixelData(), first.getPixelData());
    EXPECT_EQ (layer().getWidth(), 2576);
    EXPECT_TRUE (panel().assets->use2x);

    // The host's scale factor alone re-renders it, without a new window size.
    editor->setScaleFactor (1.5f);
    EXPECT_EQ (editor->getWidth(), 1288);
    EXPECT_EQ (layer().getWidth(), 3864);
    EXPECT_NE (layer().getPixelData(), second.getPixelData());

    // Back on an ordinary display at the host's 1: the 1x set and a 1x layer again.
    editor->setScaleFactor (1.0f);
    moveToDisplay (1.0f);
    EXPECT_EQ (layer().getWidth(), 1288);
    EXPECT_FALSE (panel().assets->use2x);
}

TEST_F (PixelDensity, OnADisplayOfScaleTwoTheFaceIsAsSharpAsItsLayer)
{
    // The outer engraving runs at x = 12 design pixels, 1.5 wide. Stretched up from a 1x layer
    // it smears over the neighbouring device pixels; rendered at 2x it does not.
    const auto column = [] (const juce::Image& image, int x) { return zeqgrit::test::litAmount (image, { x, 400, 1, 200 }); };

    moveToDisplay (1.0f);
    const auto blurred = zeqgrit::test::render (*editor, 2.0f);
    moveToDisplay (2.0f);
    const auto crisp = zeqgrit::test::render (*editor, 2.0f);

    ASSERT_EQ (crisp.getWidth(), 2576);
    ASSERT_EQ (crisp.getHeight(), 1592);

    // The engraved line at 2x covers x = 22.5 to 25.5: its edge columns step hard from the plate.
    const double edgeStep = std::abs (column (crisp, 26) - column (crisp, 24));
    const double blurredStep = std::abs (column (blurred, 26) - column (blurred, 24));
    EXPECT_GT (edgeStep, 1.3 * blurredStep);
}
