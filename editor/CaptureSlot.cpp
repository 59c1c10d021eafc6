#include "editor/CaptureSlot.h"

#include "editor/Palette.h"
#include "editor/PedalFonts.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
const juce::String noCaptureText ("no capture loaded");

// A capture made at a rate within this of the session's sounds the same.
constexpr double sampleRateTolerance = 1.0;

juce::String kiloHertz (double rate)
{
    return juce::String (rate / 1000.0, 1);
}
} // namespace

std::unique_ptr<juce::FileChooser> makeCaptureChooser (const juce::File& start)
{
    return std::make_unique<juce::FileChooser> ("Load a Neural Amp Modeler capture", start, "*.nam",
                                                 true, false, nullptr);
}

CaptureSlot::CaptureSlot (ZeqGritAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // The chooser is owned by the slot and destroyed with it, and its completion handler with
    // it, so the handler may hold the slot's plain pointer.
    showChooser = [this] (juce::FileChooser& fileChooser, int browserFlags)
    {
        fileChooser.launchAsync (browserFlags, [this] (const juce::FileChooser& done) { loadChosenCapture (done); });
    };

    loadButton.onClick = [this] { chooseCapture(); };
    clearButton.onClick = [this] { clearCapture(); };

    loadButton.setTooltip ("Load a Neural Amp Modeler capture");
    clearButton.setTooltip ("Empty the capture slot");
    loadButton.setTitle ("Load capture");
    clearButton.setTitle ("Clear capture");

    addAndMakeVisible (loadButton);
    addAndMakeVisible (clearButton);

    setTitle ("Capture");
    setDescription ("Neural Amp Modeler capture slot");

    refreshInfo();
}

// The chooser goes first, and with it any pending completion that points back at the slot.
CaptureSlot::~CaptureSlot() = default;

void CaptureSlot::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const float captionHeight = juce::jmin (h * 0.34f, 11.0f, h);
    makeSpacedTextPath (captionPath, "CAPTURE", juce::Font (8.0f, juce::Font::plain),
                        { 0.0f, 0.0f, w, captionHeight }, 1.6f, juce::Justification::centredLeft);

    // The note sits in the caption row, right of the caption, against the right edge.
    const float noteLeft = captionPath.path.isEmpty() ? 0.0f : captionPath.path.getBounds().getRight() + 10.0f;
    noteArea = { noteLeft, 0.0f, juce::jmax (w - 1.0f - noteLeft, 0.0f), captionHeight };

    const float gap = juce::jmin (1.0f, h - captionHeight);
    auto row = juce::Rectangle<float> (1.0f, captionHeight + gap, juce::jmax (w - 2.0f, 0.0f), h - captionHeight - gap);
    const float unit = juce::jmin (0.3f * row.getWidth(), 74.0f);

    const auto loadBounds = row.removeFromLeft (unit);
    row.removeFromLeft (4.0f);
    const auto clearBounds = row.removeFromLeft (0.62f * unit);
    row.removeFromLeft (7.0f);
    infoArea = row;

    const auto whole = [] (juce::Rectangle<float> r)
    {
        return juce::Rectangle<int> (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                                     juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()));
    };

    loadButton.setBounds (whole (loadBounds));
    clearButton.setBounds (whole (clearBounds));

    clearTextPath (infoPath);
    clearTextPath (notePath);
    refreshInfo();
}

void CaptureSlot::refreshInfo()
{
    const auto& host = processor.captureHost;

    // A message or a rate note speaks of the capture it came with and of the session rate at
    // the time: another capture (from a preset or a host state too) or a new rate starts afresh.
    const auto changeCount = host.changeCount.load();
    const bool replaced = changeCount != shownChangeCount;
    const bool rateMoved = host.hostSampleRate != shownHostRate;
    shownChangeCount = changeCount;
    shownHostRate = host.hostSampleRate;

    if (replaced || (rateMoved && noteIsRateNote))
        setErrorText ({}, false);

    loaded = host.loaded.load();
    infoText = loaded ? host.displayName : noCaptureText;
    clearButton.setEnabled (loaded);

    if (errorText.isEmpty() && loaded && host.modelSampleRate > 0.0
        && std::abs (host.modelSampleRate - host.hostSampleRate) > sampleRateTolerance)
    {
        setErrorText ("made at " + kiloHertz (host.modelSampleRate) + " kHz, session is "
                          + kiloHertz (host.hostSampleRate),
                      true);
    }

    if (infoArea.getWidth() > 0.0f && infoArea.getHeight() > 0.0f && infoText != infoPath.text)
    {
        const float fontHeight = juce::jlimit (7.5f, 11.0f, 0.62f * infoArea.getHeight());
        makeFittedTextPath (infoPath, infoText, getPedalFont (fontHeight, false),
                            infoArea.withHeight (juce::jmax (infoArea.getHeight() - 3.0f, 0.0f)),
                            juce::Justification::centredLeft);
    }

    rebuildNote();
    repaint();
}

void CaptureSlot::refreshIfChanged()
{
    const auto& host = processor.captureHost;

    if (loaded != host.loaded.load() || shownChangeCount != host.changeCount.load()
        || shownHostRate != host.hostSampleRate)
        refreshInfo();
}

void CaptureSlot::chooseCapture()
{
    chooser.reset();
    chooser = makeCaptureChooser (juce::File());

    if (showChooser != nullptr)
        showChooser (*chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
}

void CaptureSlot::loadChosenCapture (const juce::FileChooser& done)
{
    loadChosenFile (done.getResult());
}

void CaptureSlot::loadChosenFile (const juce::File& file)
{
    if (file == juce::File())
        return;

    // Takes in whatever changed elsewhere first, so that this load's message is not taken
    // for a stale one.
    refreshIfChanged();

    juce::String error;

    if (processor.loadNamModel (file, error))
        setErrorText ({}, false);
    else
        setErrorText (error.substring (0, maximumErrorLength), false);

    refreshInfo();
}

void CaptureSlot::clearCapture()
{
    processor.clearNamModel();
    setErrorText ({}, false);
    refreshInfo();
}

void CaptureSlot::setErrorText (const juce::String& text, bool isRateNote)
{
    errorText = text;
    noteIsRateNote = isRateNote && text.isNotEmpty();
}

void CaptureSlot::rebuildNote()
{
    // A rate note speaks of the loaded capture: once the capture is gone (a preset or a host
    // state may clear it) it is kept but not shown.
    const auto shown = (noteIsRateNote && ! loaded) ? juce::String() : errorText;

    if (shown == notePath.text)
        return;

    const float fontHeight = juce::jlimit (6.5f, 8.5f, 0.8f * noteArea.getHeight());
    makeFittedTextPath (notePath, shown, getPedalFont (fontHeight, false), noteArea, juce::Justification::centredRight);
}

void CaptureSlot::paint (juce::Graphics& g)
{
    const auto gold = juce::Colour (Palette::gold);

    if (! captionPath.path.isEmpty())
    {
        g.setColour (gold);
        g.fillPath (captionPath.path);
    }

    g.setColour (gold.withAlpha (loaded ? 0.55f : 0.3f));
    g.fillRect (juce::Rectangle<float> (infoArea.getX(), infoArea.getBottom() - 1.0f, infoArea.getWidth(), 1.0f));

    if (! infoPath.path.isEmpty())
    {
        g.setColour (loaded ? juce::Colour (Palette::brightGold) : gold.darker (0.3f));
        g.fillPath (infoPath.path);
    }

    if (! notePath.path.isEmpty())
    {
        g.setColour (noteIsRateNote ? gold.withAlpha (0.8f) : juce::Colour (Palette::glow));
        g.fillPath (notePath.path);
    }
}
} // namespace zeqgrit::pedal
