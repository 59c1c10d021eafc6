/*
 * Designs a crossover's four sections as identical Butterworth pairs at one cutoff, clamped by
 * clampCutoff. alpha = sin(w)/√2 sets Q to 1/√2, and the low- and high-pass sections share the
 * denominator a1, a2.
 */
#include "dsp/CrossoverSplit.h"

#include "dsp/Cutoff.h"

#include <cmath>

namespace zeqgrit
{
void CrossoverSplit::design (double cutoffHz, double sampleRate) noexcept
{
    const auto fc = clampCutoff (cutoffHz, sampleRate);
    const auto w = twoPi * fc / sampleRate;
    const auto c = std::cos (w);
    const auto alpha = std::sin (w) / std::sqrt (2.0);
    const auto n = 1.0 / (1.0 + alpha);

    const auto a1 = (float) (-2.0 * c * n);
    const auto a2 = (float) (n * (1.0 - alpha));

    for (auto* section : { &lowPass1, &lowPass2 })
    {
        // The low-pass numerator is (1 - c)/2 times 1, 2, 1 and the high-pass one is (1 + c)/2
        // times 1, -2, 1, both scaled by n so that a0 is 1.
        section->b0 = section->b2 = (float) (n * (1.0 - c) / 2.0);
        section->b1 = (float) (n * (1.0 - c));
        section->a1 = a1;
        section->a2 = a2;
    }

    for (auto* section : { &highPass1, &highPass2 })
    {
        section->b0 = section->b2 = (float) (n * (1.0 + c) / 2.0);
        section->b1 = (float) (-n * (1.0 + c));
        section->a1 = a1;
        section->a2 = a2;
    }
}
} // namespace zeqgrit
