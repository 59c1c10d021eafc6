/*
 * Builds the 32 host parameters from compact specs. Each add helper wraps one spec in a framework
 * parameter and appends it, so the order of the calls in createParameterLayout is the order in
 * which hosts list the parameters. Floats take their range, step, skew, default, unit label and
 * automatable flag from a FloatSpec. Switches take only a default and that flag, and choices only
 * a default index. formatPolarity is the one custom value-to-text function, and only polarity uses
 * it.
 */
#include "plugin/ParameterLayout.h"
#include "plugin/ParameterIDs.h"

namespace zeqgrit
{
namespace
{
    // Within this of zero the shaper is symmetric, and the text says so rather than show a sign.
    constexpr float polarityNeutralBand = 0.03f;

    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    using FloatAttributes = juce::AudioParameterFloatAttributes;
    using BoolAttributes = juce::AudioParameterBoolAttributes;

    // Every parameter shares version hint 1. The same string is the ID that the host state stores
    // and the key that getParameter looks up.
    juce::ParameterID idOf (const char* id) { return { id, 1 }; }

    // The fields are in brace-list order. A step of 0 makes a range continuous, and a skew below 1
    // gives the low end more of the travel. For Pre-Cut (80 to 1200 Hz, skew 0.5), normalised 0.5
    // maps to 80 + 1120 × 0.5² = 360 Hz.
    struct FloatSpec
    {
        const char* id;
        const char* name;
        float minimum, maximum, step, skew, defaultValue;
        const char* label;
        bool automatable;
    };

    void addFloat (Layout& layout, const FloatSpec& spec, FloatAttributes attributes = {})
    {
        // The spec's label and automatable flag are set on top of what the caller passed. A
        // caller's value-text function survives, but the caller cannot override those two.
        attributes = attributes.withLabel (spec.label).withAutomatable (spec.automatable);
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            idOf (spec.id), spec.name,
            juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step, spec.skew),
            spec.defaultValue, attributes));
    }

    void addSwitch (Layout& layout, const char* id, const char* name, bool defaultValue, bool automatable)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (
            idOf (id), name, defaultValue, BoolAttributes().withAutomatable (automatable)));
    }

    void addChoice (Layout& layout, const char* id, const char* name, juce::StringArray choices, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, defaultIndex));
    }
} // namespace

// Values within ±0.03, ends included, print the neutral text. Anything else prints a sign, the
// magnitude rounded to two places and that side's suffix, so 0.35 prints "+0.35" and -1 prints
// "-1.00". Rounding comes after the band test, so 0.034 lies outside the band yet prints "+0.03".
juce::String formatPolarity (float value)
{
    if (std::abs (value) <= polarityNeutralBand)
        return juce::String::fromUTF8 ("0.00 \xe2\x88\x85");

    const bool positive = value > 0.0f;
    return juce::String (positive ? "+" : "-")
         + juce::String (std::abs (value), 2)
         + juce::String::fromUTF8 (positive ? " \xcf\x86" : " \xcf\x86^{-1}");
}

Layout createParameterLayout()
{
    namespace id = ParamIDs;
    constexpr bool yes = true, no = false;

    Layout layout;

    addFloat (layout, { id::drive,    "Drive",    0.0f,   40.0f,   0.01f,  phi,  12.38f,  "dB", yes });
    // Polarity's step is 0, so any value in -1..1 is kept unrounded.
    addFloat (layout, { id::polarity, "Polarity", -1.0f,  1.0f,    0.0f,   1.0f, 1.0f,    "",   yes },
              FloatAttributes().withStringFromValueFunction ([] (float v, int) { return formatPolarity (v); }));
    addFloat (layout, { id::bias,     "Bias",     0.0f,   0.618f,  0.001f, 1.0f, 0.3f,    "",   yes });
    addFloat (layout, { id::preCut,   "Pre-Cut",  80.0f,  1200.0f, 1.0f,   0.5f, 200.0f,  "Hz", yes });
    addFloat (layout, { id::volume,   "Volume",   -60.0f, 12.0f,   0.1f,   1.0f, 0.0f,    "dB", yes });
    addFloat (layout, { id::mix,      "Mix",      0.0f,   1.0f,    0.001f, 1.0f, 1.0f,    "",   yes });
    // Choices store their index: Valve Mode defaults to index 1 (triode) and Chord Bands to index
    // 0 (two bands).
    addChoice (layout, id::valveMode, "Valve Mode", { "tanh", "triode" }, 1);
    addFloat (layout, { id::stage2Gain, "Stage 2",     -12.0f, 12.0f,   0.01f,  1.0f, -3.0f,     "dB", yes });
    addFloat (layout, { id::toneCut,    "Tone Cut",    1000.0f, 8000.0f, 1.0f,  0.5f, 4000.0f,   "Hz", yes });
    addFloat (layout, { id::sag,        "Sag",         0.0f,   1.0f,    0.001f, 1.0f, 0.4f,      "",   yes });
    // 150 ms times the golden ratio, as the nearest single-precision value.
    addFloat (layout, { id::sagRelease, "Sag Release", 50.0f,  600.0f,  1.0f,   0.5f, 242.7051f, "ms", yes });
    addFloat (layout, { id::dynTone,    "Dyn Tone",    0.0f,   1.0f,    0.001f, 1.0f, 0.3f,      "",   yes });
    addFloat (layout, { id::octave,     "Octave",      0.0f,   3.0f,    0.001f, 1.0f, 0.0f,      "",   yes });
    addFloat (layout, { id::drift,      "Drift",       0.0f,   1.0f,    0.001f, 1.0f, 0.2f,      "",   yes });
    addFloat (layout, { id::namMix,     "NAM Mix",     0.0f,   1.0f,    0.001f, 1.0f, 1.0f,      "",   yes });
    addFloat (layout, { id::starve,     "Starve",      0.0f,   1.0f,    0.001f, 1.0f, 0.0f,      "",   yes });
    addFloat (layout, { id::cleanup,    "Clean-up",    0.0f,   1.0f,    0.001f, 1.0f, phiInverse, "",  yes });
    addSwitch (layout, id::chordMode, "Chord Mode", false, yes);
    addChoice (layout, id::chordBands, "Chord Bands", { "2", "3" }, 0);
    addFloat (layout, { id::xoverLow,  "Crossover Low",  120.0f, 600.0f,  1.0f,   0.6f, 300.0f,  "Hz", yes });
    addFloat (layout, { id::xoverHigh, "Crossover High", 800.0f, 3000.0f, 1.0f,   0.6f, 1500.0f, "Hz", yes });
    addFloat (layout, { id::bandTilt,  "Band Tilt",      -1.0f,  1.0f,    0.001f, 1.0f, 0.0f,    "",   yes });
    addFloat (layout, { id::chordKnee, "Chord Knee",     0.0f,   1.0f,    0.001f, 1.0f, 0.3f,    "",   yes });
    // From here on nothing is automatable. After a restore, setStateInformation forces Bypass,
    // Test Tone, Play Sample and Chord Test off whatever the state held, so their defaults matter
    // only for a new instance.
    addSwitch (layout, id::bypass, "Bypass",        false, no);
    addSwitch (layout, id::uiMode, "Analysis View", false, no);
    addSwitch (layout, id::tone,   "Test Tone",     false, no);
    // With skew 0.35, normalised 0.5 lands at 20 + 1980 × 0.5^(1/0.35), about 293 Hz.
    addFloat (layout, { id::toneHz,    "Tone Freq",  20.0f,  2000.0f, 0.1f, 0.35f, 110.0f, "Hz",   no });
    addFloat (layout, { id::toneLevel, "Tone Level", -40.0f, 0.0f,    0.1f, 1.0f,  -12.0f, "dBFS", no });
    addSwitch (layout, id::sample, "Play Sample", false, no);
    addFloat (layout, { id::sampleLevel, "Sample Level", -40.0f, 6.0f, 0.1f, 1.0f, -6.0f, "dB", no });
    // This is the only switch that starts on.
    addSwitch (layout, id::sampleLoop, "Loop Sample", true, no);
    addSwitch (layout, id::chordTest,  "Chord Test",  false, no);

    return layout;
}
} // namespace zeqgrit
