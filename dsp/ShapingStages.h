#pragma once

#include "dsp/BandSplitter.h"
#include "dsp/FastTanh.h"
#include "dsp/GoldenRatio.h"
#include "dsp/SmoothingLanes.h"
#include "dsp/TriodeStage.h"

#include <array>
#include <cmath>

namespace zeqgrit
{
//==============================================================================
// The per-sample kernels.

/** The golden-ratio constants of one polarity: the push side (the half-wave with the polarity's
    sign, 0 counting as positive) is driven k times harder; the other side is driven k times more
    gently, its input further divided by w and its output scaled by s. */
struct GoldenTanhCurve
{
    float k = 1.0f;
    float w = 1.0f;
    float s = 1.0f;
    bool pushPositive = true;

    static GoldenTanhCurve forPolarity (float polarity) noexcept
    {
        const auto a = std::abs (polarity);
        const auto q = a / phiInverse;
        GoldenTanhCurve curve;
        curve.pushPositive = polarity >= 0.0f;

        if (a >= phiInverse)
        {
            curve.k = phi;
            curve.w = q;
            curve.s = phiInverse;
        }
        else
        {
            curve.k = q * phiInverse + 1.0f;
            curve.w = 1.0f;
            curve.s = 1.0f - q * phiInverseSquared;
        }

        return curve;
    }
};

inline float asymmetricTanh (float u, float drive, float k, float w, float s, bool pushPositive) noexcept
{
    if ((u >= 0.0f) == pushPositive)
        return fastTanh ((k * drive) * u);

    return fastTanh ((drive / k) * (u / w)) * s;
}

inline float asymmetricTanh (float u, float drive, const GoldenTanhCurve& curve) noexcept
{
    return asymmetricTanh (u, drive, curve.k, curve.w, curve.s, curve.pushPositive);
}

/** The chord knee's soft limit; a knee of 0 passes z unchanged. */
inline float softLimit (float z, float knee) noexcept
{
    // The single-band path always passes a knee of 0; skipping the division there keeps it off
    // the stage's per-sample chain, with the same result.
    if (knee == 0.0f)
        return z;

    return z / (std::abs (z) * knee + 1.0f);
}

/** One base sample's lane values as the twin-triode step uses them. */
struct TriodeControls
{
    float starve = 0.0f;
    float bias = 0.0f;
    float stage2Gain = 1.0f;
    float sag = 0.0f;
    float gainPositiveB = 1.0f;   // triode B's half-wave gains, from the polarity
    float gainNegativeB = 1.0f;

    static TriodeControls at (const float* const* lanes, int j) noexcept
    {
        TriodeControls c;
        c.starve = lanes[SmoothingLane::starve][j];
        c.bias = lanes[SmoothingLane::bias][j];
        c.stage2Gain = lanes[SmoothingLane::stage2Gain][j];
        c.sag = lanes[SmoothingLane::sag][j];

        // g is 1 at polarity 0, 1/phi at |p| = 1/phi and 1/phi^2 at |p| = 1, applied to the
        // half-wave with the polarity's sign.
        const auto p = lanes[SmoothingLane::polarity][j];
        const auto a = std::abs (p);
        const auto q = a / phiInverse;
        const auto numerator = a < phiInverse ? 1.0f - q * phiInverseSquared : phiInverse;
        auto denominator = a < phiInverse ? 1.0f : q;

        if (denominator < 0.001f)
            denominator = 0.001f;

        const auto g = numerator / denominator;
        c.gainPositiveB = p >= 0.0f ? g : 1.0f;
        c.gainNegativeB = p >= 0.0f ? 1.0f : g;
        return c;
    }
};

inline constexpr float triodeNominalSupply = 250.0f;
inline constexpr float starveDepth = 0.7f;          // starve 1 leaves 30 % of the supply
inline constexpr float sagSupplyDepth = 0.35f;      // full sag leaves 65 % of it
inline constexpr float sagDriveDepth = 0.25f;
inline constexpr float sagBiasBoost = 0.5f;
// Triode A's supply sits a hair above triode B's, as two real stages off one rail never match.
inline constexpr float triodeASupplyRatio = 1.000021f;

/** One oversampled sample through several independent twin-triode stages (channels, bands): for
    each, triode A, tone low-pass, triode B, with the supply starved by "starve" and sagging with
    the stage's own output, and a grid bias that moves with the input envelope. One stage's step is
    a long chain through its own sag; laying the stages' phases side by side lets the processor work
    on all of them at once instead of one chain after another. */
template <int numLanes>
inline void twinTriodeStepLanes (TriodeStage* const* stages, const float* v, const float* drive, float knee,
                                 const TriodeControls& ctl, const float* envelope, float driftOffset, float* y) noexcept
{
    float supply[numLanes], delta[numLanes], t[numLanes];

    for (int l = 0; l < numLanes; ++l)
    {
        const auto sigma = stages[l]->sagDepth;
        supply[l] = (1.0f - starveDepth * ctl.starve) * triodeNominalSupply * (1.0f - sagSupplyDepth * sigma);
        delta[l] = (sagBiasBoost * sigma + 1.0f) * ctl.bias * envelope[l] * phiInverse;
        const auto yA = stages[l]->triodeA.process ((softLimit (v[l], knee) + delta[l]) * ((1.0f - sagDriveDepth * sigma) * drive[l]),
                                                    driftOffset, supply[l] * triodeASupplyRatio, phi, 1.0f);
        t[l] = stages[l]->tone.process (yA);
    }

    for (int l = 0; l < numLanes; ++l)
        y[l] = stages[l]->triodeB.process ((softLimit (t[l], knee) - delta[l]) * ctl.stage2Gain,
                                           0.0f, supply[l], ctl.gainPositiveB, ctl.gainNegativeB);

    // Written so that NaN clamps to 0: a NaN sag depth would otherwise poison the supply, and
    // with it every later sample of the stage.
    for (int l = 0; l < numLanes; ++l)
    {
        const auto depth = ctl.sag * stages[l]->sagFollower.process (y[l]);
        stages[l]->sagDepth = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
    }
}

/** One oversampled sample through a twin-triode stage: triode A, tone low-pass, triode B, with
    the supply starved by "starve" and sagging with the stage's own output, and a grid bias that
    moves with the input envelope. */
inline float twinTriodeStep (TriodeStage& stage, float v, float drive, float knee,
                             const TriodeControls& ctl, float envelope, float driftOffset) noexcept
{
    TriodeStage* stages[] = { &stage };
    float y = 0.0f;
    twinTriodeStepLanes<1> (stages, &v, &drive, knee, ctl, &envelope, driftOffset, &y);
    return y;
}

/** The drive factor of band b: the tilt lowers the low band's drive and raises the high band's. */
inline float bandTiltFactor (int band, int bandCount, float tilt) noexcept
{
    if (bandCount >= 3)
        return (float) (band - 1) * tilt + 1.0f;

    return band == 0 ? 1.0f - tilt : 1.0f + tilt;
}

/** The factor on "toneCut" for the band stage of a slot: darker low band, brighter high band. */
inline float bandWeight (int slot, int bandCount) noexcept
{
    if (bandCount >= 3)
        return slot == 0 ? phiInverse : (slot == 1 ? 1.0f : phi);

    return slot == 0 ? phiInverse : phi;
}

inline constexpr float minimumBandDrive = 1.0f;
inline constexpr float maximumBandDrive = 100.0f;

//==============================================================================
// The block paths. Each works in place on the oversampled channels and reads the control lanes
// at base sample min (N - 1, i / 4) for oversampled sample i.

/** What one block hands to the shapers. */
struct BlockContext
{
    bool triode = true;                      // the block's valve mode is "triode"
    int numChannels = 0;                     // K, 1 or 2
    int numSamples = 0;                      // N, base-rate samples
    int numOversampled = 0;                  // 4 N
    float driftOffset = 0.0f;                // 0 in a "tanh" block
    const float* const* lanes = nullptr;     // SmoothingLane::count lanes of N values
    const float* const* envelope = nullptr;  // the input envelope of each channel, N values
};

/** "tanh" mode, single band. */
void goldenTanhShape (const BlockContext& ctx, float* const* channels) noexcept;

/** "triode" mode, single band: channel c through channelStages[c], without soft limit. */
void runTriodeChannels (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept;

/** The single-band path in the block's valve mode. A "tanh" block leaves the stages untouched. */
void runSingleBand (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept;

/** The chord path: channel c split by splitters[c] into bandCount bands, each band tilted,
    soft-limited by the chord knee and shaped (by bandStages[c][slot] in "triode" mode), then
    summed and scaled by the auto gain. bandCount must equal every splitter's bandCount. */
void runChordBands (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                    std::array<TriodeStage, 3>* bandStages, int bandCount) noexcept;
} // namespace zeqgrit
