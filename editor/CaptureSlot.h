#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextPath.h"

#include <functional>
#include <memory>

class ZeqGritAudioProcessor;

namespace zeqgrit::pedal
{
/** The chooser for ".nam" capture files, opened at start (an empty file leaves the starting
    folder to the platform). */
std::unique_ptr<juce::FileChooser> makeCaptureChooser (const juce::File& start);

/** The pedal's strip for the Neural Amp Modeler capture: a LOAD button that opens a file
    chooser, a CLEAR button, and an info line with the capture's name. It loads and clears
    only through the processor's capture operations and shows what the capture host holds. */
class CaptureSlot : public juce::Component
{
public:
    explicit CaptureSlot (ZeqGritAudioProcessor&);
    ~CaptureSlot() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Copies the capture host's state into the slot and rebuilds the info line. */
    void refreshInfo();

    /** refreshInfo when the capture host holds another capture than the slot shows (loaded
        flag or change count) or runs at another session rate. */
    void refreshIfChanged();

    /** LOAD: replaces any earlier chooser with a new one and shows it. */
    void chooseCapture();

    /** CLEAR: empties the capture. */
    void clearCapture();

    /** The chooser's completion: loads its result, if the user chose a file. */
    void loadChosenCapture (const juce::FileChooser&);

    /** Loads the file the chooser returned; an empty file (a cancelled chooser) changes nothing. */
    void loadChosenFile (const juce::File&);

    /** Puts a chooser on screen with the browser flags. By default it launches the native
        dialog asynchronously and routes the result to loadChosenCapture; a headless process
        (the tests) cannot show one and puts its own function here. */
    std::function<void (juce::FileChooser&, int browserFlags)> showChooser;

    ZeqGritAudioProcessor& processor;
    juce::TextButton loadButton { "LOAD .NAM" };
    juce::TextButton clearButton { "CLEAR" };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Rectangle<float> infoArea;
    TextPath captionPath;
    TextPath infoPath;
    juce::String infoText { "no capture loaded" };

    /** Why the last load failed (its first 52 characters), or a note that the capture was made
        at another sample rate than the session's; empty otherwise. Shown in the caption row. */
    juce::String errorText;

    bool loaded = false;

    // The note's outline, right-aligned in the caption row; whether errorText is the rate note.
    TextPath notePath;
    bool noteIsRateNote = false;

    static constexpr int maximumErrorLength = 52;

private:
    void setErrorText (const juce::String& text, bool isRateNote);
    void rebuildNote();

    juce::Rectangle<float> noteArea;

    // The capture host's change count and session rate as the slot last showed them.
    juce::uint32 shownChangeCount = 0;
    double shownHostRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureSlot)
};
} // namespace zeqgrit::pedal
