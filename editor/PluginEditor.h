#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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
                                    private juce::Timer,
                                    private juce::ComponentPeer::ScaleFactorListener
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
    void parentHierarchyChanged() override;

    /** The host's scale for the editor: applied as the framework does, then the background layer
        follows the new pixel density. */
    void setScaleFactor (float newScale) override;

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

    /** The scale of the display that holds the window: displayScaleSource's answer when it is
        set, else the window's own scale as its native peer reports it, else that of the display
        under the editor's screen bounds; 1 when there is no display at all. */
    float getDisplayScale() const;

    /** Device pixels per design pixel as the panel is shown now: its layout scale, the host's
        scale factor and the display's scale. */
    float getPanelPixelDensity() const;

    /** Gives the panel the image set for the display and a background layer at the pixel
        density it is shown at; called whenever one of them may have changed. */
    void updatePanelDensity();

    static float getMinimumScale() { return 0.699f; }
    static int getDesignWidth() { return 1288; }
    static int getDesignHeight() { return 796; }

    InvisibleResizer invisibleResizer;
    ZeqGritAudioProcessor& processorRef;
    std::unique_ptr<zeqgrit::pedal::PedalPanel> pedalPanel;
    int tickCount = 0;

    /** When set, the display scale the editor uses instead of asking the window system: headless
        tests (where there is no display) put the editor on a display of any scale with it.
        Call updatePanelDensity after changing it. */
    std::function<float()> displayScaleSource;

    // The single-precision golden ratio; the design's own 1288 / 796 is a hair wider.
    static constexpr double aspectRatio = 1.618034;
    static constexpr float maximumScale = 1.6f;
    static constexpr float smallestLayoutScale = 0.1f;
    static constexpr int displayHeadroom = 56;
    static constexpr int timerPeriodMs = 16;
    static constexpr int garbageTicks = 60;

private:
    /** The display under the editor's screen bounds (under its design-size area while it has no
        size yet), else the main display; null when there is no display at all. */
    const juce::Displays::Display* displayUnderEditor() const;

    // The window's native scale changes when it moves to a display of another scale.
    void nativeScaleFactorChanged (double newScaleFactor) override;
    void watchPeer (juce::ComponentPeer* peer);

    juce::ComponentPeer* watchedPeer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqGritAudioProcessorEditor)
};
