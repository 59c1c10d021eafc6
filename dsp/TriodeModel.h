#pragma once

#include "dsp/PlateVoltageTable.h"
#include "dsp/TriodeConstants.h"

namespace zeqgrit
{
/** One 12AX7 triode on a resistive load line. Its output is the plate-voltage swing around the
    quiescent point, scaled so that the small-signal gain is -1 (the stage inverts). */
struct TriodeModel
{
    TriodeConstants constants;
    float supply = 250.0f;            // B+, volts
    float gridBias = -1.0f;           // volts
    float loadResistance = 100000.0f; // ohms
    float inputGain = 1.0f;           // grid volts per unit of input
    float gridKnee = 1.0f;            // soft grid-conduction knee, volts
    float gridKneeInverse = 1.0f;     // kept beside it: a division on the per-sample path costs more
    float quiescentPlate = 150.0f;
    float slope = 1.0f;               // plate-voltage drop per volt of input at the operating point
    float normalisation = 1.0f;
    float lastPlate = 150.0f;
    float lastGrid = -1.0f;
    float lastSupply = 250.0f;
    float operatingSupply = 0.0f;     // supply for which quiescentPlate was last solved
    const PlateVoltageTable* highTable = nullptr;   // shared, not owned
    const PlateVoltageTable* lowTable = nullptr;    // shared, not owned

    static constexpr int directSolveSteps = 24;
    static constexpr float minimumPlate = 0.05f;
    static constexpr float operatingPointHysteresis = 0.25f;

    struct CurrentAndSlope
    {
        float current = 0.0f;   // Ip, amperes
        float slope = 0.0f;     // dIp/dVp
    };

    /** Koren's plate current and its derivative in the plate voltage, in single precision. */
    static CurrentAndSlope plateCurrentAndSlope (const TriodeConstants& k, float grid, float plate) noexcept;

    /** The plate voltage where supply - load * Ip - plate = 0, by the given number of Newton steps
        from the guess, always within [0.05, max (supply, 0.05)].

        Plain Newton on this load line can fall into a two-cycle (for supplies of about 74 to
        130 V it bounces between the 0.05 V floor and about 32 V for ever). The residual falls
        monotonically with the plate voltage, so every step also narrows a bracket around the root,
        and a step that would leave the bracket bisects it instead. Where Newton behaves, the
        steps are exactly Newton's. */
    static float solvePlateVoltage (const TriodeConstants& k, float load, float grid, float supply,
                                    float guess, int steps) noexcept;

    /** Sets the 12AX7 operating point at 250 V: solves the quiescent plate voltage and the
        small-signal slope that the output is normalised by. Leaves the table pointers alone. */
    void prepare() noexcept;

    /** Re-solves the quiescent plate voltage when the supply moved by 0.25 V or more since the
        last solve (or the difference is not a number). Slope and normalisation stay those of
        250 V, so the stage's gain does not pump with the supply. */
    void updateOperatingPoint (float newSupply) noexcept;

    /** Points the triode at the two process-wide plate-voltage tables, building them on first use. */
    void attachSharedTables()
    {
        highTable = &PlateVoltageTable::initHighSupply();
        lowTable = &PlateVoltageTable::initLowSupply();
    }

    /** Back to the operating point. */
    void reset() noexcept
    {
        lastPlate = quiescentPlate;
        lastGrid = gridBias;
        lastSupply = supply;
    }

    /** One sample: x scaled by the half-wave gain, offset, onto the grid; the plate voltage from
        the tables (or solved directly when none is attached); the normalised swing returned. */
    float process (float x, float biasOffset, float supplyVoltage,
                   float gainPositive, float gainNegative) noexcept
    {
        const auto g = x >= 0.0f ? gainPositive : gainNegative;

        // Adding an offset of 0 and scaling by an input gain of 1 change no value that reaches
        // the table (a -0 becomes the grid bias either way); skipping them when they do nothing
        // shortens the stage's per-sample chain, which the sag feeds back round every sample.
        auto grid = g * x;

        if (biasOffset != 0.0f)
            grid += biasOffset;

        if (inputGain != 1.0f)
            grid *= inputGain;

        grid += gridBias;

        // Grid conduction: a positive grid approaches the knee but never reaches it, which keeps
        // it inside the tables' 1.05 V limit.
        if (grid > 0.0f)
            grid = grid / (grid * gridKneeInverse + 1.0f);

        const auto* table = (lowTable != nullptr && supplyVoltage < lowTable->supplyMax) ? lowTable
                                                                                         : highTable;
        const auto plate = table != nullptr
                             ? table->lookup (grid, supplyVoltage)
                             : solvePlateVoltage (constants, loadResistance, grid, supplyVoltage,
                                                  lastPlate, directSolveSteps);

        lastPlate = plate;
        lastGrid = grid;
        lastSupply = supplyVoltage;
        return (plate - quiescentPlate) * normalisation;
    }
};
} // namespace zeqgrit
