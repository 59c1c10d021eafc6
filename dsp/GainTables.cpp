/*
 * Interpolates gain tables in dB. lookupTable10 turns a value into a segment and fraction on an
 * ascending axis, and makeupGridDb uses two such lookups for a bilinear read of the makeup grid.
 * triodeMakeupDb adds a piecewise-linear offset over drive, autoGainDb reads one column of the
 * auto-gain rows linearly over drive, and decibelGain converts dB to a linear factor. Every lookup
 * holds its end values outside its table.
 */
#include "dsp/GainTables.h"

#include <cmath>

namespace zeqgrit
{
// The axis must ascend, because the first entry not below value ends the segment. Example: an axis
// of 0, 6, 12 with a value of 9 gives segment 1, fraction 0.5; equal neighbours give fraction 0.
AxisPosition lookupTable10 (const float (&axis)[GainTables::axisSize], float value) noexcept
{
    constexpr auto last = GainTables::axisSize - 1;

    if (value <= axis[0])
        return { 0, 0.0f };

    // The segment never exceeds axisSize - 2, so segment + 1 is always a valid index.
    if (value >= axis[last])
        return { last - 1, 1.0f };

    for (int i = 1; i <= last; ++i)
    {
        if (axis[i] >= value)
        {
            const auto span = axis[i] - axis[i - 1];
            return { i - 1, span > 0.0f ? (value - axis[i - 1]) / span : 0.0f };
        }
    }

    return { last - 1, 1.0f };
}

float makeupGridDb (float driveDb, float polarity) noexcept
{
    using namespace GainTables;

    const auto d = lookupTable10 (driveAxisDb, driveDb);
    const auto p = lookupTable10 (polarityAxis, polarity);
    // The grid is row-major, with one row of axisSize drive columns per polarity point; two
    // neighbouring rows are read, then blended by the polarity fraction.
    const auto* row0 = makeupGrid + p.segment * axisSize;
    const auto* row1 = row0 + axisSize;

    const auto r0 = row0[d.segment] + (row0[d.segment + 1] - row0[d.segment]) * d.fraction;
    const auto r1 = row1[d.segment] + (row1[d.segment + 1] - row1[d.segment]) * d.fraction;
    return r0 + (r1 - r0) * p.fraction;
}

float triodeMakeupDb (float driveDb, float polarity) noexcept
{
    using namespace GainTables;

    const auto grid = makeupGridDb (driveDb, polarity);

    // At or below 0 dB of drive the first offset is used, whatever drive that first point sits at.
    if (driveDb <= 0.0f)
        return grid + triodeOffsetCurve[0][1];

    for (int i = 1; i < offsetPoints; ++i)
    {
        const auto x0 = triodeOffsetCurve[i - 1][0];
        const auto x1 = triodeOffsetCurve[i][0];

        if (x1 >= driveDb)
        {
            const auto t = x1 - x0 > 0.0f ? (driveDb - x0) / (x1 - x0) : 0.0f;
            const auto y0 = triodeOffsetCurve[i - 1][1];
            const auto y1 = triodeOffsetCurve[i][1];
            return grid + (y0 + (y1 - y0) * t);
        }
    }

    return grid + triodeOffsetCurve[offsetPoints - 1][1];
}

float autoGainDb (float driveDb, int bandCount, bool triode) noexcept
{
    using namespace GainTables;

    const AutoGainKey key { bandCount, triode };

    if (driveDb <= autoGain[0][0])
        return key.select (autoGain[0]);

    for (int k = 1; k < autoGainRows; ++k)
    {
        const auto d0 = autoGain[k - 1][0];
        const auto d1 = autoGain[k][0];

        if (d1 >= driveDb)
        {
            const auto t = d1 - d0 > 0.0f ? (driveDb - d0) / (d1 - d0) : 0.0f;
            const auto v0 = key.select (autoGain[k - 1]);
            return v0 + (key.select (autoGain[k]) - v0) * t;
        }
    }

    return key.select (autoGain[autoGainRows - 1]);
}

// 0.05 dB is dB / 20. Example: -6 dB gives about 0.501, and -100 dB or less gives exactly 0.
float decibelGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f;
}
} // namespace zeqgrit
