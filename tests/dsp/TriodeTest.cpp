#include "dsp/PlateVoltageTable.h"
#include "dsp/TriodeModel.h"
#include "dsp/TriodeStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zeqgrit;

namespace
{
// An independent root of the load line: Koren's plate current in double precision and a plain
// bisection, which cannot miss the root because the residual falls monotonically with the plate.
double koren12AX7Current (double grid, double plate)
{
    if (plate <= 0.0)
        return 0.0;

    const double mu = 100.0, ex = 1.4, kg1 = 1060.0, kp = 600.0, kvb = 300.0;
    const auto e1 = plate / kp * std::log1p (std::exp (kp * (1.0 / mu + grid / std::sqrt (kvb + plate * plate))));
    return e1 > 0.0 ? 2.0 * std::pow (e1, ex) / kg1 : 0.0;
}

double bisectedPlate (double grid, double supply, double load = 100000.0)
{
    double lo = 0.05, hi = std::max (supply, 0.05);

    for (int i = 0; i < 200 && hi - lo > 1e-9; ++i)
    {
        const auto mid = 0.5 * (lo + hi);
        (supply - load * koren12AX7Current (grid, mid) - mid > 0.0 ? lo : hi) = mid;
    }

    return 0.5 * (lo + hi);
}

TriodeModel preparedTriode (bool withTables)
{
    TriodeModel t;
    t.prepare();

    if (withTables)
        t.attachSharedTables();

    return t;
}
} // namespace

TEST (TriodeModel, OperatingPointMatchesTheIndependentReference)
{
    for (bool tables : { false, true })
    {
        auto t = preparedTriode (tables);
        EXPECT_NEAR (t.quiescentPlate, 156.98732f, 2e-4f);
        EXPECT_NEAR (t.quiescentPlate, bisectedPlate (-1.0, 250.0), 2e-4);
        // One float step in either solve moves the slope by about 0.008.
        EXPECT_NEAR (t.slope, 63.42315f, 0.01f);
        EXPECT_NEAR (t.normalisation, 0.01576711f, 3e-6f);
        EXPECT_EQ (t.operatingSupply, 250.0f);
        EXPECT_EQ (t.lastPlate, t.quiescentPlate);

        // At rest the output is (almost) exactly 0; the stage inverts with unit small-signal gain;
        // in cut-off the plate sits at the supply.
        EXPECT_NEAR (t.process (0.0f, 0.0f, 250.0f, 1.0f, 1.0f), 0.0f, 1e-5f) << tables;
        EXPECT_NEAR (t.process (0.01f, 0.0f, 250.0f, 1.0f, 1.0f), -0.010013f, 2e-5f) << tables;
        EXPECT_NEAR (t.process (-0.01f, 0.0f, 250.0f, 1.0f, 1.0f), 0.01f, 2e-4f) << tables;
        const auto cutOff = (250.0f - t.quiescentPlate) * t.normalisation;
        EXPECT_NEAR (cutOff, 1.466541f, 3e-4f);
        EXPECT_NEAR (t.process (-6.0f, 0.0f, 250.0f, 1.0f, 1.0f), cutOff, tables ? 0.0f : 1e-5f) << tables;
        EXPECT_NEAR (t.process (-60.0f, 0.0f, 250.0f, 1.0f, 1.0f), cutOff, tables ? 0.0f : 1e-5f) << tables;
    }
}

// Every cell must hold the converged load-line solution. Filled from the conducting end, Newton
// two-cycles between the 0.05 V floor and about 32 V for supplies of roughly 74 to 130 V, and the
// error is carried along the row (tens of volts in about 164 low-table cells).
TEST (PlateVoltageTable, EveryCellHoldsTheConvergedLoadLineRoot)
{
    for (const auto* table : { &PlateVoltageTable::initHighSupply(), &PlateVoltageTable::initLowSupply() })
    {
        ASSERT_TRUE (table->built);
        ASSERT_EQ (table->data.size(), (size_t) (PlateVoltageTable::numRows * PlateVoltageTable::numColumns));

        int bad = 0;
        double worst = 0.0;

        for (int row = 0; row < PlateVoltageTable::numRows; ++row)
        {
            const auto supply = table->supplyMin + (table->supplyMax - table->supplyMin) * row / 40.0;

            for (int column = 0; column < PlateVoltageTable::numColumns; ++column)
            {
                const auto grid = table->gridMin + (table->gridMax - table->gridMin) * column / 767.0;
                const auto error = std::abs (table->data[(size_t) (row * 768 + column)] - bisectedPlate (grid, supply));
                worst = std::max (worst, error);
                bad += error > 0.01 ? 1 : 0;
            }
        }

        EXPECT_EQ (bad, 0) << "supplies " << table->supplyMin << " to " << table->supplyMax << ", worst " << worst << " V";
    }

    const auto& high = PlateVoltageTable::initHighSupply();
    const auto& low = PlateVoltageTable::initLowSupply();
    EXPECT_EQ (high.gridMin, -7.0f);
    EXPECT_EQ (high.gridMax, 1.05f);
    EXPECT_EQ (high.supplyMin, 155.0f);
    EXPECT_EQ (high.supplyMax, 255.0f);
    EXPECT_EQ (low.supplyMin, 44.0f);
    EXPECT_EQ (low.supplyMax, 155.0f);
    EXPECT_EQ (&high, &PlateVoltageTable::initHighSupply());
}

// The direct solve (used without tables and for every operating point) must find the root from
// any starting point, the cold guesses that fall into the two-cycle included.
TEST (TriodeModel, DirectSolveConvergesFromColdGuesses)
{
    const TriodeConstants k;
    int bad = 0;

    for (double supply = 44.0; supply <= 255.0; supply += 3.7)
    {
        for (double grid = -7.5; grid < 1.0; grid += 0.0625)
        {
            const auto root = bisectedPlate (grid, supply);

            for (double guess : { 0.0, 0.05, 1.0, 32.0, 0.6 * supply, 150.0, supply, 1.0e6 })
            {
                const auto v = TriodeModel::solvePlateVoltage (k, 100000.0f, (float) grid, (float) supply, (float) guess,
                                                               TriodeModel::directSolveSteps);
                if (std::abs (v - root) > 0.01)
                    ADD_FAILURE() << "B " << supply << " Vg " << grid << " guess " << guess << ": " << v << " vs " << root
                                  << (++bad > 10 ? " (stopping)" : "");

                if (bad > 10)
                    return;
            }
        }
    }

    // The operating point at a starved supply lands on the root too.
    for (float supply : { 75.0f, 90.0f, 110.0f, 130.0f, 48.75f })
    {
        auto t = preparedTriode (false);
        t.updateOperatingPoint (supply);
        EXPECT_NEAR (t.quiescentPlate, bisectedPlate (-1.0, supply), 0.01) << supply;
    }
}

TEST (TriodeModel, TablesAgreeWithTheDirectSolveWithinInterpolationError)
{
    auto withTables = preparedTriode (true);
    auto direct = preparedTriode (false);
    float worst = 0.0f;

    for (float supply : { 48.75f, 80.0f, 118.9f, 154.9f, 155.0f, 200.0f, 250.0f, 255.0f })
    {
        for (float x = -8.0f; x <= 8.0f; x += 0.01f)
        {
            withTables.process (x, 0.0f, supply, 1.0f, 1.0f);
            direct.process (x, 0.0f, supply, 1.0f, 1.0f);
            worst = std::max (worst, std::abs (withTables.lastPlate - direct.lastPlate));
        }
    }

    EXPECT_LT (worst, 0.03f);
}

TEST (TriodeModel, SupplyPicksTheTableRowAndCutOffReturnsTheActualSupply)
{
    auto t = preparedTriode (true);
    const auto& high = *t.highTable;
    const auto& low = *t.lowTable;
    constexpr float x = 0.3f;
    const auto grid = x - 1.0f;

    struct Case { float supply; const PlateVoltageTable* table; float readAt; };
    const Case cases[] = {
        { 155.0f, &high, 155.0f },
        { std::nextafter (155.0f, 0.0f), &low, std::nextafter (155.0f, 0.0f) },
        { 300.0f, &high, 255.0f },   // above the range: the top row
        { 30.0f, &low, 44.0f },      // below it: the bottom row
    };

    for (const auto& c : cases)
    {
        t.process (x, 0.0f, c.supply, 1.0f, 1.0f);
        EXPECT_EQ (t.lastPlate, c.table->lookup (grid, c.readAt)) << c.supply;
        EXPECT_EQ (t.lastSupply, c.supply);
    }

    EXPECT_EQ (t.process (-10.0f, 0.0f, 300.0f, 1.0f, 1.0f), (300.0f - t.quiescentPlate) * t.normalisation);

    // A huge positive drive saturates at the plate voltage for the grid knee (1 V), inside the table.
    t.process (1.0e6f, 0.0f, 250.0f, 1.0f, 1.0f);
    EXPECT_LT (t.lastGrid, 1.0f);
    EXPECT_NEAR (t.lastPlate, bisectedPlate (1.0, 250.0), 0.05);
}

TEST (TriodeModel, OperatingPointFollowsTheSupplyWithHysteresis)
{
    auto t = preparedTriode (true);
    const auto atRest = t.quiescentPlate;
    const auto normalisation = t.normalisation;

    t.updateOperatingPoint (250.2f);
    EXPECT_EQ (t.quiescentPlate, atRest);
    EXPECT_EQ (t.operatingSupply, 250.0f);

    t.updateOperatingPoint (250.25f);
    EXPECT_EQ (t.operatingSupply, 250.25f);
    EXPECT_NEAR (t.quiescentPlate, bisectedPlate (-1.0, 250.25), 1e-3);
    EXPECT_NE (t.quiescentPlate, atRest);

    t.updateOperatingPoint (100.0f);
    EXPECT_NEAR (t.quiescentPlate, bisectedPlate (-1.0, 100.0), 1e-3);
    EXPECT_EQ (t.normalisation, normalisation);
    EXPECT_EQ (t.supply, 250.0f);

    t.updateOperatingPoint (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isfinite (t.quiescentPlate));
    t.updateOperatingPoint (100.0f);
    EXPECT_NEAR (t.quiescentPlate, bisectedPlate (-1.0, 100.0), 1e-3);
}

// A NaN, or an infinity that the grid knee turns into NaN, must never become a table index.
TEST (TriodeModel, NonFiniteInputGivesAFiniteSampleAndLeavesNoTrace)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (bool tables : { true, false })
    {
        auto t = preparedTriode (tables);

        for (float bad : { nan, inf, -inf })
        {
            for (float supply : { 250.0f, 100.0f })
            {
                const auto y = t.process (bad, 0.0f, supply, 1.618034f, 1.0f);
                EXPECT_TRUE (std::isfinite (y)) << bad << " tables " << tables;
                EXPECT_TRUE (std::isfinite (t.lastPlate));
            }

            EXPECT_NEAR (t.process (0.01f, 0.0f, 250.0f, 1.0f, 1.0f), -0.010013f, 2e-4f) << bad << " tables " << tables;
        }
    }

    // The lookup itself, with a NaN supply or grid.
    const auto& high = PlateVoltageTable::initHighSupply();
    EXPECT_EQ (high.lookup (nan, 200.0f), 200.0f);
    EXPECT_TRUE (std::isfinite (high.lookup (-1.0f, nan)));
    EXPECT_TRUE (std::isfinite (high.lookup (-1.0f, inf)));
}

TEST (TriodeStage, PrepareAndResetBringEveryStateToRest)
{
    TriodeStage stage;
    stage.prepare (192000.0, 4000.0f, 0.2);
    EXPECT_NEAR (stage.tone.coef, 0.122694232f, 1e-8f);
    EXPECT_EQ (stage.triodeA.highTable, &PlateVoltageTable::initHighSupply());
    EXPECT_EQ (stage.triodeB.lowTable, &PlateVoltageTable::initLowSupply());
    EXPECT_EQ (stage.sagFollower.attackCoef, EnvelopeFollower::coefficientFor (192000.0, 0.02));
    EXPECT_EQ (stage.sagFollower.releaseCoef, EnvelopeFollower::coefficientFor (192000.0, 0.2));

    stage.triodeA.process (0.5f, 0.0f, 200.0f, 1.0f, 1.0f);
    stage.tone.process (1.0f);
    stage.sagFollower.process (1.0f);
    stage.sagDepth = 0.5f;
    stage.reset();
    EXPECT_EQ (stage.triodeA.lastPlate, stage.triodeA.quiescentPlate);
    EXPECT_EQ (stage.triodeA.lastSupply, 250.0f);
    EXPECT_EQ (stage.tone.state, 0.0f);
    EXPECT_EQ (stage.sagFollower.state, 0.0f);
    EXPECT_EQ (stage.sagDepth, 0.0f);

    // A rate of 0: the tone filter falls back to 48 kHz, the sag follower passes |x| at once.
    stage.prepare (0.0, 4000.0f, 0.2);
    EXPECT_EQ (stage.tone.sampleRate, 48000.0);
    EXPECT_EQ (stage.sagFollower.attackCoef, 0.0f);
    EXPECT_EQ (stage.sagFollower.releaseCoef, 0.0f);
}
