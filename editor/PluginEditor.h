#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZeqGritAudioProcessor;

namespace zeqgrit::pedal
{
class PedalPanel;
}

/** The window the host opens for the effect. It holds the pedal face, always laid out at its
    design size and shown uniformly scaled and centred; it opens at the largest size up to the
    design size that fits the display, keeps the golden-ratio aspect, and runs the GUI's only
    timer. */
class ZeqGritAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer
{
public:
    /** The window's resizable corner still resizes, but draws nothing over the pedal. */
    class InvisibleResizer : public juce::LookAndFeel_V4
    {
    public:
        void drawCornerResizer (juce::Graphics&, int, int, bool, bool) override {}
    };

    explicit ZeqGritAudioProcessorEditor (ZeqGritAudioProcessor&);
    ~ZeqGritAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;

    /** Every 16 ms: the panel's refresh; every 60th tick, the capture host's retirement of the
        model sets that the audio thread no longer uses. */
    void timerCallback() override;

    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;

    /** Makes the panel, switches "uiMode" off when it was on, and sets the limits, the aspect and
        the opening size. */
    void buildPanel (bool uiModeWasOn);

    /** Shrinks the window to what fits on the display that holds it. */
    void fitToDisplay();

    /** The scale at which the window opens on a display with this user area: the largest up to
        1 that leaves room for a task bar, never below the minimum. */
    static float openingScaleFor (juce::Rectangle<int> userArea);

    static float getMinimumScale() { return 0.699f; }
    static int getDesignWidth() { return 1288; }
    static int getDesignHeight() { return 796; }

    InvisibleResizer invisibleResizer;
    ZeqGritAudioProcessor& processorRef;
    std::unique_ptr<zeqgrit::pedal::PedalPanel> pedalPanel;
    int tickCount = 0;

    // The single-precision golden ratio; the design's own 1288 / 796 is a hair wider.
    static constexpr double aspectRatio = 1.618034;
    static constexpr float maximumScale = 1.6f;
    static constexpr float smallestLayoutScale = 0.1f;
    static constexpr int displayHeadroom = 56;
    static constexpr int timerPeriodMs = 16;
    static constexpr int garbageTicks = 60;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqGritAudioProcessorEditor)
};
