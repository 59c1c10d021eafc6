#include "editor/PluginEditor.h"

#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/PedalPanel.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

ZeqGritAudioProcessorEditor::ZeqGritAudioProcessorEditor (ZeqGritAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processorRef (processorToUse)
{
    setResizable (true, true);

    if (resizableCorner != nullptr && &resizableCorner->getLookAndFeel() != &invisibleResizer)
        resizableCorner->setLookAndFeel (&invisibleResizer);

    buildPanel (processorToUse.isUiMode());
    startTimer (timerPeriodMs);
}

ZeqGritAudioProcessorEditor::~ZeqGritAudioProcessorEditor()
{
    stopTimer();
    watchPeer (nullptr);

    // The corner outlives this class's members: it must not point at invisibleResizer.
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (nullptr);
}

void ZeqGritAudioProcessorEditor::buildPanel (bool uiModeWasOn)
{
    // "uiMode" does nothing but record that a host state asked for it: opening the editor
    // switches it off, in one gesture the host can record.
    if (uiModeWasOn)
        processorRef.resetUiMode();

    pedalPanel.reset();
    pedalPanel = std::make_unique<zeqgrit::pedal::PedalPanel> (processorRef);
    addAndMakeVisible (*pedalPanel);

    const auto limit = [] (float scale, int size) { return (int) (scale * (float) size); };
    setResizeLimits (limit (getMinimumScale(), getDesignWidth()), limit (getMinimumScale(), getDesignHeight()),
                     limit (maximumScale, getDesignWidth()), limit (maximumScale, getDesignHeight()));

    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio (aspectRatio);

    setSize (getDesignWidth(), getDesignHeight());
    fitToDisplay();
}

float ZeqGritAudioProcessorEditor::openingScaleFor (juce::Rectangle<int> userArea)
{
    const float s = juce::jmin ((float) (userArea.getHeight() - displayHeadroom) / (float) getDesignHeight(),
                                (float) userArea.getWidth() / (float) getDesignWidth());

    return s < getMinimumScale() ? getMinimumScale() : juce::jmin (s, 1.0f);
}

const juce::Displays::Display* ZeqGritAudioProcessorEditor::displayUnderEditor() const
{
    auto r = getScreenBounds();

    if (r.getWidth() < 1 || r.getHeight() < 1)
        r = { 0, 0, getDesignWidth(), getDesignHeight() };

    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getDisplayForRect (r, false))
        return display;

    return displays.getPrimaryDisplay();
}

void ZeqGritAudioProcessorEditor::fitToDisplay()
{
    const auto* display = displayUnderEditor();

    if (display == nullptr)
        return;

    const float s = openingScaleFor (display->userArea);
    setBounds (getX(), getY(), (int) std::lround ((float) getDesignWidth() * s), (int) std::lround ((float) getDesignHeight() * s));
}

void ZeqGritAudioProcessorEditor::resized()
{
    if (pedalPanel == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float s = juce::jmax (smallestLayoutScale, juce::jmin (h / (float) getDesignHeight(), w / (float) getDesignWidth()));

    const float dx = (w - (float) std::lround ((float) getDesignWidth() * s)) * 0.5f;
    const float dy = (h - (float) std::lround ((float) getDesignHeight() * s)) * 0.5f;
    pedalPanel->setTransform (juce::AffineTransform::scale (s).translated (dx, dy));
    pedalPanel->setBounds (0, 0, getDesignWidth(), getDesignHeight());

    updatePanelDensity();
}

float ZeqGritAudioProcessorEditor::getDisplayScale() const
{
    if (displayScaleSource)
        return displayScaleSource();

    // The native window knows which display holds it (it renders at that display's scale); before
    // the editor is on screen, the display under where it will open is the best guess.
    if (auto* peer = getPeer())
        return (float) peer->getPlatformScaleFactor();

    const auto* display = displayUnderEditor();
    return display != nullptr ? (float) display->scale : 1.0f;
}

float ZeqGritAudioProcessorEditor::getPanelPixelDensity() const
{
    if (pedalPanel == nullptr)
        return getDisplayScale();

    // The transforms from the panel up to the window: the layout scale and the host's scale
    // factor. The framework gives that figure relative to the desktop's global scale, which the
    // window's paint applies on top of the display's own.
    return juce::Component::getApproximateScaleFactorForComponent (pedalPanel.get())
         * juce::Desktop::getInstance().getGlobalScaleFactor() * getDisplayScale();
}

void ZeqGritAudioProcessorEditor::updatePanelDensity()
{
    if (pedalPanel == nullptr)
        return;

    pedalPanel->setDisplay (&zeqgrit::pedal::getPedalAssets (getDisplayScale()), getPanelPixelDensity());
}

void ZeqGritAudioProcessorEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    updatePanelDensity();
}

void ZeqGritAudioProcessorEditor::parentHierarchyChanged()
{
    // A new window (or none): listen to the one that holds the editor now.
    watchPeer (getPeer());
    updatePanelDensity();
}

void ZeqGritAudioProcessorEditor::nativeScaleFactorChanged (double)
{
    updatePanelDensity();
}

void ZeqGritAudioProcessorEditor::watchPeer (juce::ComponentPeer* peer)
{
    if (peer == watchedPeer)
        return;

    if (watchedPeer != nullptr && juce::ComponentPeer::isValidPeer (watchedPeer))
        watchedPeer->removeScaleFactorListener (this);

    watchedPeer = peer;

    if (watchedPeer != nullptr)
        watchedPeer->addScaleFactorListener (this);
}

void ZeqGritAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (zeqgrit::pedal::Palette::ink));
}

void ZeqGritAudioProcessorEditor::childrenChanged()
{
    // The framework makes a new corner whenever the limits change: keep every one invisible.
    if (resizableCorner != nullptr && &resizableCorner->getLookAndFeel() != &invisibleResizer)
        resizableCorner->setLookAndFeel (&invisibleResizer);
}

void ZeqGritAudioProcessorEditor::timerCallback()
{
    if (pedalPanel == nullptr)
        return;

    pedalPanel->tick();

    if (++tickCount >= garbageTicks)
    {
        tickCount = 0;
        processorRef.captureHost.collectGarbage();
    }
}
