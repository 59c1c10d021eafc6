/*
 * Three fixed tables of knob specifications, one for each row of the pedal face. Each is built as
 * a function-local static on its first call and returned by reference, so every later call shares
 * the same vector. An entry pairs a parameter id with a symbol, a caption, a size class and an
 * optional tooltip text.
 */
#include "editor/KnobTables.h"

#include "plugin/ParameterIDs.h"

namespace zeqgrit::pedal
{
namespace id = ParamIDs;

const std::vector<KnobSpec>& mainKnobSpecs()
{
    // Size class 0 throughout this row selects the large knob image. Only polarity and volume
    // carry a description; every other entry passes nullptr.
    static const std::vector<KnobSpec> specs {
        { id::drive,    "\xce\xb3", "drive", 0, nullptr },
        { id::polarity, "\xce\xb1", "\xcf\x86 \xe2\x86\x94 \xcf\x86^{-1}", 0,
          "which half of the wave gets the golden push" },
        { id::bias,     "\xce\xb2", "bias", 0, nullptr },
        { id::preCut,   "f_0", "pre-cut", 0, nullptr },
        { id::mix,      "m", "mix", 0, nullptr },
        { id::volume,   "A", "volume", 0, "how loud the effect comes out - the dry signal is not touched" },
    };
    return specs;
}

const std::vector<KnobSpec>& triodeKnobSpecs()
{
    // Every triode entry is size class 1, which knobImage maps to the medium knob rescaled from
    // the large one.
    static const std::vector<KnobSpec> specs {
        { id::stage2Gain, "g_2", "stage 2", 1, nullptr },
        { id::toneCut,    "f_c", "tone cut", 1, nullptr },
        { id::sag,        "s", "sag", 1, nullptr },
        { id::sagRelease, "\xcf\x84_s", "sag rel", 1, nullptr },
        { id::dynTone,    "d", "dyn tone", 1, nullptr },
        { id::octave,     "o", "octave", 1, nullptr },
        { id::drift,      "w", "drift", 1, nullptr },
        { id::starve,     "v", "starve", 1, nullptr },
        { id::cleanup,    "c", "clean-up", 1, nullptr },
    };
    return specs;
}

const std::vector<KnobSpec>& chordKnobSpecs()
{
    // Size class 2 falls through knobImage to the small knob image, as any value other than 0 or 1
    // would.
    static const std::vector<KnobSpec> specs {
        { id::xoverLow,  "f_1", "xover lo", 2, nullptr },
        { id::xoverHigh, "f_2", "xover hi", 2, nullptr },
        { id::bandTilt,  "t", "tilt", 2, nullptr },
        { id::chordKnee, "k", "knee", 2, nullptr },
    };
    return specs;
}
} // namespace zeqgrit::pedal
