/*
 * Tests the preset box: the combo list built from the manager's factory and user names, the
 * selection, shown text and delete button following the manager's current name, saving through
 * showSaveDialog and finishSave, the timed status line, the edited mark and the layout. BoxFixture
 * builds every box with its save opener replaced by a recorder, so most tests never open a window
 * and read dialogsOpened instead. Each call to refresh counts as one tick: the status countdown,
 * the folder rescan and the pick-up of a name changed elsewhere all advance only through it. The
 * real modal dialog is exercised only in the last test.
 */
#include "ComponentTestSupport.h"

#include "editor/PedalLookAndFeel.h"
#include "editor/PresetBox.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetMessages.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace zeqgrit::pedal;
using zeqgrit::PresetManager;

namespace
{
// One menu item as the tests compare it, flattened: its text, its item id and whether it is a
// section header.
struct ListEntry
{
    juce::String text;
    int id;
    bool heading;
};

// Walks the combo's root menu item by item, headings included, so tests can index the visible list
// by position from the top.
std::vector<ListEntry> listOf (juce::ComboBox& combo)
{
    std::vector<ListEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.itemID, item.isSectionHeader });
    }

    return entries;
}

// Member order matters: manager binds to processor.presetManager, so it has to stay declared after
// processor.
struct BoxFixture : ::testing::Test
{
    zeqgrit::test::TempHome home;
    ZeqGritAudioProcessor processor;
    PedalLookAndFeel lookAndFeel;
    PresetManager& manager = processor.presetManager;

    // The names the save dialog would have opened with, in place of the window.
    juce::StringArray dialogsOpened;

    // With openSaveDialog replaced, showSaveDialog only records the name it would offer. The 451
    // by 36 bounds are the size the layout test checks its numbers against.
    std::unique_ptr<PresetBox> makeBox()
    {
        auto box = std::make_unique<PresetBox> (processor);
        box->openSaveDialog = [this] (const juce::String& name) { dialogsOpened.add (name); };
        box->setLookAndFeel (&lookAndFeel);
        box->setBounds (0, 0, 451, 36);
        return box;
    }

    // Each refresh is one tick of the box, so n refreshes stand for n ticks of the status
    // countdown and the rescan.
    void ticks (PresetBox& box, int n)
    {
        for (int i = 0; i < n; ++i)
            box.refresh();
    }

    // Saving through the manager also makes the name current, as the confirmed-save test shows; a
    // refused save records a failure with the manager's error text.
    void saveUserPreset (const juce::String& name)
    {
        juce::String error;
        ASSERT_TRUE (manager.savePreset (name, error)) << error;
    }

    juce::File presetFile (const juce::String& name)
    {
        return PresetManager::getPresetsFolder (true).getChildFile (name + ".zeqgrit");
    }

    // Selects by visible text with a synchronous notification, so the box's load runs before this
    // returns; an unknown name is reported as a failure.
    void choose (PresetBox& box, const juce::String& name)
    {
        for (int i = 0; i < box.combo.getNumItems(); ++i)
            if (box.combo.getItemText (i) == name)
            {
                box.combo.setSelectedId (box.combo.getItemId (i), juce::sendNotificationSync);
                return;
            }

        FAIL() << "no item " << name;
    }

    // Writes a normalised value with host notification, which is what later makes the box report
    // the preset as edited.
    void setParam (const char* id, float normalised)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }
};
} // namespace

// 15 entries: the FACTORY heading followed by the 14 factory names, with ids 1 to 14 in
// factoryNames order.
TEST_F (BoxFixture, ListsTheFactoryPresetsUnderAHeadingAndNoUserHeadingWithoutUserPresets)
{
    auto box = makeBox();
    const auto entries = listOf (box->combo);

    ASSERT_EQ (entries.size(), 15u);
    EXPECT_TRUE (entries[0].heading);
    EXPECT_EQ (entries[0].text, "FACTORY");

    for (int i = 0; i < 14; ++i)
    {
        EXPECT_FALSE (entries[(size_t) i + 1].heading);
        EXPECT_EQ (entries[(size_t) i + 1].text, manager.factoryNames[i]);
        EXPECT_EQ (entries[(size_t) i + 1].id, i + 1);
    }
}

// Saved as "beta" then "Alpha" yet listed Alpha first; user ids carry on after the 14 factory
// ones. 18 = 15 + USER heading + 2 names.
TEST_F (BoxFixture, UserPresetsFollowUnderTheirOwnHeadingSortedWithIdsFromFifteen)
{
    saveUserPreset ("beta");
    saveUserPreset ("Alpha");
    auto box = makeBox();
    const auto entries = listOf (box->combo);

    ASSERT_EQ (entries.size(), 18u);
    EXPECT_TRUE (entries[15].heading);
    EXPECT_EQ (entries[15].text, "USER");
    EXPECT_EQ (entries[16].text, "Alpha");
    EXPECT_EQ (entries[16].id, 15);
    EXPECT_EQ (entries[17].text, "beta");
    EXPECT_EQ (entries[17].id, 16);
}

// Saving "Mine" made it current, so the name is cleared to start from no preset: empty text, the
// "Defaults" placeholder and delete disabled.
TEST_F (BoxFixture, ShowsDefaultsUntilAPresetIsCurrentAndDeleteOnlyForUserPresets)
{
    saveUserPreset ("Mine");
    manager.currentName = {};
    auto box = makeBox();

    EXPECT_EQ (box->combo.getSelectedId(), 0);
    EXPECT_TRUE (box->combo.getText().isEmpty());
    EXPECT_EQ (box->combo.getTextWhenNothingSelected(), "Defaults");
    EXPECT_FALSE (box->deleteButton.isEnabled());

    choose (*box, manager.factoryNames[2]);
    EXPECT_EQ (manager.currentName, manager.factoryNames[2]);
    EXPECT_EQ (box->combo.getText(), manager.factoryNames[2]);
    EXPECT_FALSE (box->deleteButton.isEnabled());

    choose (*box, "Mine");
    EXPECT_EQ (manager.currentName, "Mine");
    EXPECT_EQ (box->combo.getSelectedId(), 15);
    EXPECT_TRUE (box->deleteButton.isEnabled());
}

// A load made straight through the manager is not seen until the box's next refresh.
TEST_F (BoxFixture, ANameChangedElsewhereIsShownOnTheNextTick)
{
    auto box = makeBox();
    juce::String error;
    ASSERT_TRUE (manager.loadPreset (manager.factoryNames[5], error));
    EXPECT_TRUE (box->combo.getText().isEmpty());

    box->refresh();
    EXPECT_EQ (box->combo.getText(), manager.factoryNames[5]);
    EXPECT_EQ (box->shownName, manager.factoryNames[5]);

    // A name that is not in the list is shown as plain text with nothing selected.
    manager.currentName = "Gone";
    box->refresh();
    EXPECT_EQ (box->combo.getText(), "Gone");
    EXPECT_EQ (box->combo.getSelectedId(), 0);
    EXPECT_TRUE (box->deleteButton.isEnabled());

    manager.currentName = {};
    box->refresh();
    EXPECT_TRUE (box->combo.getText().isEmpty());
    EXPECT_FALSE (box->deleteButton.isEnabled());
}

// Expected names: "" with nothing current, "" again with a factory preset current, then "Mine"
// once that user preset is current. triggerClick posts its click, so the message loop has to run
// before the third name is recorded.
TEST_F (BoxFixture, SaveDialogOpensWithTheCurrentUserPresetsName)
{
    auto box = makeBox();

    box->showSaveDialog();
    choose (*box, manager.factoryNames[0]);
    box->showSaveDialog();
    saveUserPreset ("Mine");
    box->saveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (dialogsOpened, juce::StringArray ({ "", "", "Mine" }));
}

// Result 1 confirms; the surrounding spaces are trimmed, and as the only user preset Crunch gets
// id 15.
TEST_F (BoxFixture, ConfirmedSaveWritesThePresetAndSelectsIt)
{
    auto box = makeBox();
    box->finishSave (1, "  Crunch  ");

    EXPECT_TRUE (presetFile ("Crunch").existsAsFile());
    EXPECT_EQ (manager.currentName, "Crunch");
    EXPECT_EQ (box->combo.getText(), "Crunch");
    EXPECT_EQ (box->combo.getSelectedId(), 15);
    EXPECT_TRUE (box->deleteButton.isEnabled());
    EXPECT_TRUE (box->statusText.isEmpty());
}

// Results 0 and 2 are not confirmations. "Outside" is saved after the box was built, so an
// unchanged item count shows no rebuild ran.
TEST_F (BoxFixture, CancelledSaveWritesNothingAndDoesNotRebuild)
{
    auto box = makeBox();
    const int items = box->combo.getNumItems();

    // A file that a rebuild would pick up.
    saveUserPreset ("Outside");
    box->finishSave (0, "Crunch");
    box->finishSave (2, "Crunch");

    EXPECT_FALSE (presetFile ("Crunch").existsAsFile());
    EXPECT_EQ (box->combo.getNumItems(), items);

    // Without a dialog the name reads as empty: a confirmed save is refused for that.
    box->saveDialogFinished (0);
    EXPECT_TRUE (box->statusText.isEmpty());
    box->saveDialogFinished (1);
    EXPECT_EQ (box->statusText, zeqgrit::PresetMessages::needsName());
}

// A factory name cannot be overwritten: the manager's refusal text is shown and counted down from
// 180.
TEST_F (BoxFixture, RefusedSaveShowsTheManagersMessageFor180Ticks)
{
    auto box = makeBox();
    box->finishSave (1, manager.factoryNames[0]);

    EXPECT_EQ (box->statusText, zeqgrit::PresetMessages::isFactoryPreset (manager.factoryNames[0]));
    EXPECT_EQ (box->statusTicks, 180);
    EXPECT_FALSE (box->statusPath.path.isEmpty());

    // 179 refreshes leave the message up; the 180th clears its text and path together.
    ticks (*box, 179);
    EXPECT_FALSE (box->statusText.isEmpty());
    box->refresh();
    EXPECT_TRUE (box->statusText.isEmpty());
    EXPECT_TRUE (box->statusPath.path.isEmpty());

    // Spaces alone trim to an empty name and get the needs-a-name message.
    box->finishSave (1, "   ");
    EXPECT_EQ (box->statusText, zeqgrit::PresetMessages::needsName());
}

// The second status restarts at 180 although only 80 ticks of the first remained, and it lasts the
// full 180.
TEST_F (BoxFixture, ASecondStatusReplacesTheFirstAndRestartsTheCount)
{
    auto box = makeBox();
    box->setStatus ("first");
    ticks (*box, 100);
    box->setStatus ("second");
    EXPECT_EQ (box->statusTicks, 180);

    ticks (*box, 179);
    EXPECT_EQ (box->statusText, "second");
    box->refresh();
    EXPECT_TRUE (box->statusText.isEmpty());
}

// Delete is enabled because saving made Mine current; the click is posted, so the loop runs before
// the checks.
TEST_F (BoxFixture, DeleteRemovesTheCurrentUserPresetAndReturnsToDefaults)
{
    saveUserPreset ("Mine");
    auto box = makeBox();
    ASSERT_TRUE (box->deleteButton.isEnabled());

    box->deleteButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_FALSE (presetFile ("Mine").existsAsFile());
    EXPECT_TRUE (manager.currentName.isEmpty());
    EXPECT_TRUE (box->combo.getText().isEmpty());
    EXPECT_FALSE (box->deleteButton.isEnabled());
    EXPECT_EQ (listOf (box->combo).size(), 15u);
}

// The first, temporary box makes factory preset 1 current. The second box is built while Doomed
// still exists, so it lists it when the file is removed underneath.
TEST_F (BoxFixture, AFailedLoadShowsItsMessageAndKeepsTheCurrentName)
{
    saveUserPreset ("Doomed");
    choose (*makeBox(), manager.factoryNames[1]);
    auto box = makeBox();
    ASSERT_TRUE (presetFile ("Doomed").deleteFile());

    choose (*box, "Doomed");
    EXPECT_TRUE (box->statusText.isNotEmpty());
    EXPECT_EQ (manager.currentName, manager.factoryNames[1]);
    EXPECT_EQ (box->combo.getText(), manager.factoryNames[1]);
    EXPECT_EQ (listOf (box->combo).size(), 15u);   // the rebuild dropped the missing file
}

// 17 = 15 + USER heading + Mine. The rescan runs on the 60th tick counted from the box's creation:
// 59 ticks show no change, one more shows the copy.
TEST_F (BoxFixture, FilesAddedOrRemovedByOthersAppearWithinSixtyTicks)
{
    saveUserPreset ("Mine");
    auto box = makeBox();
    ASSERT_EQ (listOf (box->combo).size(), 17u);

    ASSERT_TRUE (presetFile ("Mine").copyFileTo (presetFile ("Copied")));
    ticks (*box, 59);
    EXPECT_EQ (listOf (box->combo).size(), 17u);
    box->refresh();
    EXPECT_EQ (listOf (box->combo).size(), 18u);

    ASSERT_TRUE (presetFile ("Copied").deleteFile());
    ASSERT_TRUE (presetFile ("Mine").deleteFile());
    // With both files gone the next 60 ticks drop the USER heading too, back to 15.
    ticks (*box, 60);
    EXPECT_EQ (listOf (box->combo).size(), 15u);
}

// A fresh load leaves the mark off; a parameter change turns it on at the next refresh, and a save
// turns it off again.
TEST_F (BoxFixture, EditedMarkFollowsChangesSinceTheLastLoadOrSave)
{
    auto box = makeBox();
    choose (*box, manager.factoryNames[0]);
    box->refresh();
    EXPECT_FALSE (box->editedShown);

    const auto plain = zeqgrit::test::render (*box, 2.0f);
    setParam ("drive", 0.9f);
    box->refresh();
    EXPECT_TRUE (box->editedShown);
    const auto edited = zeqgrit::test::render (*box, 2.0f);
    // The render is at scale 2, so editedArea is doubled to find the mark's pixels.
    const auto mark = (box->editedArea * 2.0f).getSmallestIntegerContainer();
    EXPECT_GT (zeqgrit::test::litAmount (edited, mark), zeqgrit::test::litAmount (plain, mark) + 5.0);

    box->finishSave (1, "Tweaked");
    box->refresh();
    EXPECT_FALSE (box->editedShown);
}

// At 451 by 36: the 4 px side insets leave 443 wide; the caption sits at y 3, 11 high; the control
// row at y 16, 16 high, holds combo 4 to 358, save 363 to 407 and delete 411 to 447; the status
// line fills y 32 to 33.
TEST_F (BoxFixture, LayoutPlacesCaptionControlsAndStatusLine)
{
    auto box = makeBox();
    EXPECT_EQ (box->combo.getBounds(), juce::Rectangle<int> (4, 16, 354, 16));
    EXPECT_EQ (box->saveButton.getBounds(), juce::Rectangle<int> (363, 16, 44, 16));
    EXPECT_EQ (box->deleteButton.getBounds(), juce::Rectangle<int> (411, 16, 36, 16));
    EXPECT_EQ (box->captionArea, juce::Rectangle<float> (4.0f, 3.0f, 0.55f * 443.0f, 11.0f));
    EXPECT_FLOAT_EQ (box->editedArea.getRight(), 447.0f);
    EXPECT_EQ (box->statusArea, juce::Rectangle<float> (4.0f, 32.0f, 443.0f, 1.0f));
    EXPECT_EQ (box->captionPath.text, "PRESET");
    EXPECT_EQ (box->editedPath.text, "edited");

    // A taller box gives the control row 60 % of what is left under the caption.
    box->setBounds (0, 0, 451, 66);
    EXPECT_EQ (box->combo.getHeight(), 28);
    EXPECT_FLOAT_EQ (box->statusArea.getHeight(), 60.0f - 13.0f - 0.6f * 47.0f);

    EXPECT_EQ (box->getTitle(), "Presets");
    EXPECT_EQ (box->combo.getTitle(), "Preset");
    EXPECT_EQ (box->saveButton.getTitle(), "Save preset");
    EXPECT_EQ (box->deleteButton.getTooltip(), "Delete the selected user preset");
}

namespace
{
// The dialog sizes itself to the monitor that holds it, and a headless run has none: the test
// lends the framework one for its lifetime.
struct StandInDisplay
{
    // Appends one 1920 by 1080 main display at scale 1 and 96 dpi to the desktop's list, so the
    // dialog can size itself.
    StandInDisplay()
    {
        juce::Displays::Display display;
        display.totalArea = display.userArea = { 0, 0, 1920, 1080 };
        display.isMain = true;
        display.scale = 1.0;
        display.dpi = 96.0;
        displays().displays.add (display);
    }

    // Removes the last display, so it relies on nothing else having been appended during the test.
    ~StandInDisplay() { displays().displays.removeLast(); }

    // getDisplays returns a const reference; the cast allows the list to be edited.
    static juce::Displays& displays() { return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()); }
};
} // namespace

// The real AlertWindow is deleted with its box while still modal; its completion then arrives
// later from the message loop with result 0 and has to be ignored. A dialog replaced by a second
// SAVE completes late as well and must leave its successor open and modal.
TEST_F (BoxFixture, TheRealSaveDialogClosedWithTheBoxLeavesItsLateCompletionNothingToDo)
{
    StandInDisplay display;

    // The box's own dialog window, not the replaceable opener the other tests use.
    auto box = std::make_unique<PresetBox> (processor);
    box->setLookAndFeel (&lookAndFeel);
    box->setBounds (0, 0, 451, 36);
    saveUserPreset ("Mine");
    // Mine was saved after the box was built, so the list is rebuilt by hand; itemsBefore later
    // serves as the reference count for the second box, which lists the same presets.
    box->rebuildList();
    const auto itemsBefore = box->combo.getNumItems();

    auto& modal = *juce::ModalComponentManager::getInstance();
    box->saveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_NE (box->saveDialog, nullptr);
    // SafePointer turns null once the dialog is deleted, which is how its deletion is checked
    // after box.reset().
    juce::Component::SafePointer<juce::AlertWindow> dialog (box->saveDialog.get());
    EXPECT_TRUE (dialog->isCurrentlyModal (false));
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Mine");

    // A name typed and Return on its way: the box goes first.
    dialog->getTextEditor ("name")->setText ("Late", false);

    int completions = 0;
    int lateResult = -1;
    // An extra callback on the same dialog counts how many completions the modal manager delivers
    // and with what result.
    modal.attachCallback (dialog, juce::ModalCallbackFunction::create ([&] (int result)
    {
        ++completions;
        lateResult = result;
    }));

    box.reset();
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (completions, 0);
    EXPECT_EQ (modal.getNumModalComponents(), 0);

    // The modal machinery delivers the completion afterwards, from the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (lateResult, 0);

    // Nothing was saved under the typed name, the current name is unchanged, and a rescan finds
    // only Mine on disk.
    EXPECT_FALSE (presetFile ("Late").existsAsFile());
    EXPECT_EQ (manager.currentName, "Mine");
    manager.rescanUserPresets();
    EXPECT_EQ (manager.userNames, juce::StringArray ({ "Mine" }));

    // A dialog replaced by a second SAVE reports late too, and must not close its successor.
    auto second = std::make_unique<PresetBox> (processor);
    second->setLookAndFeel (&lookAndFeel);
    second->showSaveDialog();
    juce::Component::SafePointer<juce::AlertWindow> first (second->saveDialog.get());
    second->showSaveDialog();
    auto* current = second->saveDialog.get();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (first, nullptr);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (second->saveDialog.get(), current);
    EXPECT_TRUE (current->isCurrentlyModal (false));
    // An unchanged item count shows the late completion started no rebuild.
    EXPECT_EQ (second->combo.getNumItems(), itemsBefore);

    // Destroying the box also takes down the dialog it still holds, leaving no modal component.
    second.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
}
