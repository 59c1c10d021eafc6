/*
 * Puts the processor's preset manager on the face: a combo lists the factory presets and then the
 * user presets under headings, with save and delete buttons, a "PRESET" caption, an "edited"
 * marker and a short-lived status line for errors. Picking, saving and deleting each call the
 * manager and then rebuildList, which rescans the user presets and re-selects the current name.
 * Saving goes through a modal AlertWindow whose completion returns through saveDialogFinished to
 * finishSave. refresh counts calls, so it is meant to be called periodically; it brings the shown
 * name, the edited marker and the status countdown in line with the manager and rescans every
 * rescanPeriod calls.
 */
#include "editor/PresetBox.h"

#include "editor/Palette.h"
#include "editor/PedalFonts.h"
#include "plugin/PluginProcessor.h"

namespace zeqgrit::pedal
{
PresetBox::PresetBox (ZeqGritAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // showSaveDialog calls through this std::function, so assigning another callable replaces the
    // window, and a null one makes Save do nothing.
    openSaveDialog = [this] (const juce::String& initialName) { openSaveDialogWindow (initialName); };

    // Shown whenever nothing is selected, such as after rebuildList runs with an empty
    // currentName.
    combo.setTextWhenNothingSelected ("Defaults");
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTitle ("Preset");

    // rebuildList and showName select with dontSendNotification, so only a pick by the user
    // reaches loadChosenPreset.
    combo.onChange = [this] { loadChosenPreset(); };
    saveButton.onClick = [this] { showSaveDialog(); };
    deleteButton.onClick = [this] { deleteCurrentPreset(); };

    saveButton.setTooltip ("Save the current settings as a named preset");
    deleteButton.setTooltip ("Delete the selected user preset");
    saveButton.setTitle ("Save preset");
    deleteButton.setTitle ("Delete preset");

    addAndMakeVisible (combo);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (deleteButton);

    setTitle ("Presets");
    rebuildList();
}

PresetBox::~PresetBox()
{
    // Nothing is saved: the dialog's completion arrives later with result 0 and finds the box
    // gone (it holds the box through a safe pointer).
    if (saveDialog != nullptr)
    {
        // The dialog borrows this box's look and feel, so it is detached before the box goes.
        saveDialog->setLookAndFeel (nullptr);
        saveDialog->exitModalState (0);
        saveDialog.reset();
    }
}

void PresetBox::resized()
{
    // Worked example at 200 x 40: w = 192, h = 34, caption band 11, gap 2, row height min(21,
    // max(12.6, 16)) = 16, status band 5 high at y = 32; the row's right end gives delete 36, a 4
    // gap, save 44 and the combo 108 less 5 = 103.
    const float x = 4.0f, y = 3.0f;
    const float w = juce::jmax ((float) getWidth() - 8.0f, 0.0f);
    const float h = juce::jmax ((float) getHeight() - 6.0f, 0.0f);

    const float captionHeight = juce::jmin (h, 11.0f);
    captionArea = { x, y, 0.55f * w, captionHeight };
    editedArea = { x + 0.55f * w, y, 0.45f * w, captionHeight };

    // At heights of 11 or less the gap shrinks to what is left, so the row height never goes
    // negative.
    const float gap = juce::jmin (2.0f, h - captionHeight);
    const float leftHeight = h - captionHeight - gap;
    const float rowHeight = juce::jmin (leftHeight, juce::jmax (0.6f * leftHeight, 16.0f));
    auto row = juce::Rectangle<float> (x, y + captionHeight + gap, w, rowHeight);

    const auto deleteBounds = row.removeFromRight (36.0f);
    row.removeFromRight (4.0f);
    const auto saveBounds = row.removeFromRight (44.0f);
    const auto comboBounds = row.withTrimmedRight (juce::jmin (5.0f, row.getWidth()));

    statusArea = { x, row.getBottom(), w, juce::jmax (y + h - row.getBottom(), 0.0f) };

    // Each of x, y, width and height is rounded on its own.
    const auto whole = [] (juce::Rectangle<float> r)
    {
        return juce::Rectangle<int> (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                                     juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()));
    };

    combo.setBounds (whole (comboBounds));
    saveButton.setBounds (whole (saveBounds));
    deleteButton.setBounds (whole (deleteBounds));

    makeFittedTextPath (captionPath, "PRESET", juce::Font (juce::jmax (0.8f * captionHeight, 7.0f), juce::Font::bold),
                        captionArea, juce::Justification::centredLeft);
    makeFittedTextPath (editedPath, "edited", juce::Font (juce::jmax (0.74f * captionHeight, 6.5f), juce::Font::plain),
                        editedArea.withWidth (juce::jmax (editedArea.getWidth() - 9.0f, 0.0f)),
                        juce::Justification::centredRight);

    // A resize drops the drawn status; statusText and its countdown stay until refresh clears
    // them.
    clearTextPath (statusPath);
}

void PresetBox::showName (const juce::String& name)
{
    // The first matching item, headings excluded; a name that is not listed is shown as text.
    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        if (combo.getItemText (i) == name)
        {
            combo.setSelectedItemIndex (i, juce::dontSendNotification);
            return;
        }
    }

    combo.setText (name, juce::dontSendNotification);
}

void PresetBox::updateDeleteButton()
{
    const auto& manager = processor.presetManager;
    // Enabled only for a named current preset that is not a factory one.
    deleteButton.setEnabled (manager.currentName.isNotEmpty() && ! manager.factoryNames.contains (manager.currentName));
}

void PresetBox::rebuildList()
{
    auto& manager = processor.presetManager;
    manager.rescanUserPresets();

    combo.clear (juce::dontSendNotification);

    // Item ids run on from the factory items into the user items.
    int id = firstItemId;
    combo.addSectionHeading ("FACTORY");

    for (const auto& name : manager.factoryNames)
        combo.addItem (name, id++);

    if (! manager.userNames.isEmpty())
    {
        combo.addSectionHeading ("USER");

        for (const auto& name : manager.userNames)
        {
            // An empty user name gets no item but still uses up an id, so each id stays tied to
            // its position in userNames.
            if (name.isNotEmpty())
                combo.addItem (name, id);

            ++id;
        }
    }

    if (manager.currentName.isNotEmpty())
        showName (manager.currentName);

    // Recorded so refresh does not apply the same name again.
    shownName = manager.currentName;
    updateDeleteButton();
}

void PresetBox::refresh()
{
    auto& manager = processor.presetManager;
    bool changed = false;

    // Brought up to date before edited is compared with what is shown.
    manager.updateEdited();

    if (manager.currentName != shownName)
    {
        shownName = manager.currentName;
        showName (shownName);
        updateDeleteButton();
        changed = true;
    }

    if (manager.edited != editedShown)
    {
        editedShown = manager.edited;
        changed = true;
    }

    // Zero means no status is showing; otherwise the status clears on the call that brings the
    // count to zero.
    if (statusTicks > 0 && --statusTicks == 0)
    {
        statusText.clear();
        clearTextPath (statusPath);
        changed = true;
    }

    // Only a change in the number of user presets rebuilds the list here.
    if (++rescanTicks >= rescanPeriod)
    {
        rescanTicks = 0;
        const int userCount = manager.userNames.size();
        manager.rescanUserPresets();

        if (manager.userNames.size() != userCount)
            rebuildList();
    }

    if (changed)
        repaint();
}

void PresetBox::setStatus (const juce::String& text)
{
    statusText = text;
    statusTicks = statusDuration;
    makeFittedTextPath (statusPath, text, getPedalFont (juce::jmax (0.82f * statusArea.getHeight(), 6.5f), false),
                        statusArea, juce::Justification::centredLeft);
    repaint();
}

void PresetBox::loadChosenPreset()
{
    // Section headings cannot be selected, so the text is the name of a preset.
    const auto name = combo.getText();

    if (name.isEmpty())
        return;

    juce::String error;

    // The list is rebuilt after a load whether or not it succeeds.
    if (! processor.presetManager.loadPreset (name, error))
        setStatus (error);

    rebuildList();
}

void PresetBox::deleteCurrentPreset()
{
    auto& manager = processor.presetManager;
    juce::String error;

    // Deletes the manager's current preset, which is what updateDeleteButton checks.
    if (! manager.deletePreset (manager.currentName, error))
        setStatus (error);

    rebuildList();
}

juce::String PresetBox::initialSaveName() const
{
    const auto& manager = processor.presetManager;
    // A factory preset proposes an empty name; a user preset proposes its own, which the dialog
    // says saving overwrites.
    return manager.factoryNames.contains (manager.currentName) ? juce::String() : manager.currentName;
}

void PresetBox::showSaveDialog()
{
    if (openSaveDialog != nullptr)
        openSaveDialog (initialSaveName());
}

void PresetBox::openSaveDialogWindow (const juce::String& initialName)
{
    // Only one dialog exists at a time; a replaced one still calls back later and is turned away
    // by the pointer check below.
    closeSaveDialog();

    saveDialog = std::make_unique<juce::AlertWindow> ("Save preset",
                                                      "Name it. An existing user preset with the same name is overwritten.",
                                                      juce::MessageBoxIconType::NoIcon, nullptr);
    // Cleared again before every reset, in closeSaveDialog and the destructor.
    saveDialog->setLookAndFeel (&getLookAndFeel());
    saveDialog->addTextEditor ("name", initialName, "Preset name", false);
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // A dialog that is replaced or outlived by the box still reports (with 0) later: only the
    // box's current dialog may act. Both are held weakly: the replacement is made right after the
    // old dialog is freed and may well sit at its address.
    saveDialog->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [safeBox = juce::Component::SafePointer<PresetBox> (this),
                                      dialog = juce::Component::SafePointer<juce::AlertWindow> (saveDialog.get())] (int result)
                                     {
                                         // Acts only if the box still exists, the dialog still
                                         // exists and it is the box's current one.
                                         if (safeBox != nullptr && dialog != nullptr && safeBox->saveDialog.get() == dialog.getComponent())
                                             safeBox->saveDialogFinished (result);
                                     }),
                                 false);
}

void PresetBox::closeSaveDialog()
{
    if (saveDialog == nullptr)
        return;

    saveDialog->setLookAndFeel (nullptr);
    saveDialog.reset();
}

void PresetBox::saveDialogFinished (int result)
{
    // Read before closeSaveDialog frees the dialog and its text editor.
    const auto name = saveDialog != nullptr ? saveDialog->getTextEditorContents ("name") : juce::String();
    closeSaveDialog();
    finishSave (result, name);
}

void PresetBox::finishSave (int result, const juce::String& name)
{
    // 1 is the Save button or Return; Cancel, Escape and a dialog closed by the destructor give 0.
    if (result != 1)
        return;

    juce::String error;

    if (! processor.presetManager.savePreset (name, error))
        setStatus (error);

    rebuildList();
}

void PresetBox::paint (juce::Graphics& g)
{
    fillAndOutline (captionPath.path, g, juce::Colour (Palette::gold), 0.3f);

    if (editedShown)
    {
        g.setColour (juce::Colour (Palette::brightGold));
        // The dot sits in the 9 pixels that resized left free at the right of the "edited" text.
        g.fillEllipse (editedArea.getRight() - 6.0f, editedArea.getCentreY() - 2.0f, 4.0f, 4.0f);
        g.fillPath (editedPath.path);
    }

    // Drawn only while setStatus's text is live.
    if (! statusPath.path.isEmpty())
    {
        g.setColour (juce::Colour (Palette::glow));
        g.fillPath (statusPath.path);
    }
}
} // namespace zeqgrit::pedal
