#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/OnePole.h"
#include "dsp/TriodeModel.h"

namespace zeqgrit
{
/** Two cascaded triodes with a tone low-pass between them, and the follower of the stage's own
    output that makes its supply sag. The per-sample step lives with the shapers. */
struct TriodeStage
{
    TriodeModel triodeA;
    TriodeModel triodeB;
    OnePole tone;
    EnvelopeFollower sagFollower;
    float sagDepth = 0.0f;   // 0 to 1

    static constexpr double sagAttackSeconds = 0.02;

    /** Solves both operating points and attaches the shared plate-voltage tables; the first
        prepare in the process builds them. The tone filter falls back to 48000 Hz for a rate of
        0 or less; the sag follower keeps the rate as given (zero coefficients then). */
    void prepare (double sampleRate, float toneCutoffHz, double sagReleaseSeconds);

    void setToneCutoff (float hz) noexcept { tone.setCutoff (hz); }

    void reset() noexcept
    {
        triodeA.reset();
        triodeB.reset();
        tone.reset();
        sagFollower.reset();
        sagDepth = 0.0f;
    }
};
} // namespace zeqgrit
