#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextPath.h"

#include <functional>
#include <memory>

class ZeqGritAudioProcessor;

namespace zeqgrit::pedal
{
/** The pedal's strip for presets: a combo box of the factory and user presets, SAVE (which asks
    for a name), DEL (which deletes the current user preset), an "edited" mark and a status line
    that shows a failed operation's message for a few seconds. It works only through the
    processor's preset manager and shows what the manager reports. */
class PresetBox : public juce::Component
{
public:
    explicit PresetBox (ZeqGritAudioProcessor&);
    ~PresetBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The owner's per-tick refresh: edited mark, current name, status countdown and a rescan
        of the user folder every 60 ticks. */
    void refresh();

    /** Fills the combo box from the preset manager and selects its current preset. */
    void rebuildList();

    /** Shows the text on the status line for statusDuration ticks. */
    void setStatus (const juce::String& text);

    /** The combo box's change: loads the preset the user chose. */
    void loadChosenPreset();

    /** DEL: deletes the preset manager's current preset. */
    void deleteCurrentPreset();

    /** SAVE: opens the dialog that asks for a name. */
    void showSaveDialog();

    /** The dialog's completion: reads the name, closes the dialog, and saves on result 1. */
    void saveDialogFinished (int result);

    /** What the save does with the dialog's outcome: on result 1 saves under the name (showing
        a refusal on the status line) and rebuilds the list; any other result does nothing. */
    void finishSave (int result, const juce::String& name);

    /** The name the save dialog opens with: the current preset's when it is a user preset. */
    juce::String initialSaveName() const;

    /** Puts the save dialog on screen, opened with the given name. By default it builds the
        modal alert window (openSaveDialogWindow); a headless process (the tests) cannot open a
        window and puts its own function here. */
    std::function<void (const juce::String& initialName)> openSaveDialog;

    /** The default of openSaveDialog. */
    void openSaveDialogWindow (const juce::String& initialName);

    ZeqGritAudioProcessor& processor;
    juce::ComboBox combo;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton deleteButton { "DEL" };
    std::unique_ptr<juce::AlertWindow> saveDialog;
    juce::Rectangle<float> captionArea, editedArea, statusArea;
    TextPath captionPath, editedPath, statusPath;
    juce::String shownName;
    juce::String statusText;
    bool editedShown = false;
    int statusTicks = 0;
    int rescanTicks = 0;

    // At the editor's 16 ms tick: a status stays about 2.9 s, the folder is rescanned about
    // once a second.
    static constexpr int statusDuration = 180;
    static constexpr int rescanPeriod = 60;

    // Item ids: the factory presets from 1, the user presets after them.
    static constexpr int firstItemId = 1;

private:
    void showName (const juce::String& name);
    void updateDeleteButton();
    void closeSaveDialog();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
} // namespace zeqgrit::pedal
