// The presets built into the module. Values are real values in each parameter's own unit; every
// one lies inside its parameter's range and on its step.

#include "presets/PresetManager.h"
#include "plugin/ParameterIDs.h"

namespace zeqgrit
{
const std::vector<FactoryPreset>& PresetManager::factoryPresets()
{
    namespace id = ParamIDs;

    // "valveMode" 0 is tanh (the default is triode); "chordBands" 0 is two bands, 1 three. The
    // polarities 0.6489357, 0.7416408 and 0.927051 are 1.05, 1.2 and 1.5 times 1/phi.
    static const std::vector<FactoryPreset> table {
        { "Origin",         { { id::valveMode, 0.0f }, { id::drive, 35.0f }, { id::volume, -6.0f } } },
        { "Never Clean",    { { id::valveMode, 0.0f }, { id::drive, 2.0f }, { id::polarity, 1.0f }, { id::bias, 0.2f },
                              { id::preCut, 120.0f } } },
        { "Clean Edge",     { { id::drive, 3.0f }, { id::polarity, 0.6489357f }, { id::bias, 0.15f }, { id::preCut, 150.0f },
                              { id::stage2Gain, -6.0f }, { id::sag, 0.2f }, { id::dynTone, 0.5f } } },
        { "Twin Triode",    { { id::drive, 14.0f }, { id::polarity, 0.7416408f }, { id::bias, 0.3f }, { id::stage2Gain, -3.0f },
                              { id::sag, 0.4f }, { id::toneCut, 4000.0f }, { id::volume, -3.0f } } },
        { "Sag Bloom",      { { id::drive, 22.0f }, { id::bias, 0.45f }, { id::sag, 0.9f }, { id::sagRelease, 420.0f },
                              { id::dynTone, 0.45f } } },
        { "Chord Rig",      { { id::drive, 20.0f }, { id::chordMode, 1.0f }, { id::chordBands, 1.0f }, { id::xoverLow, 300.0f },
                              { id::xoverHigh, 1500.0f }, { id::chordKnee, 0.3f }, { id::volume, -4.0f } } },
        { "Bass Fuzz",      { { id::drive, 24.0f }, { id::preCut, 80.0f }, { id::chordMode, 1.0f }, { id::chordBands, 0.0f },
                              { id::xoverLow, 180.0f }, { id::bandTilt, -0.6f }, { id::sag, 0.6f }, { id::volume, -7.0f } } },
        { "Starved Octave", { { id::drive, 38.0f }, { id::polarity, 1.0f }, { id::bias, 0.6f }, { id::preCut, 220.0f },
                              { id::stage2Gain, 6.0f }, { id::octave, 1.5f }, { id::starve, 0.7f }, { id::sag, 0.8f },
                              { id::sagRelease, 200.0f }, { id::drift, 0.6f }, { id::dynTone, 0.5f }, { id::toneCut, 3200.0f },
                              { id::volume, 8.0f } } },
        { "Octave Up",      { { id::drive, 18.0f }, { id::polarity, 0.927051f }, { id::bias, 0.5f }, { id::octave, 2.19f },
                              { id::stage2Gain, 1.5f }, { id::volume, -4.5f } } },
        { "Big Bee",        { { id::valveMode, 0.0f }, { id::drive, 40.0f }, { id::polarity, 1.0f }, { id::bias, 0.618f },
                              { id::volume, -6.3f } } },
        { "Odd Symmetry",   { { id::drive, 20.0f }, { id::polarity, 0.0f }, { id::bias, 0.0f }, { id::stage2Gain, -2.0f },
                              { id::preCut, 160.0f }, { id::volume, -7.5f } } },
        { "Mirror Lean",    { { id::drive, 24.0f }, { id::polarity, -1.0f }, { id::bias, 0.3f }, { id::stage2Gain, -3.0f },
                              { id::sag, 0.4f }, { id::toneCut, 3600.0f }, { id::volume, -6.0f } } },
        { "Counter Bias",   { { id::drive, 30.0f }, { id::polarity, -0.5f }, { id::bias, 0.5f }, { id::sag, 0.6f },
                              { id::sagRelease, 300.0f }, { id::toneCut, 3000.0f }, { id::volume, -5.0f } } },
        { "Half Lean",      { { id::drive, 16.0f }, { id::polarity, 0.35f }, { id::bias, 0.2f }, { id::preCut, 250.0f },
                              { id::dynTone, 0.4f }, { id::volume, -2.5f } } },
    };

    // The returned reference stays valid until static destruction at program exit. A preset added
    // to the table must keep each value inside its parameter's range and on its step.
    return table;
}
} // namespace zeqgrit
