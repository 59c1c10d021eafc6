#pragma once

#include "editor/PedalPanel.h"
#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zeqgrit::test
{
/** The corner points of a path's sub-paths, in order. */
inline std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });

    return points;
}

/** A processor in a temporary HOME and its pedal panel, laid out at the design size. */
struct PanelFixture : ::testing::Test
{
    TempHome home;
    ZeqGritAudioProcessor processor;
    std::unique_ptr<pedal::PedalPanel> panel;

    PanelFixture()
    {
        panel = std::make_unique<pedal::PedalPanel> (processor);
        panel->setBounds (0, 0, pedal::PedalPanel::designWidth, pedal::PedalPanel::designHeight);
    }

    ~PanelFixture() override
    {
        panel.reset();
        // Nothing this test counted belongs in the usage file.
        processor.usageMeter.countedSamples = 0;
    }

    /** Sets a parameter to a real value as the host would. */
    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            panel->tick();
    }
};
} // namespace zeqgrit::test
