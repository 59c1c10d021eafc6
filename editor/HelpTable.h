#pragma once

namespace zeqgrit::pedal
{
/** One row of the help overlay: which control it explains, how its live copy is built, and the
    texts shown beside it. Texts are UTF-8; a null field holds no text. */
struct HelpTopic
{
    enum Kind
    {
        knob = 0,
        twoWaySwitch = 1,
        bandRocker = 2,
        footswitch = 3
    };

    Kind kind;
    const char* paramId;
    const char* symbol;   // the knob's symbol in script markup (knobs only)
    const char* label;    // the control's short name, shown upper-cased as the row's title
    const char* optionA;  // left side of the two-way switch, on label of the rocker, footswitch label
    const char* optionB;  // right side of the two-way switch, off label of the rocker
    const char* text;     // the description
    const char* extra;    // a knob caption that replaces label under the demo knob
};

/** Every control of the pedal has a row, in the order the face shows them. */
inline constexpr int numHelpTopics = 24;

/** The help row at index 0 to numHelpTopics - 1. */
const HelpTopic& getHelpTopic (int index);
} // namespace zeqgrit::pedal
