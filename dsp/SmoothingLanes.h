#pragma once

namespace zeqgrit
{
/** Channels of the per-block buffer of ramped control values. The audio road fills one value per
    base-rate sample; the oversampled stages read lane[min (N - 1, i / 4)] for oversampled sample i. */
namespace SmoothingLane
{
    enum : int
    {
        driveGain = 0,   // linear
        polarity = 1,    // -1 to 1
        bias = 2,        // >= 0
        mix = 3,
        stage2Gain = 4,  // linear
        sag = 5,         // 0 to 1
        octave = 6,
        captureMix = 7,
        bandTilt = 8,    // -1 to 1
        chordKnee = 9,   // 0 to 1
        chordFade = 10,
        starve = 11,     // 0 to 1; 0 in a "tanh" block
        autoGain = 12,   // linear
        volume = 13,

        count = 14
    };
} // namespace SmoothingLane
} // namespace zeqgrit
