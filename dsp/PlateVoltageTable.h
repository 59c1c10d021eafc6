#pragma once

#include "dsp/TriodeConstants.h"

#include <vector>

namespace zeqgrit
{
/** Plate voltage of a triode on its load line over grid voltage (columns) and supply (rows), so
    that the per-sample step is a bilinear lookup instead of a Newton solve. Two process-wide
    tables exist, shared read-only by every triode of every instance. */
struct PlateVoltageTable
{
    static constexpr int numColumns = 768;
    static constexpr int numRows = 41;
    static constexpr int newtonStepsPerCell = 8;

    std::vector<float> data;   // numRows x numColumns, row-major
    TriodeConstants constants;
    float loadResistance = 0.0f;
    float gridMin = 0.0f, gridMax = 0.0f;
    float supplyMin = 0.0f, supplyMax = 0.0f;
    float columnsPerVolt = 0.0f;
    float rowsPerVolt = 0.0f;
    bool built = false;

    void build (const TriodeConstants& triode, float load,
                float newGridMin, float newGridMax,
                float newSupplyMin, float newSupplyMax);

    /** Supplies from 155 V to 255 V. Built on first use (thread-safe), then shared. */
    static const PlateVoltageTable& initHighSupply();
    /** Supplies from 44 V to 155 V, reached with starve and sag. Built on first use, then shared. */
    static const PlateVoltageTable& initLowSupply();

    float gridVoltageOfColumn (int column) const noexcept
    {
        return gridMin + (gridMax - gridMin) * (float) column / (float) (numColumns - 1);
    }

    float supplyOfRow (int row) const noexcept
    {
        return supplyMin + (supplyMax - supplyMin) * (float) row / (float) (numRows - 1);
    }

    /** Bilinear plate voltage. A grid at or below gridMin is cut off (the plate sits at the
        supply); the supply is held to the table's range.

        Both tests are written so that NaN takes the safe branch (cut-off, lowest row): a NaN
        converted to an index would be undefined behaviour and read outside the table. The
        comparisons are the ones finite values need anyway. */
    float lookup (float gridVoltage, float supply) const noexcept
    {
        if (! (gridVoltage > gridMin))
            return supply;

        const auto c = ((gridVoltage < gridMax ? gridVoltage : gridMax) - gridMin) * columnsPerVolt;
        auto ci = (int) c;

        if (ci >= numColumns - 1)
            ci = numColumns - 2;

        const auto s = supply > supplyMin ? (supply < supplyMax ? supply : supplyMax) : supplyMin;
        const auto r = (s - supplyMin) * rowsPerVolt;
        auto ri = (int) r;

        if (ri >= numRows - 1)
            ri = numRows - 2;

        const auto fc = c - (float) ci;
        const auto fr = r - (float) ri;
        const auto* t = data.data() + ri * numColumns + ci;

        const auto top = t[0] + (t[1] - t[0]) * fc;
        const auto bottom = t[numColumns] + (t[numColumns + 1] - t[numColumns]) * fc;
        return top + (bottom - top) * fr;
    }
};
} // namespace zeqgrit
