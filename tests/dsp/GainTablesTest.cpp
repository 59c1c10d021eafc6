/*
 * Pins the gain-table lookups to fixed values: makeupGridDb and triodeMakeupDb at chosen drive and
 * polarity points, the segment and fraction that lookupTable10 returns on the drive axis, how
 * autoGainDb picks its column from the band count, and where decibelGain cuts to silence.
 */
#include "dsp/GainTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zeqgrit;

// Reference values recomputed independently from the tables.
TEST (GainTables, MakeupMatchesTheIndependentReference)
{
    struct Case { float drive, polarity, grid, makeup; };
    const Case cases[] = {
        { 0.0f, 1.0f, -0.0122f, 5.6578f },
        { 40.0f, -1.0f, 1.1234f, 2.4534f },
        { 55.0f, -1.0f, 1.1234f, 2.4534f },
        { 8.0f, 0.0f, -1.2618f, -1.2618f + 4.70f },        // offset 5.18 + (4.22 - 5.18) / 2
        { 0.0f, 0.618034f, 0.006f, 0.006f + 5.67f },        // the eighth row exactly
        { 0.0f, 0.7f, 0.000969f, 0.000969f + 5.67f },       // between the 0.618034 and 0.75 rows
        { -3.0f, -2.0f, 1.0063f, 1.0063f + 5.67f },         // both axes held at their first point
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (makeupGridDb (c.drive, c.polarity), c.grid, 1e-6f) << c.drive << " dB, " << c.polarity;
        // triodeMakeupDb gets twice the grid's tolerance because it adds an offset to the grid
        // value, and the extra step can round once more.
        EXPECT_NEAR (triodeMakeupDb (c.drive, c.polarity), c.makeup, 2e-6f) << c.drive << " dB, " << c.polarity;
    }

    // The offset curve at 3 dB: halfway from 5.67 to 5.18.
    for (float p : { -1.0f, 0.1f, 0.9f })
        EXPECT_NEAR (triodeMakeupDb (3.0f, p) - makeupGridDb (3.0f, p), 5.425f, 2e-6f);

    // The grid reproduces its stored points (within a few ulp of the fraction-1 arithmetic).
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            EXPECT_NEAR (makeupGridDb (GainTables::driveAxisDb[column], GainTables::polarityAxis[row]),
                         GainTables::makeupGrid[row * 10 + column], 1e-6f) << row << "," << column;
}

TEST (GainTables, AxisLookupLandsInnerPointsAtTheEndOfTheSegmentBelow)
{
    struct Case { float value; int segment; float fraction; };
    // A value below the axis gives segment 0 at fraction 0. An inner point such as 3.0 lands at
    // the end of segment 0 (fraction 1), not at the start of segment 1. 8.0 falls halfway through
    // segment 2. 40.0, 41.0 and NaN all give the end of segment 8, the last one.
    const Case cases[] = {
        { -5.0f, 0, 0.0f }, { 0.0f, 0, 0.0f }, { 1.5f, 0, 0.5f }, { 3.0f, 0, 1.0f },
        { 8.0f, 2, 0.5f }, { 40.0f, 8, 1.0f }, { 41.0f, 8, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 8, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto p = lookupTable10 (GainTables::driveAxisDb, c.value);
        EXPECT_EQ (p.segment, c.segment) << c.value;
        EXPECT_FLOAT_EQ (p.fraction, c.fraction) << c.value;
    }
}

TEST (GainTables, AutoGainPicksItsColumnAndHoldsItsEnds)
{
    struct Case { float drive; int bands; bool triode; float db; };
    // The triode flag changes the result at the same drive and band count: 15 dB with three bands
    // gives 0.485 with it and -0.95 with four bands without it.
    const Case cases[] = {
        { 0.0f, 3, true, -0.02f },
        { 6.0f, 3, true, -0.02f },
        { 50.0f, 3, true, -0.24f },
        { 15.0f, 3, true, 0.485f },
        { 15.0f, 4, false, -0.95f },   // four or more: the 3-band column
        { 15.0f, 1, false, -0.79f },   // below three: the 2-band column
        { 15.0f, 0, true, 0.6f },
        { 10.0f, 2, true, 0.78f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (autoGainDb (c.drive, c.bands, c.triode), c.db, 1e-6f) << c.drive << " dB " << c.bands << " bands " << c.triode;
}

TEST (GainTables, DecibelRuleSilencesAtMinus100)
{
    // 0 dB is exactly unity and 20 dB gives ten times. -6 dB gives 10^(-6/20) ≈ 0.5011872. -99.9
    // dB still passes a tiny nonzero gain, while -100 dB and anything below it give exactly zero.
    EXPECT_EQ (decibelGain (0.0f), 1.0f);
    EXPECT_NEAR (decibelGain (20.0f), 10.0f, 1e-5f);
    EXPECT_NEAR (decibelGain (-6.0f), 0.5011872f, 1e-7f);
    EXPECT_GT (decibelGain (-99.9f), 0.0f);
    EXPECT_EQ (decibelGain (-100.0f), 0.0f);
    EXPECT_EQ (decibelGain (-200.0f), 0.0f);
}
