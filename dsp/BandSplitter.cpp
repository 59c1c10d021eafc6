#include "dsp/BandSplitter.h"

#include "dsp/Cutoff.h"

#include <cmath>

namespace zeqgrit
{
void BandSplitter::setFrequencies (double newLowHz, double newHighHz) noexcept
{
    lowHz = newLowHz;
    highHz = newHighHz > minimumHighToLowRatio * lowHz ? newHighHz : minimumHighToLowRatio * lowHz;

    lowSplit.design (lowHz, sampleRate);
    highSplit.design (highHz, sampleRate);

    const auto fc = clampCutoff (highHz, sampleRate);
    const auto w = twoPi * fc / sampleRate;
    const auto c = std::cos (w);
    const auto alpha = std::sin (w) / std::sqrt (2.0);
    const auto n = 1.0 / (1.0 + alpha);

    allPass.b0 = allPass.a2 = (float) (n * (1.0 - alpha));
    allPass.b1 = allPass.a1 = (float) (-2.0 * c * n);
    allPass.b2 = (float) (n * (1.0 + alpha));
}

void BandSplitter::prepare (double oversampledRate) noexcept
{
    sampleRate = oversampledRate > 0.0 ? oversampledRate : 48000.0;
    setFrequencies (lowHz, highHz);
    reset();
    bandCount = 2;
}

void BandSplitter::setBandCount (int count) noexcept
{
    bandCount = count == 3 ? 3 : 2;
    reset();
}

void BandSplitter::reset() noexcept
{
    lowSplit.reset();
    highSplit.reset();
    allPass.reset();
}
} // namespace zeqgrit
