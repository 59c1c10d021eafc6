#include "dsp/TriodeStage.h"

#include "dsp/TriodeLanes.h"

namespace zeqgrit
{
void TriodeStage::prepare (double sampleRate, float toneCutoffHz, double sagReleaseSeconds)
{
    // High table first, then low: the first prepare in the process builds them in that order.
    for (auto* triode : { &triodeA, &triodeB })
    {
        triode->prepare();
        triode->attachSharedTables();
    }

    tone.sampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    setToneCutoff (toneCutoffHz);
    tone.state = 0.0f;

    sagFollower.prepare (sampleRate, sagAttackSeconds, sagReleaseSeconds);

    // The shapers' vector kernels are picked on first use, which checks the processor once:
    // done here, that first use never falls on the audio thread.
    lanes::bestKernels();

    reset();
}
} // namespace zeqgrit
