#include "dsp/PlateVoltageTable.h"

#include "dsp/TriodeModel.h"

#include <cstddef>

namespace zeqgrit
{
namespace
{
    constexpr float tableLoad = 100000.0f;
    constexpr float tableGridMin = -7.0f;
    constexpr float tableGridMax = 1.05f;   // above the grid knee, which the grid never reaches
    constexpr float lowSupplyMin = 44.0f;   // below starve and sag at their deepest (48.75 V)
    constexpr float highSupplyMin = 155.0f;
    constexpr float highSupplyMax = 255.0f;
} // namespace

void PlateVoltageTable::build (const TriodeConstants& triode, float load,
                               float newGridMin, float newGridMax,
                               float newSupplyMin, float newSupplyMax)
{
    constants = triode;
    loadResistance = load;
    gridMin = newGridMin;
    gridMax = newGridMax;
    supplyMin = newSupplyMin;
    supplyMax = newSupplyMax;
    columnsPerVolt = (float) (numColumns - 1) / (gridMax - gridMin);
    rowsPerVolt = (float) (numRows - 1) / (supplyMax - supplyMin);
    data.assign ((std::size_t) (numRows * numColumns), 0.0f);

    for (int row = 0; row < numRows; ++row)
    {
        const auto supply = supplyOfRow (row);
        auto guess = supply;

        // Each row starts in cut-off, where the plate sits at the supply, and warm-starts every
        // column from its more negative neighbour. Walking the other way, from the conducting end,
        // the warm start lands where Newton two-cycles for supplies of about 74 to 130 V and the
        // error is carried along the row.
        for (int column = 0; column < numColumns; ++column)
        {
            guess = TriodeModel::solvePlateVoltage (constants, loadResistance, gridVoltageOfColumn (column),
                                                    supply, guess, newtonStepsPerCell);
            data[(std::size_t) (row * numColumns + column)] = guess;
        }
    }

    built = true;
}

const PlateVoltageTable& PlateVoltageTable::initHighSupply()
{
    static const PlateVoltageTable table = []
    {
        PlateVoltageTable t;
        t.build (TriodeConstants {}, tableLoad, tableGridMin, tableGridMax, highSupplyMin, highSupplyMax);
        return t;
    }();

    return table;
}

const PlateVoltageTable& PlateVoltageTable::initLowSupply()
{
    static const PlateVoltageTable table = []
    {
        PlateVoltageTable t;
        t.build (TriodeConstants {}, tableLoad, tableGridMin, tableGridMax, lowSupplyMin, highSupplyMin);
        return t;
    }();

    return table;
}
} // namespace zeqgrit
