#include "dsp/OversamplerHolder.h"

#include <cmath>

namespace zeqgrit
{
void OversamplerHolder::prepare (int maxBlockSize)
{
    using Oversampling = juce::dsp::Oversampling<float>;

    oversampler = std::make_unique<Oversampling> ((size_t) numChannels,
                                                  (size_t) factorLog2,
                                                  Oversampling::filterHalfBandPolyphaseIIR,
                                                  true,
                                                  useIntegerLatency);
    // A negative size would wrap to an enormous allocation.
    oversampler->initProcessing ((size_t) std::max (0, maxBlockSize));
    oversampler->reset();
}

int OversamplerHolder::latencyInWholeSamples() const noexcept
{
    if (oversampler == nullptr)
        return 0;

    return (int) std::lround (oversampler->getLatencyInSamples());
}
} // namespace zeqgrit
