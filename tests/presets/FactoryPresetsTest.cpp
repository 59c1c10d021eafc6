/*
 * Checks the built-in preset table: its fourteen names in order, a single shared table, and values
 * inside each parameter's range and on its step. It also checks what loading each preset does:
 * every listed parameter returns to its default, the preset's own values are applied, the preset
 * becomes current and unedited, and any loaded capture is dropped. An index past the table only
 * resets parameters. The fixture supplies the processor, the preset manager, an error string and
 * value helpers.
 */
#include "PresetFixture.h"

#include "plugin/ParameterIDs.h"

namespace
{
using zeqgrit::PresetManager;
using zeqgrit::test::PresetFixture;
namespace id = zeqgrit::ParamIDs;

// A subclass only so these tests are grouped under their own name.
class FactoryPresetsTest : public PresetFixture {};

TEST_F (FactoryPresetsTest, ListsTheFourteenPresetsInTableOrder)
{
    const juce::StringArray expected { "Origin", "Never Clean", "Clean Edge", "Twin Triode", "Sag Bloom", "Chord Rig", "Bass Fuzz",
                                       "Starved Octave", "Octave Up", "Big Bee", "Odd Symmetry", "Mirror Lean", "Counter Bias", "Half Lean" };
    EXPECT_EQ (presets.factoryNames, expected);

    const auto& table = PresetManager::factoryPresets();
    ASSERT_EQ (table.size(), 14u);
    // Two calls return the same address, so the table is not rebuilt per call.
    EXPECT_EQ (&table, &PresetManager::factoryPresets());   // built once, shared

    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (juce::String (table[i].name), expected[(int) i]);
}

TEST_F (FactoryPresetsTest, EveryValueLiesInItsRangeAndOnItsStep)
{
    const auto& listed = presets.getListedParameters();

    for (const auto& preset : PresetManager::factoryPresets())
    {
        for (const auto& [parameterID, value] : preset.values)
        {
            SCOPED_TRACE (juce::String (preset.name) + " " + parameterID);
            auto* p = processor.parameters.getParameter (parameterID);
            ASSERT_NE (p, nullptr);
            // Every parameter a preset sets must be one the manager lists, so no preset touches a
            // hidden parameter.
            EXPECT_TRUE (listed.contains (p));

            const auto& range = p->getNormalisableRange();
            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);
            // The tolerance is 1% of the step; for a step of 0 it is 0, so snapping must return
            // the value unchanged.
            EXPECT_NEAR (range.snapToLegalValue (value), value, range.interval > 0 ? range.interval * 0.01f : 0.0f);
        }
    }
}

TEST_F (FactoryPresetsTest, EachPresetSetsItsValuesOverDefaultsAndDropsTheCapture)
{
    for (const auto& preset : PresetManager::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // Scrambling first means any parameter the load fails to reset shows up; marking clean
        // makes the edited check below meaningful.
        scrambleListedParameters();
        presets.markClean();

        ASSERT_TRUE (presets.loadPreset (preset.name, error)) << error;
        EXPECT_EQ (error, "");
        EXPECT_EQ (presets.currentName, preset.name);
        EXPECT_FALSE (presets.updateEdited());
        EXPECT_FALSE (processor.captureHost.loaded);
        // The capture is cleared by setting the property to an empty string, not by removing it.
        EXPECT_TRUE (processor.parameters.state.hasProperty ("namModel"));
        EXPECT_EQ (processor.parameters.state.getProperty ("namModel").toString(), "");

        // Built from the preset's pairs for lookup; if an id were listed twice, the map would keep
        // the first.
        std::map<juce::String, float> named (preset.values.begin(), preset.values.end());

        for (auto* p : presets.getListedParameters())
        {
            const auto parameterID = p->getParameterID();
            const auto found = named.find (parameterID);
            // Parameters a preset does not name must be back at their defaults.
            const auto want = found != named.end() ? found->second : defaultReal (parameterID);
            // A value comes back through the range within half a step (some an ulp off).
            const auto step = p->getNormalisableRange().interval;
            // Half a step allows for the range round trip; steps of 0 use 1e-6 instead.
            EXPECT_NEAR (real (parameterID), want, step > 0 ? step * 0.5f : 1.0e-6f) << parameterID;
        }
    }
}

TEST_F (FactoryPresetsTest, SwitchesAndChoicesLandOnTheirIndices)
{
    // Reads normalised values, so a two-entry choice or a switch is exactly 0 or 1.
    auto normalised = [this] (const char* parameterID) { return param (parameterID).getValue(); };

    ASSERT_TRUE (presets.loadPreset ("Big Bee", error));
    EXPECT_EQ (normalised (id::valveMode), 0.0f);
    ASSERT_TRUE (presets.loadPreset ("Clean Edge", error));
    EXPECT_EQ (normalised (id::valveMode), 1.0f);   // defaults come first: triode again

    ASSERT_TRUE (presets.loadPreset ("Chord Rig", error));
    EXPECT_EQ (normalised (id::chordMode), 1.0f);
    EXPECT_EQ (normalised (id::chordBands), 1.0f);
    ASSERT_TRUE (presets.loadPreset ("Bass Fuzz", error));
    EXPECT_EQ (normalised (id::chordMode), 1.0f);
    EXPECT_EQ (normalised (id::chordBands), 0.0f);

    // Polarity has no step: its golden-ratio values arrive unchanged.
    ASSERT_TRUE (presets.loadPreset ("Twin Triode", error));
    EXPECT_FLOAT_EQ (param (id::polarity).convertFrom0to1 (normalised (id::polarity)), 0.7416408f);
}

// Index 14 is one past the last of the fourteen entries.
TEST_F (FactoryPresetsTest, AnIndexOutsideTheTableOnlyResetsTheParameters)
{
    scrambleListedParameters();
    processor.parameters.state.setProperty ("namModel", "kept", nullptr);
    presets.applyFactoryPreset (14);

    for (auto* p : presets.getListedParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getParameterID();

    // An out-of-range index leaves the capture property as it was.
    EXPECT_EQ (processor.parameters.state.getProperty ("namModel").toString(), "kept");
}

class FactoryPresetCaptureTest : public PresetFixture
{
protected:
    // Holds the copied capture file for the duration of the test.
    zeqgrit::test::TempFolder captures;
};

TEST_F (FactoryPresetCaptureTest, AFactoryPresetClearsAPlayingCapture)
{
    ZEQGRIT_LOAD_CAPTURE_OR_SKIP (copyCapture (captures.folder(), "amp.nam"));
    ASSERT_TRUE (presets.loadPreset ("Half Lean", error)) << error;
    // Loading a preset unloads the capture and empties both stored paths.
    EXPECT_FALSE (processor.captureHost.loaded);
    EXPECT_EQ (processor.captureHost.filePath, "");
    EXPECT_EQ (processor.getNamModelPath(), "");
}
} // namespace
