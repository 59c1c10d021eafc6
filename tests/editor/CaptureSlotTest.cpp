#include "ComponentTestSupport.h"

#include "editor/CaptureSlot.h"
#include "editor/PedalLookAndFeel.h"
#include "capture/CaptureHost.h"
#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zeqgrit::pedal;

namespace
{
juce::File model (const char* name)
{
    return juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models").getChildFile (name);
}

// While this build has no capture runtime, every load fails with this message.
bool capturesReadable()
{
    zeqgrit::CaptureHost host;
    juce::String error;
    return host.load (model ("synth_linear_64.nam"), error) || error != "Capture files cannot be read by this build";
}

#define SKIP_UNLESS_CAPTURES_LOAD()                                      \
    do                                                                   \
    {                                                                    \
        if (! capturesReadable())                                        \
            GTEST_SKIP() << "this build cannot read capture files";      \
    } while (false)

struct SlotFixture : ::testing::Test
{
    zeqgrit::test::TempHome home;
    zeqgrit::test::TempFolder folder;
    ZeqGritAudioProcessor processor;
    PedalLookAndFeel lookAndFeel;

    // What the slot asked to show, in place of the native dialog.
    juce::FileChooser* shownChooser = nullptr;
    int shownFlags = 0;
    int shownCount = 0;

    std::unique_ptr<CaptureSlot> makeSlot (juce::Rectangle<int> bounds = { 0, 0, 360, 36 })
    {
        auto slot = std::make_unique<CaptureSlot> (processor);
        slot->showChooser = [this] (juce::FileChooser& chooser, int flags)
        {
            shownChooser = &chooser;
            shownFlags = flags;
            ++shownCount;
        };
        slot->setLookAndFeel (&lookAndFeel);
        slot->setBounds (bounds);
        return slot;
    }

    // The capture host's fields as a finished load leaves them. The slot only reads them, so its
    // display can be pinned whether or not this build reads capture files.
    void holdCapture (const juce::String& name, double modelRate = 48000.0)
    {
        auto& host = processor.captureHost;
        host.displayName = name;
        host.filePath = folder.file (name + ".nam").getFullPathName();
        host.modelSampleRate = modelRate;
        host.loaded = true;
        ++host.changeCount;
    }

    // A small capture file of the project's own: an impulse response of two taps, made at rate.
    juce::File writeCapture (const juce::String& name, double rate)
    {
        auto file = folder.file (name + ".nam");
        file.replaceWithText (R"({ "version": "0.5.4", "architecture": "Linear",)"
                              R"( "config": { "receptive_field": 2, "bias": false },)"
                              R"( "weights": [ 0.5, 0.25 ], "sample_rate": )" + juce::String (rate) + " }");
        return file;
    }

    juce::File brokenCapture()
    {
        auto file = folder.file ("broken.nam");
        file.replaceWithText ("{ \"architecture\": \"Linear\", \"config\": ");
        return file;
    }
};
} // namespace

TEST_F (SlotFixture, OpensShowingWhatTheCaptureHostHolds)
{
    auto empty = makeSlot ({});
    EXPECT_EQ (empty->infoText, "no capture loaded");
    EXPECT_FALSE (empty->loaded);
    EXPECT_FALSE (empty->clearButton.isEnabled());
    EXPECT_TRUE (empty->infoPath.path.isEmpty());   // not laid out yet

    holdCapture ("synth_linear_64");   // as a host state restore would leave it

    auto full = makeSlot ({});
    EXPECT_EQ (full->infoText, "synth_linear_64");
    EXPECT_TRUE (full->loaded);
    EXPECT_TRUE (full->clearButton.isEnabled());

    full->setBounds (0, 0, 360, 36);
    EXPECT_FALSE (full->infoPath.path.isEmpty());
    EXPECT_EQ (full->infoPath.text, "synth_linear_64");
}

TEST_F (SlotFixture, LayoutPutsCaptionOverButtonsAndInfoLine)
{
    auto slot = makeSlot();

    // The caption row reaches its 11 px at a height of about 32.4 px.
    EXPECT_EQ (slot->loadButton.getBounds(), juce::Rectangle<int> (1, 12, 74, 24));
    EXPECT_EQ (slot->clearButton.getBounds(), juce::Rectangle<int> (79, 12, 46, 24));
    EXPECT_FLOAT_EQ (slot->infoArea.getX(), 1.0f + 74.0f + 4.0f + 0.62f * 74.0f + 7.0f);
    EXPECT_FLOAT_EQ (slot->infoArea.getRight(), 359.0f);
    EXPECT_FALSE (slot->captionPath.path.isEmpty());
    EXPECT_EQ (slot->captionPath.text, "CAPTURE");

    struct Case
    {
        int height;
        int rowTop;
    };

    // Below 32.4 px the caption takes 0.34 of the height, then one empty pixel.
    const Case cases[] = { { 20, 8 }, { 30, 11 }, { 33, 12 }, { 60, 12 } };

    for (const auto& c : cases)
    {
        slot->setBounds (0, 0, 360, c.height);
        EXPECT_EQ (slot->loadButton.getY(), c.rowTop) << c.height;
        EXPECT_EQ (slot->loadButton.getBottom(), c.height) << c.height;
    }

    // A narrow slot: the LOAD button takes 30 % of the row.
    slot->setBounds (0, 0, 102, 36);
    EXPECT_EQ (slot->loadButton.getWidth(), 30);
}

TEST_F (SlotFixture, LoadOpensANewChooserForCaptureFiles)
{
    auto slot = makeSlot();
    slot->loadButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_EQ (shownCount, 1);
    EXPECT_EQ (shownChooser, slot->chooser.get());
    EXPECT_EQ (shownFlags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    // A second press shows a fresh chooser in place of the first.
    slot->chooseCapture();
    EXPECT_EQ (shownCount, 2);
    EXPECT_EQ (shownChooser, slot->chooser.get());
}

TEST_F (SlotFixture, CancellingTheChooserChangesNothing)
{
    holdCapture ("synth_linear_64");
    auto slot = makeSlot();
    slot->errorText = "kept";

    slot->chooseCapture();
    slot->loadChosenCapture (*slot->chooser);   // a chooser that returned nothing

    EXPECT_TRUE (processor.captureHost.loaded.load());
    EXPECT_EQ (slot->infoText, "synth_linear_64");
    EXPECT_EQ (slot->errorText, "kept");
}

TEST_F (SlotFixture, AChosenFileLoadsAndAFailedOneKeepsThePreviousCapture)
{
    SKIP_UNLESS_CAPTURES_LOAD();
    auto slot = makeSlot();
    slot->loadChosenFile (model ("synth_linear_64.nam"));
    EXPECT_TRUE (slot->loaded);
    EXPECT_EQ (slot->infoText, "synth_linear_64");
    EXPECT_EQ (slot->infoPath.text, "synth_linear_64");
    EXPECT_TRUE (slot->clearButton.isEnabled());
    EXPECT_TRUE (slot->errorText.isEmpty());

    slot->loadChosenFile (brokenCapture());
    EXPECT_TRUE (slot->loaded);
    EXPECT_EQ (slot->infoText, "synth_linear_64");
    EXPECT_TRUE (slot->clearButton.isEnabled());
    EXPECT_EQ (processor.captureHost.displayName, "synth_linear_64");

    // The note keeps the start of the loader's message, counted in characters.
    juce::String fullError;
    processor.loadNamModel (brokenCapture(), fullError);
    ASSERT_GT (fullError.length(), 0);
    EXPECT_EQ (slot->errorText, fullError.substring (0, 52));
    EXPECT_LE (slot->errorText.length(), 52);
    EXPECT_FALSE (slot->notePath.path.isEmpty());

    // A later success empties it.
    slot->loadChosenFile (model ("lstm.nam"));
    EXPECT_EQ (slot->infoText, "lstm");
    EXPECT_TRUE (slot->errorText.isEmpty());
    EXPECT_TRUE (slot->notePath.path.isEmpty());
}

TEST_F (SlotFixture, ClearEmptiesTheSlotAtOnce)
{
    holdCapture ("synth_linear_64");
    auto slot = makeSlot();
    slot->loadChosenFile (brokenCapture());
    ASSERT_TRUE (slot->errorText.isNotEmpty());
    ASSERT_TRUE (slot->loaded);

    slot->clearButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_FALSE (processor.captureHost.loaded.load());
    EXPECT_FALSE (slot->loaded);
    EXPECT_EQ (slot->infoText, "no capture loaded");
    EXPECT_EQ (slot->infoPath.text, "no capture loaded");
    EXPECT_FALSE (slot->clearButton.isEnabled());
    EXPECT_TRUE (slot->errorText.isEmpty());
}

TEST_F (SlotFixture, ACaptureChangedElsewhereShowsOnTheNextCheck)
{
    auto slot = makeSlot();
    holdCapture ("synth_linear_64");
    EXPECT_FALSE (slot->loaded);

    slot->refreshIfChanged();
    EXPECT_TRUE (slot->loaded);
    EXPECT_EQ (slot->infoText, "synth_linear_64");

    processor.clearNamModel();
    slot->refreshIfChanged();
    EXPECT_FALSE (slot->loaded);
    EXPECT_EQ (slot->infoText, "no capture loaded");
}

TEST_F (SlotFixture, InfoLineIsRebuiltOnlyWhenItsTextChanges)
{
    auto slot = makeSlot();
    slot->infoPath.path.clear();   // what a rebuild would fill again

    slot->refreshInfo();
    slot->refreshIfChanged();
    EXPECT_TRUE (slot->infoPath.path.isEmpty());

    holdCapture ("lstm");
    slot->refreshInfo();
    EXPECT_FALSE (slot->infoPath.path.isEmpty());

    // A new size rebuilds it even with the same text.
    slot->infoPath.path.clear();
    slot->setBounds (0, 0, 300, 36);
    EXPECT_FALSE (slot->infoPath.path.isEmpty());
}

TEST_F (SlotFixture, ACaptureAtAnotherRateGetsANoteUntilItIsReplacedOrCleared)
{
    auto slot = makeSlot();
    holdCapture ("slow", 44100.0);
    slot->refreshInfo();
    EXPECT_EQ (slot->errorText, "made at 44.1 kHz, session is 48.0");
    EXPECT_FALSE (slot->notePath.path.isEmpty());

    // Within 1 Hz is the same rate.
    slot->clearCapture();
    holdCapture ("close", 48000.9);
    slot->refreshInfo();
    EXPECT_TRUE (slot->errorText.isEmpty());

    // A failed load's message is not overwritten by the note.
    slot->clearCapture();
    holdCapture ("slow", 44100.0);
    slot->loadChosenFile (brokenCapture());
    EXPECT_FALSE (slot->errorText.startsWith ("made at"));

    // A capture without a rate of its own gets no note.
    slot->clearCapture();
    holdCapture ("unknown", 0.0);
    slot->refreshInfo();
    EXPECT_TRUE (slot->errorText.isEmpty());
}

TEST_F (SlotFixture, ALoadedCaptureMadeAtAnotherRateGetsANote)
{
    SKIP_UNLESS_CAPTURES_LOAD();
    auto slot = makeSlot();
    slot->loadChosenFile (model ("synth_lstm_1x24_44k1.nam"));
    EXPECT_EQ (slot->errorText, "made at 44.1 kHz, session is 48.0");
    EXPECT_FALSE (slot->notePath.path.isEmpty());

    // A capture at the session's rate clears it, and one cleared elsewhere hides it.
    slot->loadChosenFile (model ("synth_linear_64.nam"));
    EXPECT_TRUE (slot->errorText.isEmpty());

    slot->loadChosenFile (model ("synth_lstm_1x24_44k1.nam"));
    processor.clearNamModel();
    slot->refreshIfChanged();
    EXPECT_TRUE (slot->notePath.path.isEmpty());
}

TEST_F (SlotFixture, LoadedAndEmptySlotsDrawTheirInfoLineDifferently)
{
    auto slot = makeSlot();
    const auto underline = juce::Rectangle<int> ((int) slot->infoArea.getX() + 1, (int) slot->infoArea.getBottom() - 1,
                                                 (int) slot->infoArea.getWidth() - 2, 1);
    const auto empty = zeqgrit::test::render (*slot);

    holdCapture ("synth_linear_64");
    slot->refreshInfo();
    const auto full = zeqgrit::test::render (*slot);

    EXPECT_GT (zeqgrit::test::litAmount (full, underline), zeqgrit::test::litAmount (empty, underline));
    const auto info = slot->infoArea.getSmallestIntegerContainer().withTrimmedBottom (2);
    EXPECT_GT (zeqgrit::test::litAmount (full, info), 0.0);
    EXPECT_GT (zeqgrit::test::litAmount (empty, info), 0.0);

    EXPECT_EQ (slot->getTitle(), "Capture");
    EXPECT_EQ (slot->loadButton.getTitle(), "Load capture");
    EXPECT_EQ (slot->clearButton.getTooltip(), "Empty the capture slot");
}

namespace
{
// How a capture can be replaced behind the slot's back, as a host or the preset box does it:
// each way is recorded while `capture` is loaded and replayed later.
struct Replacement
{
    const char* way;
    std::function<std::function<void()> (ZeqGritAudioProcessor&)> record;
};

const Replacement replacements[] = {
    { "preset",
      [] (ZeqGritAudioProcessor& processor)
      {
          juce::String error;
          const auto name = "with " + processor.captureHost.displayName;
          EXPECT_TRUE (processor.presetManager.savePreset (name, error)) << error;
          return std::function<void()> ([&processor, name]
          {
              juce::String loadError;
              EXPECT_TRUE (processor.presetManager.loadPreset (name, loadError)) << loadError;
          });
      } },
    { "host state",
      [] (ZeqGritAudioProcessor& processor)
      {
          juce::MemoryBlock state;
          processor.getStateInformation (state);
          return std::function<void()> ([&processor, state]
          {
              processor.setStateInformation (state.getData(), (int) state.getSize());
          });
      } },
};
} // namespace

TEST_F (SlotFixture, ACaptureReplacedByAPresetOrAHostStateBringsItsOwnNameNoteAndMessage)
{
    const auto slow = writeCapture ("slow", 44100.0);
    const auto even = writeCapture ("even", 48000.0);

    for (const auto& replacement : replacements)
    {
        SCOPED_TRACE (replacement.way);
        auto slot = makeSlot();
        juce::String error;

        ASSERT_TRUE (processor.loadNamModel (even, error)) << error;
        const auto bringEven = replacement.record (processor);
        ASSERT_TRUE (processor.loadNamModel (slow, error)) << error;
        const auto bringSlow = replacement.record (processor);

        // The slot shows the slow capture with its note...
        slot->refreshIfChanged();
        EXPECT_EQ (slot->infoText, "slow");
        EXPECT_EQ (slot->errorText, "made at 44.1 kHz, session is 48.0");

        // ...until the other one replaces it while loaded: its name, and no note.
        bringEven();
        ASSERT_TRUE (processor.captureHost.loaded.load());
        slot->refreshIfChanged();
        EXPECT_EQ (slot->infoText, "even");
        EXPECT_EQ (slot->infoPath.text, "even");
        EXPECT_TRUE (slot->errorText.isEmpty());
        EXPECT_TRUE (slot->notePath.path.isEmpty());

        // A failed load's message goes once another capture has loaded in its place, and the
        // slow capture brings its note back.
        slot->loadChosenFile (brokenCapture());
        ASSERT_TRUE (slot->errorText.isNotEmpty());
        bringSlow();
        slot->refreshIfChanged();
        EXPECT_EQ (slot->infoText, "slow");
        EXPECT_EQ (slot->errorText, "made at 44.1 kHz, session is 48.0");
        EXPECT_EQ (slot->notePath.text, slot->errorText);

        processor.clearNamModel();
    }
}

TEST_F (SlotFixture, TheRateNoteFollowsTheSessionRate)
{
    auto slot = makeSlot();
    slot->loadChosenFile (writeCapture ("slow", 44100.0));
    EXPECT_EQ (slot->errorText, "made at 44.1 kHz, session is 48.0");

    struct Case
    {
        double sessionRate;
        const char* note;
    };

    const Case cases[] = {
        { 44100.0, "" },
        { 96000.0, "made at 44.1 kHz, session is 96.0" },
        { 88200.0, "made at 44.1 kHz, session is 88.2" },
        { 44100.5, "" },
    };

    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.sessionRate, 512);
        slot->refreshIfChanged();
        EXPECT_EQ (slot->errorText, c.note) << c.sessionRate;
        EXPECT_EQ (slot->notePath.text, c.note) << c.sessionRate;
    }

    // A failed load's message is not a note on the rate: a new rate leaves it.
    slot->loadChosenFile (brokenCapture());
    const auto message = slot->errorText;
    ASSERT_FALSE (message.startsWith ("made at"));
    processor.prepareToPlay (48000.0, 512);
    slot->refreshIfChanged();
    EXPECT_EQ (slot->errorText, message);
}
