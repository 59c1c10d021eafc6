/*
 * Tests the plugin's editor window: that the processor builds it, that opening it switches a
 * raised uiMode parameter off in one host gesture, how its opening scale follows the display area,
 * the constrainer's limits and fixed aspect, how the pedal panel is scaled and centred with
 * ink-coloured margins, when the background layer is re-rendered, that the resize corner stays
 * invisible, and what the timer does on each tick and on every sixtieth. Each fixture test owns a
 * TempHome, a processor and an editor that exists only after open() and is destroyed before the
 * processor.
 */
#include "ComponentTestSupport.h"

#include "editor/Palette.h"
#include "editor/PedalPanel.h"
#include "editor/PluginEditor.h"
#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

using zeqgrit::pedal::PedalPanel;

namespace
{
// Counts the change gestures and value changes the host would hear about.
struct HostEar : juce::AudioProcessorListener
{
    // Records each value change with its parameter index, so a test can check both which parameter
    // moved and to what normalized value.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // begun and ended keep indices in call order, so one complete gesture shows as a single entry
    // in each.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.push_back (index); }

    std::vector<std::pair<int, float>> changes;
    std::vector<int> begun, ended;
};

struct EditorWindow : ::testing::Test
{
    // Declared first, so it is constructed before the processor and destroyed after it.
    zeqgrit::test::TempHome home;
    ZeqGritAudioProcessor processor;
    std::unique_ptr<ZeqGritAudioProcessorEditor> editor;

    // Assigning a new editor builds it before the old one is destroyed, so loops that reopen reset
    // the editor first to keep two editors from coexisting.
    void open()
    {
        editor = std::make_unique<ZeqGritAudioProcessorEditor> (processor);
    }

    // Resetting here, before any member is destroyed, keeps the editor from outliving the
    // processor it was built from.
    ~EditorWindow() override
    {
        editor.reset();
    }

    // The lookup result is dereferenced unchecked, so only IDs the processor declares may be
    // passed.
    int indexOf (const char* id)
    {
        return processor.parameters.getParameter (id)->getParameterIndex();
    }
};

juce::File captureFile (const char* name)
{
    return juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models").getChildFile (name);
}
} // namespace

TEST_F (EditorWindow, ProcessorMakesThePedalEditor)
{
    // The unique_ptr owns the editor; editorBeingDeleted at the end tells the processor before the
    // pointer destroys it.
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditorIfNeeded());
    auto* pedal = dynamic_cast<ZeqGritAudioProcessorEditor*> (made.get());
    ASSERT_NE (pedal, nullptr);
    ASSERT_NE (pedal->pedalPanel, nullptr);
    EXPECT_EQ (pedal->getNumChildComponents(), 2);   // the panel and the resizable corner
    EXPECT_EQ (pedal->pedalPanel->getParentComponent(), pedal);
    processor.editorBeingDeleted (made.get());
}

TEST_F (EditorWindow, OpeningSwitchesUiModeOffInOneGesture)
{
    auto* uiMode = processor.parameters.getParameter (zeqgrit::ParamIDs::uiMode);
    // A value above half is what opening the editor has to switch off.
    uiMode->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (processor.isUiMode());

    HostEar ear;
    // The listener is attached only around open(), so ear hears exactly what constructing the
    // editor sends to the host.
    processor.addListener (&ear);
    open();
    processor.removeListener (&ear);

    EXPECT_FALSE (processor.isUiMode());
    EXPECT_EQ (ear.begun, std::vector<int> { indexOf (zeqgrit::ParamIDs::uiMode) });
    EXPECT_EQ (ear.ended, std::vector<int> { indexOf (zeqgrit::ParamIDs::uiMode) });
    ASSERT_EQ (ear.changes.size(), 1u);
    EXPECT_EQ (ear.changes[0].second, 0.0f);
}

TEST_F (EditorWindow, UiModeAtOrBelowHalfIsLeftAlone)
{
    for (const float raw : { 0.0f, 0.5f })
    {
        // Storing into the raw atomic sends nothing to the host, so ear starts empty; 0.5 is the
        // boundary that must still be left alone.
        processor.parameters.getRawParameterValue (zeqgrit::ParamIDs::uiMode)->store (raw);
        HostEar ear;
        processor.addListener (&ear);
        open();
        processor.removeListener (&ear);

        EXPECT_TRUE (ear.begun.empty()) << raw;
        EXPECT_TRUE (ear.changes.empty()) << raw;
        EXPECT_EQ (processor.parameters.getRawParameterValue (zeqgrit::ParamIDs::uiMode)->load(), raw);
        editor.reset();
    }
}

TEST_F (EditorWindow, OpensAtTheDesignSizeWhenNoDisplayIsKnown)
{
    open();
    EXPECT_EQ (juce::Desktop::getInstance().getDisplays().displays.size(), 0) << "this test expects no display";
    EXPECT_EQ (editor->getWidth(), 1288);
    EXPECT_EQ (editor->getHeight(), 796);
    EXPECT_EQ (editor->pedalPanel->getBounds(), juce::Rectangle<int> (0, 0, 1288, 796));
    EXPECT_TRUE (editor->pedalPanel->getTransform().isIdentity());
}

TEST (EditorOpeningSize, LargestScaleUpToOneThatFitsTheDisplayAboveItsMinimum)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        float scale;
    };

    const Case cases[] = {
        { { 0, 0, 2560, 1400 }, 1.0f },
        { { 0, 0, 1288, 852 }, 1.0f },                         // exactly room for 796 and 56
        { { 0, 0, 1920, 800 }, (800.0f - 56.0f) / 796.0f },    // the height decides
        { { 0, 0, 1100, 1200 }, 1100.0f / 1288.0f },           // the width decides
        { { 0, 0, 800, 500 }, 0.699f },
        { { 0, 0, 0, 0 }, 0.699f },
    };

    for (const auto& c : cases)
    {
        const float s = ZeqGritAudioProcessorEditor::openingScaleFor (c.userArea);
        EXPECT_FLOAT_EQ (s, c.scale) << c.userArea.toString();
        EXPECT_GE (s, ZeqGritAudioProcessorEditor::getMinimumScale());
    }

    // The smallest window: (900.3 x 556.4) to the nearest pixel.
    EXPECT_EQ (std::lround (1288.0f * 0.699f), 900);
    EXPECT_EQ (std::lround (796.0f * 0.699f), 556);
}

TEST_F (EditorWindow, ConstrainerKeepsTheLimitsAndTheGoldenAspect)
{
    open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // These minimums are the smallest window at scale 0.699, rounded as computed in the previous
    // test.
    EXPECT_EQ (constrainer->getMinimumWidth(), 900);
    EXPECT_EQ (constrainer->getMinimumHeight(), 556);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2060);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1273);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.618034);
    EXPECT_TRUE (editor->isResizable());

    // Asks for too small, too large, too wide and too square; whole pixels keep the ratio only
    // near the golden one, hence the 0.004 tolerance.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 400, 300), juce::Rectangle<int> (0, 0, 5000, 3000),
                               juce::Rectangle<int> (0, 0, 1500, 700), juce::Rectangle<int> (0, 0, 1000, 1000) })
    {
        editor->setBoundsConstrained (asked);
        const auto w = editor->getWidth();
        const auto h = editor->getHeight();
        EXPECT_GE (w, 900) << asked.toString();
        EXPECT_LE (w, 2060) << asked.toString();
        EXPECT_GE (h, 556) << asked.toString();
        EXPECT_LE (h, 1273) << asked.toString();
        EXPECT_NEAR ((double) w / h, 1.618034, 0.004) << asked.toString();
    }
}

TEST_F (EditorWindow, PanelIsScaledAndCentredWithInkInTheMargins)
{
    open();

    struct Case
    {
        int width, height;
        float scale, dx, dy;
    };

    // The scale is the smaller of width/1288 and height/796, and the leftover is split evenly: at
    // 1400x796 the scale is 1 and (1400 - 1288)/2 gives a 56-pixel margin on each side.
    const Case cases[] = {
        { 1400, 796, 1.0f, 56.0f, 0.0f },                      // wider than the design: side margins
        { 1288, 900, 1.0f, 0.0f, 52.0f },                      // taller: top and bottom
        { 644, 398, 0.5f, 0.0f, 0.0f },
        { 2060, 1273, 1273.0f / 796.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto t = editor->pedalPanel->getTransform();
        EXPECT_NEAR (t.mat00, c.scale, 1e-6f) << c.width << "x" << c.height;
        EXPECT_NEAR (t.mat11, c.scale, 1e-6f);
        EXPECT_NEAR (t.mat02, c.dx, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR (t.mat12, c.dy, 1e-4f);
        // Only the transform changes; the panel's own bounds keep the design size in every case.
        EXPECT_EQ (editor->pedalPanel->getBounds(), juce::Rectangle<int> (0, 0, 1288, 796));
    }

    // At the fixed ratio itself the margin is under a pixel.
    editor->setSize (1618, 1000);
    EXPECT_LT (std::abs (editor->pedalPanel->getTransform().mat02), 1.0f);
    EXPECT_LT (std::abs (editor->pedalPanel->getTransform().mat12), 1.0f);

    // The margins show ink.
    editor->setSize (1400, 796);
    const auto image = zeqgrit::test::render (*editor);
    const auto ink = juce::Colour (zeqgrit::pedal::Palette::ink);
    EXPECT_EQ (zeqgrit::test::countPixelsNear (image, { 0, 0, 56, 796 }, ink, 0), 56 * 796);
    // The right margin stops 18 rows short of the bottom, where the 18-pixel resizable corner sits
    // over it.
    EXPECT_EQ (zeqgrit::test::countPixelsNear (image, { 1344, 0, 56, 796 - 18 }, ink, 0), 56 * (796 - 18));
    // The panel itself may use ink, but it must cover under a quarter of its area.
    EXPECT_LT (zeqgrit::test::countPixelsNear (image, { 56, 0, 1288, 796 }, ink, 0), 1288 * 796 / 4);
}

TEST_F (EditorWindow, AnEmptyWindowLaysOutAtTheSmallestScales)
{
    open();
    // A zero-sized window still gives fixed floor values: transform scale 0.1 and render scale
    // 0.5.
    editor->setSize (0, 0);
    EXPECT_FLOAT_EQ (editor->pedalPanel->getTransform().mat00, 0.1f);
    EXPECT_FLOAT_EQ (editor->pedalPanel->renderScale, 0.5f);
    EXPECT_EQ (editor->pedalPanel->getBounds(), juce::Rectangle<int> (0, 0, 1288, 796));
}

TEST_F (EditorWindow, BackgroundIsReRenderedOnlyWhenTheScaleMovesAHundredth)
{
    open();
    auto& panel = *editor->pedalPanel;
    const auto first = panel.backgroundLayer.getPixelData();

    editor->setSize (1294, 800);   // scale 1.005
    EXPECT_EQ (panel.backgroundLayer.getPixelData(), first);

    // 1301/1288 and 804/796 are both just over 1.01, so the scale has moved more than a hundredth
    // from 1.0 and the layer is redrawn at 1288 times the new render scale.
    editor->setSize (1301, 804);   // scale 1.0101
    const auto second = panel.backgroundLayer.getPixelData();
    EXPECT_NE (second, first);
    EXPECT_EQ (panel.backgroundLayer.getWidth(), std::lround (1288.0f * panel.renderScale));

    // Width now decides, 1300/1288 is about 1.0093, less than a hundredth from the last render, so
    // the layer is kept.
    editor->setSize (1300, 804);   // the same scale again
    EXPECT_EQ (panel.backgroundLayer.getPixelData(), second);
}

TEST_F (EditorWindow, ResizableCornerStaysInvisibleWhenTheFrameworkMakesANewOne)
{
    open();
    ASSERT_NE (editor->resizableCorner, nullptr);
    EXPECT_EQ (&editor->resizableCorner->getLookAndFeel(), &editor->invisibleResizer);

    // New limits make a new corner.
    auto* before = editor->resizableCorner.get();
    // New limits make the framework replace the corner, and the editor has to put invisibleResizer
    // on the replacement again.
    editor->setResizeLimits (900, 556, 2060, 1273);
    EXPECT_NE (editor->resizableCorner.get(), before);
    EXPECT_EQ (&editor->resizableCorner->getLookAndFeel(), &editor->invisibleResizer);

    // It still sits in the bottom-right corner, and draws nothing there.
    EXPECT_EQ (editor->resizableCorner->getBounds(), juce::Rectangle<int> (1288 - 18, 796 - 18, 18, 18));
    const auto corner = zeqgrit::test::render (*editor->resizableCorner);
    // A sum of zero means each pixel is either fully transparent or black.
    EXPECT_EQ (zeqgrit::test::litAmount (corner, corner.getBounds()), 0.0);
}

TEST_F (EditorWindow, SixtiethTickRetiresTheCaptureSetsTheAudioThreadNoLongerUses)
{
    open();
    juce::String error;
    ASSERT_TRUE (processor.loadNamModel (captureFile ("synth_linear_64.nam"), error)) << error;
    processor.clearNamModel();   // the loaded set is now owned by nobody but the host's list
    ASSERT_EQ (processor.captureHost.getNumOwnedSets(), 1u);

    // Fifty-nine ticks leave the orphaned set in place; the sixtieth retires it and restarts
    // tickCount at 0.
    for (int i = 0; i < 59; ++i)
        editor->timerCallback();

    EXPECT_EQ (processor.captureHost.getNumOwnedSets(), 1u);
    EXPECT_EQ (editor->tickCount, 59);

    editor->timerCallback();
    EXPECT_EQ (processor.captureHost.getNumOwnedSets(), 0u);
    EXPECT_EQ (editor->tickCount, 0);
}

TEST_F (EditorWindow, TimerRefreshesThePanel)
{
    open();
    EXPECT_TRUE (editor->isTimerRunning());
    // At 16 ms per tick, sixty ticks, and so one retiring pass, come about once a second.
    EXPECT_EQ (editor->getTimerInterval(), 16);

    // A valve mode index of 0 has to show as the triode being inactive after a single tick.
    processor.analysisSnapshot.valveModeIndex = 0;
    editor->timerCallback();
    EXPECT_FALSE (editor->pedalPanel->triodeActive);
    EXPECT_EQ (editor->tickCount, 1);
}
