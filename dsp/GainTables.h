#pragma once

#include "dsp/GoldenRatio.h"

namespace zeqgrit
{
/** Measured loudness corrections in decibels: the twin-triode makeup over drive and polarity, and
    the chord bands' auto gain over drive, band count and valve mode. Pure functions of constant
    tables, safe on the audio thread. */
namespace GainTables
{
    inline constexpr int axisSize = 10;

    inline constexpr float driveAxisDb[axisSize] = { 0.0f, 3.0f, 6.0f, 10.0f, 14.0f, 20.0f, 26.0f, 30.0f, 35.0f, 40.0f };
    inline constexpr float polarityAxis[axisSize] = { -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, phiInverse, 0.75f, 1.0f };

    // One row per polarity axis value, one column per drive axis value.
    inline constexpr float makeupGrid[axisSize * axisSize] = {
        1.0063f, 0.9993f, 0.9873f, 1.4629f, 2.1043f, 2.1893f, 1.5692f, 1.3456f, 1.21f, 1.1234f,
        0.0354f, 0.0923f, 0.1301f, 0.6634f, 1.3685f, 1.5467f, 0.88f, 0.5581f, 0.355f, 0.2369f,
        -1.2782f, -1.1256f, -0.9975f, -0.3221f, 0.5736f, 0.9374f, 0.3038f, -0.0353f, -0.255f, -0.382f,
        -2.1121f, -1.8917f, -1.6921f, -0.8917f, 0.1931f, 0.8956f, 0.348f, 0.054f, -0.1433f, -0.2593f,
        -2.0942f, -1.8494f, -1.6459f, -0.8777f, 0.1619f, 0.9413f, 0.5243f, 0.2598f, 0.09f, -0.01f,
        -1.4004f, -1.1996f, -1.1019f, -0.6068f, 0.0427f, 0.5201f, 0.2401f, 0.0462f, -0.0799f, -0.1603f,
        -0.4608f, -0.3249f, -0.3659f, -0.1983f, 0.0257f, 0.1558f, -0.0377f, -0.1627f, -0.2542f, -0.3235f,
        0.006f, 0.1064f, -0.0061f, 0.0034f, 0.0379f, 0.0134f, -0.1663f, -0.2675f, -0.345f, -0.4099f,
        -0.0021f, 0.1107f, 0.0005f, -0.0051f, -0.0031f, 0.0022f, 0.0105f, 0.0381f, 0.0498f, 0.0198f,
        -0.0122f, 0.1148f, 0.0066f, -0.0199f, -0.0655f, -0.0713f, 0.0971f, 0.2988f, 0.4814f, 0.5257f,
    };

    // The twin-triode offset over drive: (drive dB, offset dB) pairs.
    inline constexpr int offsetPoints = 7;
    inline constexpr float triodeOffsetCurve[offsetPoints][2] = {
        { 0.0f, 5.67f }, { 6.0f, 5.18f }, { 10.0f, 4.22f }, { 14.0f, 2.78f }, { 20.0f, 1.54f }, { 26.0f, 1.21f }, { 40.0f, 1.33f },
    };

    // { drive dB, triode 2 bands, triode 3 bands, tanh 2 bands, tanh 3 bands }
    inline constexpr int autoGainRows = 4;
    inline constexpr float autoGain[autoGainRows][5] = {
        { 6.0f, 0.37f, -0.02f, -0.39f, -0.86f },
        { 10.0f, 0.78f, 0.67f, -0.35f, -0.54f },
        { 20.0f, 0.42f, 0.3f, -1.23f, -1.36f },
        { 35.0f, -0.23f, -0.24f, -0.42f, -0.71f },
    };
} // namespace GainTables

struct AxisPosition
{
    int segment = 0;        // 0 to 8
    float fraction = 0.0f;  // 0 to 1 within the segment
};

/** Where a value falls on a 10-point ascending axis. A value on an inner axis point lands at the
    end of the segment below it; a value beyond either end (or NaN) is held at that end. */
AxisPosition lookupTable10 (const float (&axis)[GainTables::axisSize], float value) noexcept;

/** The makeup grid at (drive dB, polarity), bilinear, drive first. */
float makeupGridDb (float driveDb, float polarity) noexcept;

/** The twin-triode makeup: the grid plus the offset curve over drive. */
float triodeMakeupDb (float driveDb, float polarity) noexcept;

/** Picks one column of an auto-gain row; a band count below 3 means two bands. */
struct AutoGainKey
{
    int bandCount = 2;
    bool triode = true;

    float select (const float (&row)[5]) const noexcept
    {
        if (triode)
            return bandCount >= 3 ? row[2] : row[1];

        return bandCount >= 3 ? row[4] : row[3];
    }
};

/** The chord bands' auto gain at a drive, held at the 6 dB and 35 dB rows beyond them. */
float autoGainDb (float driveDb, int bandCount, bool triode) noexcept;

/** The decibel rule of the audio road, in single precision: above -100 dB 10^(dB / 20), else
    silence. */
float decibelGain (float dB) noexcept;
} // namespace zeqgrit
