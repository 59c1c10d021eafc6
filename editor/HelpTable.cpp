/*
 * Holds the help overlay's rows as a compile-time array of numHelpTopics HelpTopic entries, and
 * hands them out by index through getHelpTopic. knobTopic fills the knob rows, leaving both option
 * fields null. The switch, rocker and footswitch rows are written out in full, because they use
 * the option fields instead of a symbol. HelpPanel reads these rows in index order. It picks the
 * demo control from kind and binds it through paramId, and it checks paramId against the bypass ID
 * to choose the footswitch's LED sense and body. The array's size is fixed by numHelpTopics. More
 * initializers than that will not compile. Fewer would leave the trailing rows value-initialized:
 * knob kind with null fields.
 */
#include "editor/HelpTable.h"

#include "plugin/ParameterIDs.h"

#include <array>
#include <cassert>
#include <cstddef>

namespace zeqgrit::pedal
{
namespace
{
namespace id = ParamIDs;

// Builds a knob row. extra, when given, becomes the caption under the demo knob in place of label.
constexpr HelpTopic knobTopic (const char* paramId, const char* symbol, const char* label, const char* text,
                               const char* extra = nullptr)
{
    // Fields follow HelpTopic's declaration order: kind, paramId, symbol, label, optionA, optionB,
    // text, extra. Both options are null for a knob.
    return { HelpTopic::knob, paramId, symbol, label, nullptr, nullptr, text, extra };
}

// Written for a player, not an engineer: what each control does to the sound and when to reach
// for it.
constexpr std::array<HelpTopic, numHelpTopics> helpTable {{
    knobTopic (id::drive, "\xce\xb3", "drive",
               "How hard the signal is pushed into the valve. Turn it up for more fuzz, and for more "
               "compression along with it."),
    knobTopic (id::polarity, "\xce\xb1", "polarity",
               "Which half of the wave takes the golden squeeze. Dead centre is perfectly even. Go either "
               "way and the two halves stop matching, which is what puts octave up harmonics in. Ctrl "
               "click snaps it back to the middle.",
               "\xcf\x86 \xe2\x86\x94 \xcf\x86^{-1}"),
    knobTopic (id::bias, "\xce\xb2", "bias",
               "Slides the valve off its resting point so one half of the wave clips before the other. "
               "Small amounts warm it. Large amounts get raspy."),
    knobTopic (id::preCut, "f_0", "pre-cut",
               "Thins the low end before the distortion rather than after. Wind it up when low notes "
               "turn to mud and the chord will come back."),
    knobTopic (id::mix, "m", "mix",
               "Fuzz against your dry signal. At zero the output is your input, sample for sample, so "
               "you can park a heavy setting and blend it in underneath."),
    knobTopic (id::volume, "A", "volume",
               "Output level of the fuzz only. It sits before the blend, so the dry side never moves and "
               "a quiet mix stays quiet."),
    { HelpTopic::twoWaySwitch, id::valveMode, nullptr, "valve", "TANH", "TRIODE",
      "TANH is the simpler of the two shapers. TRIODE models a pair of valves with a supply behind "
      "them. Every control in the row beside this switch belongs to TRIODE and does nothing on TANH, "
      "which is why they go dim.",
      nullptr },
    knobTopic (id::stage2Gain, "g_2", "stage 2",
               "Level handed from the first valve to the second. Push it and the second one does the "
               "clipping, which thickens the middle."),
    knobTopic (id::toneCut, "f_c", "tone cut",
               "The filter sitting between the two valves. Open it and the second valve gets the top end "
               "to chew on, which is most of the bite."),
    knobTopic (id::sag, "s", "sag",
               "How far the supply caves in when you dig in. This is the breathing a tired valve amp "
               "does. Notes bloom back up as it recovers."),
    knobTopic (id::sagRelease, "\xcf\x84_s", "sag rel",
               "How long the supply takes to come back. Short is a quick pump under picking. Long holds "
               "the whole chord down and lets it swell."),
    knobTopic (id::dynTone, "d", "dyn tone",
               "Ties the low cut to how hard you play. Soft passages keep their body, hard ones tighten "
               "up on their own."),
    knobTopic (id::octave, "o", "octave",
               "Folds the wave over on itself to add the note an octave up. It speaks clearest on low "
               "single notes and turns to grit as you climb or add strings. On a guitar, bring pre cut "
               "down to get more of it back."),
    knobTopic (id::drift, "w", "drift",
               "A slow wander in the valve's resting point, the way old glass never quite sits still. It "
               "moves over minutes, not seconds, so two takes are never identical."),
    knobTopic (id::starve, "v", "starve",
               "Pulls the supply voltage down. It squashes rather than gates, so a heavily starved pedal "
               "gets quieter and spongier instead of choking off."),
    knobTopic (id::cleanup, "c", "clean-up",
               "Backs the drive off when you play softly. Roll your guitar volume down and the pedal "
               "follows you clean, then piles back in when you dig."),
    knobTopic (id::namMix, "n", "nam mix",
               "Blends in a Neural Amp Modeler capture loaded in the slot above. With no file loaded this "
               "does nothing at all."),
    { HelpTopic::footswitch, id::chordMode, nullptr, "chord", "CHORD", nullptr,
      "Splits your signal by pitch and fuzzes each part on its own, then adds them back. Chords keep "
      "their shape instead of turning into one growl. It only earns its keep when the split lands "
      "between the notes you are playing.",
      nullptr },
    { HelpTopic::bandRocker, id::chordBands, nullptr, "bands", "3", "2",
      "How many parts the signal is cut into. Two is bass against everything else. Three adds a middle "
      "and is the one for chords across the neck.",
      nullptr },
    knobTopic (id::xoverLow, "f_1", "xover lo",
               "Where the bass part ends. Set it under the lowest note you want kept apart from the "
               "rest."),
    knobTopic (id::xoverHigh, "f_2", "xover hi",
               "Where the top part begins. Bring it down to give the treble strings their own path."),
    knobTopic (id::bandTilt, "t", "tilt",
               "Moves drive between the parts. Left drives the bass and leaves the top clean. Right does "
               "the opposite."),
    knobTopic (id::chordKnee, "k", "knee",
               "Rounds the peaks inside each part before they are added back together. It takes the edge "
               "off without touching the fuzz itself."),
    { HelpTopic::footswitch, id::bypass, nullptr, "bypass", "BYPASS", nullptr,
      "Passes your signal through untouched. The fuzz keeps running behind it and the two are "
      "crossfaded, so it never clicks and never clips the first note back in.",
      nullptr },
}};
} // namespace

// Returns a reference into the static table, so it stays valid for the whole program.
const HelpTopic& getHelpTopic (int index)
{
    // Index must be 0 to numHelpTopics - 1. The assert checks this only when NDEBUG is not
    // defined, and the array access itself does no bounds check.
    assert (index >= 0 && index < numHelpTopics);
    return helpTable[(std::size_t) index];
}
} // namespace zeqgrit::pedal
