#include "dsp/ShapingStages.h"

#include <algorithm>
#include <cstddef>

namespace zeqgrit
{
namespace
{
    int baseIndex (const BlockContext& ctx, int oversampledIndex) noexcept
    {
        return std::min (ctx.numSamples - 1, oversampledIndex >> 2);
    }

    float bandDrive (int band, int bandCount, float tilt, float drive) noexcept
    {
        const auto d = bandTiltFactor (band, bandCount, tilt) * drive;
        return d < minimumBandDrive ? minimumBandDrive : std::min (d, maximumBandDrive);
    }
} // namespace

void goldenTanhShape (const BlockContext& ctx, float* const* channels) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    const auto* polarity = ctx.lanes[SmoothingLane::polarity];
    const auto* bias = ctx.lanes[SmoothingLane::bias];

    for (int c = 0; c < ctx.numChannels; ++c)
    {
        auto* x = channels[c];
        const auto* env = ctx.envelope[c];
        int j = -1;
        GoldenTanhCurve curve;
        float offset = 0.0f;

        for (int i = 0; i < ctx.numOversampled; ++i)
        {
            if (const auto jj = baseIndex (ctx, i); jj != j)
            {
                j = jj;
                curve = GoldenTanhCurve::forPolarity (polarity[j]);
                offset = env[j] * bias[j];
            }

            x[i] = asymmetricTanh (offset + x[i], drive[j], curve);
        }
    }
}

void runTriodeChannels (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    const auto* drive = ctx.lanes[SmoothingLane::driveGain];

    for (int c = 0; c < ctx.numChannels; ++c)
    {
        auto* x = channels[c];
        const auto* env = ctx.envelope[c];
        auto& stage = channelStages[c];
        int j = -1;
        TriodeControls controls;

        for (int i = 0; i < ctx.numOversampled; ++i)
        {
            if (const auto jj = baseIndex (ctx, i); jj != j)
            {
                j = jj;
                controls = TriodeControls::at (ctx.lanes, j);
            }

            x[i] = twinTriodeStep (stage, x[i], drive[j], 0.0f, controls, env[j], ctx.driftOffset);
        }
    }
}

void runSingleBand (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    if (ctx.triode)
        runTriodeChannels (ctx, channels, channelStages);
    else
        goldenTanhShape (ctx, channels);
}

void runChordBands (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                    std::array<TriodeStage, 3>* bandStages, int bandCount) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    const auto threeBands = bandCount >= 3;
    const auto numBands = threeBands ? 3 : 2;
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    const auto* polarity = ctx.lanes[SmoothingLane::polarity];
    const auto* bias = ctx.lanes[SmoothingLane::bias];
    const auto* tilt = ctx.lanes[SmoothingLane::bandTilt];
    const auto* knee = ctx.lanes[SmoothingLane::chordKnee];
    const auto* autoGain = ctx.lanes[SmoothingLane::autoGain];

    // With two bands the low and high bands sit in slots 0 and 2, and so use those band stages.
    const int slotOfBand[3] = { 0, threeBands ? 1 : 2, 2 };

    for (int c = 0; c < ctx.numChannels; ++c)
    {
        auto* x = channels[c];
        const auto* env = ctx.envelope[c];
        auto& splitter = splitters[c];
        auto& stages = bandStages[c];
        int j = -1;
        float drives[3] {};
        GoldenTanhCurve curve;
        TriodeControls controls;
        std::array<float, 3> slots {};

        for (int i = 0; i < ctx.numOversampled; ++i)
        {
            if (const auto jj = baseIndex (ctx, i); jj != j)
            {
                j = jj;

                for (int b = 0; b < numBands; ++b)
                    drives[b] = bandDrive (b, bandCount, tilt[j], drive[j]);

                if (ctx.triode)
                    controls = TriodeControls::at (ctx.lanes, j);
                else
                    curve = GoldenTanhCurve::forPolarity (polarity[j]);
            }

            splitter.split (x[i], slots);
            const auto kappa = knee[j];
            auto sum = 0.0f;

            for (int b = 0; b < numBands; ++b)
            {
                const auto slot = slotOfBand[b];
                const auto v = slots[(std::size_t) slot];

                if (ctx.triode)
                    sum += twinTriodeStep (stages[(std::size_t) slot], v, drives[b], kappa, controls, env[j], ctx.driftOffset);
                else
                    sum += asymmetricTanh (env[j] * bias[j] + softLimit (v, kappa), drives[b], curve);
            }

            x[i] = sum * autoGain[j];
        }
    }
}
} // namespace zeqgrit
