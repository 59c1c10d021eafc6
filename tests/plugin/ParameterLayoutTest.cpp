/*
 * Builds a fresh processor for each test and checks its parameter list against a table, row by row
 * and in host order. Each row gives the id, name, range, default, unit label, automation flag and
 * concrete parameter class. Further tests check the two choice lists, the custom polarity text and
 * its continuous range, the framework texts of other parameters, and the ceiling on bias. Since
 * row i is compared with parameter i, reordering either the table or the processor's parameters
 * fails the first test.
 */
#include "plugin/ParameterLayout.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Picks which concrete framework class a row's parameter must be, checked by the switch at the end
// of the first test.
enum class Kind { floating, choice, toggle };

struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    // Range fields are compared exactly with the parameter's NormalisableRange, so each literal
    // must equal the float the layout uses; the default is in real units and may lie off the step.
    float minimum, maximum, step, skew, defaultValue;
    const char* label;
    // False only for bypass and for the view and test-signal controls at the end of the table.
    bool automatable;
};

// The layout as the host and the preset files see it, in host order.
const Expected layoutTable[] = {
    { "drive",       "Drive",          Kind::floating, 0, 40, 0.01f, 1.618034f, 12.38f, "dB", true },
    { "polarity",    "Polarity",       Kind::floating, -1, 1, 0, 1, 1, "", true },
    { "bias",        "Bias",           Kind::floating, 0, 0.618f, 0.001f, 1, 0.3f, "", true },
    { "preCut",      "Pre-Cut",        Kind::floating, 80, 1200, 1, 0.5f, 200, "Hz", true },
    { "volume",      "Volume",         Kind::floating, -60, 12, 0.1f, 1, 0, "dB", true },
    { "mix",         "Mix",            Kind::floating, 0, 1, 0.001f, 1, 1, "", true },
    { "valveMode",   "Valve Mode",     Kind::choice,   0, 1, 1, 1, 1, "", true },
    { "stage2Gain",  "Stage 2",        Kind::floating, -12, 12, 0.01f, 1, -3, "dB", true },
    { "toneCut",     "Tone Cut",       Kind::floating, 1000, 8000, 1, 0.5f, 4000, "Hz", true },
    { "sag",         "Sag",            Kind::floating, 0, 1, 0.001f, 1, 0.4f, "", true },
    { "sagRelease",  "Sag Release",    Kind::floating, 50, 600, 1, 0.5f, 242.7051f, "ms", true },
    { "dynTone",     "Dyn Tone",       Kind::floating, 0, 1, 0.001f, 1, 0.3f, "", true },
    { "octave",      "Octave",         Kind::floating, 0, 3, 0.001f, 1, 0, "", true },
    { "drift",       "Drift",          Kind::floating, 0, 1, 0.001f, 1, 0.2f, "", true },
    { "namMix",      "NAM Mix",        Kind::floating, 0, 1, 0.001f, 1, 1, "", true },
    { "starve",      "Starve",         Kind::floating, 0, 1, 0.001f, 1, 0, "", true },
    { "cleanup",     "Clean-up",       Kind::floating, 0, 1, 0.001f, 1, 0.618034f, "", true },
    { "chordMode",   "Chord Mode",     Kind::toggle,   0, 1, 1, 1, 0, "", true },
    { "chordBands",  "Chord Bands",    Kind::choice,   0, 1, 1, 1, 0, "", true },
    { "xoverLow",    "Crossover Low",  Kind::floating, 120, 600, 1, 0.6f, 300, "Hz", true },
    { "xoverHigh",   "Crossover High", Kind::floating, 800, 3000, 1, 0.6f, 1500, "Hz", true },
    { "bandTilt",    "Band Tilt",      Kind::floating, -1, 1, 0.001f, 1, 0, "", true },
    { "chordKnee",   "Chord Knee",     Kind::floating, 0, 1, 0.001f, 1, 0.3f, "", true },
    { "bypass",      "Bypass",         Kind::toggle,   0, 1, 1, 1, 0, "", false },
    { "uiMode",      "Analysis View",  Kind::toggle,   0, 1, 1, 1, 0, "", false },
    { "tone",        "Test Tone",      Kind::toggle,   0, 1, 1, 1, 0, "", false },
    { "toneHz",      "Tone Freq",      Kind::floating, 20, 2000, 0.1f, 0.35f, 110, "Hz", false },
    { "toneLevel",   "Tone Level",     Kind::floating, -40, 0, 0.1f, 1, -12, "dBFS", false },
    { "sample",      "Play Sample",    Kind::toggle,   0, 1, 1, 1, 0, "", false },
    { "sampleLevel", "Sample Level",   Kind::floating, -40, 6, 0.1f, 1, -6, "dB", false },
    { "sampleLoop",  "Loop Sample",    Kind::toggle,   0, 1, 1, 1, 1, "", false },
    { "chordTest",   "Chord Test",     Kind::toggle,   0, 1, 1, 1, 0, "", false },
};

// The test framework constructs a new fixture for every TEST_F, so each test starts from the
// processor's defaults.
class ParameterLayout : public testing::Test
{
protected:
    ZeqGritAudioProcessor processor;
};

TEST_F (ParameterLayout, ListsTheThirtyTwoParametersInHostOrderWithTheirRangesAndDefaults)
{
    const auto& params = processor.getParameters();
    // Asserted first so the loop below never reads past the end of the table.
    ASSERT_EQ (params.size(), (int) std::size (layoutTable));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = layoutTable[i];
        SCOPED_TRACE (e.id);

        // Every parameter must be ranged; a failed assertion here ends the whole test, not just
        // this row.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        // A length limit of 100 is far above any name in the table, so the full name is compared.
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_EQ (p->isAutomatable(), e.automatable);
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, e.minimum);
        EXPECT_EQ (range.end, e.maximum);
        EXPECT_EQ (range.interval, e.step);
        EXPECT_EQ (range.skew, e.skew);
        // Skew applies from the range start, not from its midpoint.
        EXPECT_FALSE (range.symmetricSkew);

        // The framework snaps a default to its step ("sagRelease" 242.7051 starts at 243).
        const auto snappedDefault = range.snapToLegalValue (e.defaultValue);
        // Checks the normalised default the host reads; the next line checks the real value the
        // processor holds, which is the snapped one.
        EXPECT_EQ (p->getDefaultValue(), p->convertTo0to1 (e.defaultValue));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (e.id)->load(), snappedDefault);
        // Keeps the table honest: for sagRelease, |243 - 242.7051| = 0.2949, within half of step
        // 1; polarity has step 0, so its default must snap to itself exactly.
        EXPECT_LE (std::abs (snappedDefault - e.defaultValue), e.step / 2);

        // Has no default case, so adding a Kind without handling it here can raise a compiler
        // warning.
        switch (e.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case Kind::choice:   EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case Kind::toggle:   EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
        }
    }
}

// The defaults in the table pick the indices: valveMode 1 gives the second text, chordBands 0
// gives the first.
TEST_F (ParameterLayout, ChoicesOfferTheirTextsAndStartAtTriodeAndTwoBands)
{
    auto* valve = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("valveMode"));
    auto* bands = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("chordBands"));
    ASSERT_NE (valve, nullptr);
    ASSERT_NE (bands, nullptr);

    EXPECT_EQ (valve->choices, juce::StringArray ({ "tanh", "triode" }));
    EXPECT_EQ (valve->getCurrentChoiceName(), "triode");
    EXPECT_EQ (bands->choices, juce::StringArray ({ "2", "3" }));
    EXPECT_EQ (bands->getCurrentChoiceName(), "2");
}

// Values whose magnitude is at most 0.03 show the empty-set text, positives get a sign and the phi
// suffix, and negatives get the inverse suffix; every case shows two decimals.
TEST (FormatPolarity, ShowsSignTwoDecimalsAndTheGoldenRatioSymbol)
{
    const auto emptySet = juce::String::fromUTF8 ("0.00 \xe2\x88\x85");
    const auto phiText = [] (const char* number) { return juce::String (number) + juce::String::fromUTF8 (" \xcf\x86"); };
    const auto inverseText = [] (const char* number) { return juce::String (number) + juce::String::fromUTF8 (" \xcf\x86^{-1}"); };

    // The 0.03 and 0.0300001 cases pin the boundary: exactly 0.03 still counts as zero, and
    // anything above it does not.
    const std::pair<float, juce::String> cases[] = {
        { 1.0f, phiText ("+1.00") },
        { -1.0f, inverseText ("-1.00") },
        { -0.5f, inverseText ("-0.50") },
        { 0.618034f, phiText ("+0.62") },
        { 0.05f, phiText ("+0.05") },
        { 0.03f, emptySet },
        { -0.03f, emptySet },
        { 0.0f, emptySet },
        { 0.0300001f, phiText ("+0.03") },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (zeqgrit::formatPolarity (value), text) << value;
}

// Polarity has step 0, so 0.12345 survives the round trip to within 1e-6, and its text comes from
// formatPolarity.
TEST_F (ParameterLayout, PolarityIsContinuousAndUsesItsOwnTextWhileOthersKeepTheFrameworkTexts)
{
    auto* polarity = processor.parameters.getParameter ("polarity");
    polarity->setValueNotifyingHost (polarity->convertTo0to1 (0.12345f));
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("polarity")->load(), 0.12345f, 1e-6f);
    EXPECT_EQ (polarity->getCurrentValueAsText(), juce::String::fromUTF8 ("+0.12 \xcf\x86"));

    // The expected texts show as many decimals as each step: drive 0.01 gives 12.38, bias 0.001
    // gives 0.300, preCut 1 gives 200; switches read Off or On, and choices read their choice
    // name.
    const std::pair<const char*, const char*> texts[] = {
        { "drive", "12.38" }, { "bias", "0.300" }, { "preCut", "200" }, { "volume", "0.0" },
        { "valveMode", "triode" }, { "chordMode", "Off" }, { "sampleLoop", "On" }, { "toneLevel", "-12.0" },
    };

    for (const auto& [id, text] : texts)
        EXPECT_EQ (processor.parameters.getParameter (id)->getCurrentValueAsText(), text) << id;
}

// Bias's range ends at 0.618, so normalised 1.0 and an out-of-range 0.9 both land on that end.
TEST_F (ParameterLayout, BiasCannotExceedItsGoldenLimit)
{
    auto* bias = processor.parameters.getParameter ("bias");
    bias->setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("bias")->load(), 0.618f);
    EXPECT_FLOAT_EQ (bias->convertFrom0to1 (bias->convertTo0to1 (0.9f)), 0.618f);
}
} // namespace
