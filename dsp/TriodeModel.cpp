#include "dsp/TriodeModel.h"

#include <cmath>

namespace zeqgrit
{
TriodeModel::CurrentAndSlope TriodeModel::plateCurrentAndSlope (const TriodeConstants& k,
                                                                 float grid, float plate) noexcept
{
    if (plate <= 0.0f)
        return {};

    const auto r = std::sqrt (k.kvb + plate * plate);
    const auto z = k.kp * (1.0f / k.mu + grid / r);

    // Softplus log (1 + e^z) and its derivative, arranged so that exp never overflows.
    float softplus, sigma;

    if (z > 0.0f)
    {
        const auto e = std::exp (-z);
        softplus = std::log1p (e) + z;
        sigma = 1.0f / (e + 1.0f);
    }
    else
    {
        const auto e = std::exp (z);
        softplus = std::log1p (e);
        sigma = e / (e + 1.0f);
    }

    const auto e1 = plate / k.kp * softplus;

    if (e1 <= 0.0f)
        return {};

    const auto current = 2.0f * std::pow (e1, k.ex) / k.kg1;
    const auto dE1 = softplus / k.kp - sigma * grid * plate * plate / (r * r * r);
    return { current, dE1 * (current * k.ex / e1) };
}

float TriodeModel::solvePlateVoltage (const TriodeConstants& k, float load, float grid, float supply,
                                      float guess, int steps) noexcept
{
    // Written so that a NaN supply or guess lands inside the bracket instead of spreading.
    const auto hi = supply > minimumPlate ? supply : minimumPlate;
    auto plate = guess > minimumPlate ? (guess < hi ? guess : hi) : minimumPlate;
    auto bracketLow = minimumPlate;
    auto bracketHigh = hi;

    for (int step = 0; step < steps; ++step)
    {
        const auto ip = plateCurrentAndSlope (k, grid, plate);
        const auto f = supply - load * ip.current - plate;

        if (f > 0.0f)
            bracketLow = plate;
        else if (f < 0.0f)
            bracketHigh = plate;
        else
            break;

        const auto fPrime = -load * ip.slope - 1.0f;
        const auto next = plate - f / fPrime;

        // The slope is always negative, so a step can only overshoot past the far end of the
        // bracket. The ends are inclusive: near the root the step lands on an end that is an
        // adjacent float, and bisecting then would throw the converged value away. The test is
        // also false for a NaN step (a NaN grid), so the result stays finite.
        plate = (next >= bracketLow && next <= bracketHigh) ? next : 0.5f * (bracketLow + bracketHigh);
    }

    return plate;
}

void TriodeModel::prepare() noexcept
{
    constants = TriodeConstants {};
    supply = 250.0f;
    gridBias = -1.0f;
    loadResistance = 100000.0f;
    inputGain = 1.0f;
    gridKnee = 1.0f;
    gridKneeInverse = 1.0f / gridKnee;

    quiescentPlate = solvePlateVoltage (constants, loadResistance, gridBias, supply, 150.0f, directSolveSteps);
    operatingSupply = supply;

    // Slope by a central difference of +-1 mV of input on the grid.
    constexpr float delta = 0.001f;
    const auto up = solvePlateVoltage (constants, loadResistance, gridBias + inputGain * delta, supply,
                                       quiescentPlate, directSolveSteps);
    const auto down = solvePlateVoltage (constants, loadResistance, gridBias - inputGain * delta, supply,
                                         quiescentPlate, directSolveSteps);
    slope = (down - up) / (2.0f * delta);
    normalisation = slope > 1.0e-6f ? 1.0f / slope : 1.0f;

    reset();
}

void TriodeModel::updateOperatingPoint (float newSupply) noexcept
{
    if (std::abs (newSupply - operatingSupply) < operatingPointHysteresis)
        return;

    operatingSupply = newSupply;
    quiescentPlate = solvePlateVoltage (constants, loadResistance, gridBias, newSupply,
                                        0.6f * newSupply, directSolveSteps);
}
} // namespace zeqgrit
