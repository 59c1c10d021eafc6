#include "editor/PedalPanel.h"

#include "editor/HelpOverlay.h"
#include "editor/PedalAssets.h"
#include "plugin/ParameterIDs.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace zeqgrit::pedal
{
namespace id = ParamIDs;

namespace
{
// Keeps a control's drawing at the device pixels it is shown at, so that a repaint of the face
// around it (the sheen moving on every tick) costs one blit of its area instead of its own
// paint. The framework's own cache sizes its image from the rounded bounds and resamples it at
// scales that are not whole; this one blits it at the nearest device pixel. Any repaint of the
// control or of anything inside it draws it again.
class DevicePixelCache : public juce::CachedComponentImage
{
public:
    explicit DevicePixelCache (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = juce::jmax (1, (int) std::ceil ((float) owner.getWidth() * scale));
        const int h = juce::jmax (1, (int) std::ceil ((float) owner.getHeight() * scale));

        if (image.getWidth() != w || image.getHeight() != h || imageScale != scale)
        {
            image = juce::Image (juce::Image::ARGB, w, h, true);
            imageScale = scale;
            valid = false;
        }

        if (! valid)
        {
            image.clear (image.getBounds());
            juce::Graphics imageContext (image);
            imageContext.addTransform (juce::AffineTransform::scale (scale));
            owner.paintEntireComponent (imageContext, true);
            valid = true;
        }

        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
    }

    bool invalidateAll() override
    {
        valid = false;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        valid = false;
        return true;
    }

    void releaseResources() override
    {
        image = {};
        valid = false;
    }

private:
    juce::Component& owner;
    juce::Image image;
    float imageScale = 0.0f;
    bool valid = false;
};
} // namespace

PedalPanel::PedalPanel (ZeqGritAudioProcessor& processor)
    : processorRef (processor),
      eye (processor.analysisSnapshot),
      presetBox (processor),
      valveSwitch (processor.parameters, id::valveMode, "TANH", "TRIODE"),
      chordSwitch (processor.parameters, id::chordMode, "CHORD", false, Footswitch::playButtonStyle),
      bandRocker (processor.parameters, id::chordBands, "3", "2"),
      captureSlot (processor),
      bypassSwitch (processor.parameters, id::bypass, "BYPASS", true, 0)
{
    setLookAndFeel (&lookAndFeel);
    addChildComponent (thankYou);
    thankYou.onClose = [this] { closeThankYou(); };

    assets = &getMainDisplayAssets();

    // The sheen follows the pointer over every control, so the panel listens to its children's
    // moves instead of taking the mouse itself.
    setInterceptsMouseClicks (false, true);
    addMouseListener (this, true);

    makeKnobs (processor.parameters, mainKnobSpecs(), mainKnobs);
    makeKnobs (processor.parameters, triodeKnobSpecs(), triodeKnobs);
    makeKnobs (processor.parameters, chordKnobSpecs(), chordKnobs);

    namMixKnob = std::make_unique<PedalKnob> (processor.parameters, id::namMix, "n", "nam mix", 2);

    for (auto* row : { &mainKnobs, &triodeKnobs, &chordKnobs })
        for (auto& knob : *row)
            addAndMakeVisible (*knob);

    addAndMakeVisible (*namMixKnob);
    addAndMakeVisible (mark);
    addAndMakeVisible (eye);
    addAndMakeVisible (presetBox);
    addAndMakeVisible (valveSwitch);
    addAndMakeVisible (chordSwitch);
    addAndMakeVisible (bandRocker);
    infoDot.onClick = [this] { showHelp(); };
    addAndMakeVisible (infoDot);
    addAndMakeVisible (captureSlot);
    addAndMakeVisible (bypassSwitch);

    for (auto* child : getChildren())
        if (child != &thankYou)
            child->setCachedComponentImage (new DevicePixelCache (*child));

    setTitle ("Zeq-Grit");
    setDescription ("Zeq-Grit twin-triode golden-ratio saturator");

    updateActiveRows();
}

PedalPanel::~PedalPanel()
{
    removeMouseListener (this);
    setLookAndFeel (nullptr);
}

void PedalPanel::makeKnobs (juce::AudioProcessorValueTreeState& state, const std::vector<KnobSpec>& specs,
                            std::vector<std::unique_ptr<PedalKnob>>& row)
{
    const auto text = [] (const char* utf8) { return utf8 != nullptr ? juce::String::fromUTF8 (utf8) : juce::String(); };

    for (const auto& spec : specs)
    {
        auto knob = std::make_unique<PedalKnob> (state, juce::String (spec.paramId), text (spec.symbol),
                                                 text (spec.caption), spec.sizeClass);

        if (spec.description != nullptr)
            knob->setDescription (text (spec.description));

        row.push_back (std::move (knob));
    }
}

PedalPanel::RowStates PedalPanel::readRowStates() const
{
    // The triode row follows what the engine last ran, the chord row the switch itself: the
    // valve mode takes effect at a block boundary, the chord mode's crossfade starts at once.
    const bool triode = processorRef.analysisSnapshot.valveModeIndex.load() == 1;

    bool chord = false;

    if (auto* value = processorRef.parameters.getRawParameterValue (id::chordMode))
        chord = value->load() > 0.5f;

    return { triode, chord, captureSlot.loaded };
}

void PedalPanel::updateActiveRows()
{
    const auto states = readRowStates();

    for (auto& knob : triodeKnobs)
        knob->setActive (states.triode);

    for (auto& knob : chordKnobs)
        knob->setActive (states.chord);

    if (bandRocker.active != states.chord)
        bandRocker.setActive (states.chord);

    namMixKnob->setActive (states.capture);

    chordActive = states.chord;
    triodeActive = states.triode;
    captureLoaded = states.capture;
}

void PedalPanel::tick()
{
    eye.update();
    valveSwitch.updateGlow();
    chordSwitch.updateAnimation();
    bypassSwitch.updateAnimation();
    presetBox.refresh();
    captureSlot.refreshIfChanged();

    if (! thankYou.isVisible() && ThankYou::isDue (processorRef.usageMeter))
    {
        thankYou.setVisible (true);

        // Over the face, but never over the open help overlay, which keeps the top and the keys.
        if (helpPanel != nullptr && helpPanel->isVisible())
            thankYou.toBehind (helpPanel.get());
        else
            thankYou.toFront (false);
    }

    const auto gap = parallaxTarget - parallaxOffset;

    if (std::hypot (gap.x, gap.y) > parallaxSettle)
    {
        parallaxOffset += gap * parallaxEase;
        repaint();
    }

    const auto states = readRowStates();

    if (states.triode != triodeActive || states.chord != chordActive || states.capture != captureLoaded)
    {
        // A row that lights or dims has its frames and its label drawn here, not by its own
        // controls: repaint all of that. The capture state shows only on the capture-mix knob,
        // which repaints itself.
        const auto repaintRow = [this] (size_t row, juce::Rectangle<float> label)
        {
            repaint (rowFrames[row].getBounds().getUnion (label).getSmallestIntegerContainer().expanded (2));
        };

        const bool triodeChanged = states.triode != triodeActive;
        const bool chordChanged = states.chord != chordActive;
        updateActiveRows();

        if (triodeChanged)
            repaintRow (1, valveLabelArea);

        if (chordChanged)
            repaintRow (2, chordLabelArea);
    }

    // The overlay's live switches animate toward the parameters as the face's own do.
    if (helpPanel != nullptr && helpPanel->isVisible())
        helpPanel->tick();
}

void PedalPanel::setRenderScale (float scale)
{
    setDisplay (assets, scale);
}

void PedalPanel::setDisplay (const PedalAssets* set, float scale)
{
    const float r = scale < minRenderScale ? minRenderScale : juce::jmin (scale, maxRenderScale);
    const bool newScale = std::abs (r - renderScale) >= renderScaleStep;
    const bool newSet = set != assets;

    if (! newScale && ! newSet)
        return;

    if (newScale)
        renderScale = r;

    if (newSet)
    {
        assets = set;
        mark.assets = assets;
        mark.resized();
        eye.assets = assets;
        eye.resized();

        // The switches draw from the set too, out of their own caches.
        for (auto* child : getChildren())
            child->repaint();
    }

    renderBackgroundLayer();
    repaint();
}

const PedalAssets& pedalAssetsFor (const juce::Component& component)
{
    if (auto* panel = component.findParentComponentOfClass<PedalPanel>())
        if (panel->assets != nullptr)
            return *panel->assets;

    return getMainDisplayAssets();
}

void PedalPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (w > 0.0f && h > 0.0f)
    {
        const auto p = e.getEventRelativeTo (this).position;
        parallaxTarget = { ((p.x / w) * 2.0f - 1.0f) * parallaxReach, ((p.y / h) * 2.0f - 1.0f) * parallaxReach };
    }
}

void PedalPanel::mouseExit (const juce::MouseEvent&)
{
    parallaxTarget = {};
}

void PedalPanel::showHelp()
{
    if (helpPanel == nullptr)
    {
        helpPanel = std::make_unique<HelpPanel> (processorRef.parameters, lookAndFeel);
        helpPanel->onDismiss = [this] { hideHelp(); };
        addChildComponent (*helpPanel);
        helpPanel->setBounds (0, 0, getWidth(), getHeight());
    }

    helpPanel->setVisible (true);
    helpPanel->toFront (true);
    helpPanel->grabKeyboardFocus();
}

void PedalPanel::hideHelp()
{
    if (helpPanel != nullptr)
        helpPanel->setVisible (false);
}

void PedalPanel::closeThankYou()
{
    processorRef.usageMeter.thanked = true;
    processorRef.usageMeter.save();
    thankYou.setVisible (false);
}
} // namespace zeqgrit::pedal
