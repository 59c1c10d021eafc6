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

// The channels of a block run side by side in one loop: each channel's stages form a chain that
// waits on its previous sample (sag, filters), and two independent chains keep the core busy
// where one would leave it waiting. Each channel's arithmetic is exactly what it would be alone.
template <int numChannels>
void goldenTanhShapeChannels (const BlockContext& ctx, float* const* channels) noexcept
{
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    const auto* polarity = ctx.lanes[SmoothingLane::polarity];
    const auto* bias = ctx.lanes[SmoothingLane::bias];

    for (int j = 0; j < ctx.numSamples; ++j)
    {
        const auto curve = GoldenTanhCurve::forPolarity (polarity[j]);
        const auto end = j == ctx.numSamples - 1 ? ctx.numOversampled : std::min (ctx.numOversampled, 4 * j + 4);

        for (int c = 0; c < numChannels; ++c)
        {
            auto* x = channels[c];
            const auto offset = ctx.envelope[c][j] * bias[j];

            for (int i = 4 * j; i < end; ++i)
                x[i] = asymmetricTanh (offset + x[i], drive[j], curve);
        }
    }
}

void goldenTanhShape (const BlockContext& ctx, float* const* channels) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    if (ctx.numChannels >= 2)
        goldenTanhShapeChannels<2> (ctx, channels);
    else if (ctx.numChannels == 1)
        goldenTanhShapeChannels<1> (ctx, channels);
}

template <int numChannels>
void triodeChannels (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    int j = -1;
    TriodeControls controls;
    float envelope[numChannels] {}, drives[numChannels] {};
    TriodeStage* stages[numChannels];

    for (int c = 0; c < numChannels; ++c)
        stages[c] = channelStages + c;

    for (int i = 0; i < ctx.numOversampled; ++i)
    {
        if (const auto jj = baseIndex (ctx, i); jj != j)
        {
            j = jj;
            controls = TriodeControls::at (ctx.lanes, j);

            for (int c = 0; c < numChannels; ++c)
            {
                envelope[c] = ctx.envelope[c][j];
                drives[c] = drive[j];
            }
        }

        float in[numChannels], out[numChannels];

        for (int c = 0; c < numChannels; ++c)
            in[c] = channels[c][i];

        twinTriodeStepLanes<numChannels> (stages, in, drives, 0.0f, controls, envelope, ctx.driftOffset, out);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = out[c];
    }
}

void runTriodeChannels (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    if (ctx.numChannels >= 2)
        triodeChannels<2> (ctx, channels, channelStages);
    else if (ctx.numChannels == 1)
        triodeChannels<1> (ctx, channels, channelStages);
}

void runSingleBand (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    if (ctx.triode)
        runTriodeChannels (ctx, channels, channelStages);
    else
        goldenTanhShape (ctx, channels);
}

template <int numChannels, int numBands>
void chordBandChannels (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                        std::array<TriodeStage, 3>* bandStages, int bandCount) noexcept
{
    constexpr int numLanes = numChannels * numBands;
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    const auto* polarity = ctx.lanes[SmoothingLane::polarity];
    const auto* bias = ctx.lanes[SmoothingLane::bias];
    const auto* tilt = ctx.lanes[SmoothingLane::bandTilt];
    const auto* knee = ctx.lanes[SmoothingLane::chordKnee];
    const auto* autoGain = ctx.lanes[SmoothingLane::autoGain];

    // With two bands the low and high bands sit in slots 0 and 2, and so use those band stages.
    constexpr int slotOfBand[3] = { 0, numBands == 3 ? 1 : 2, 2 };

    // Lane l is band l % numBands of channel l / numBands.
    TriodeStage* stages[numLanes];

    for (int c = 0; c < numChannels; ++c)
        for (int b = 0; b < numBands; ++b)
            stages[c * numBands + b] = &bandStages[c][(std::size_t) slotOfBand[b]];

    int j = -1;
    float drives[numLanes] {};
    float envelope[numLanes] {};
    GoldenTanhCurve curve;
    TriodeControls controls;
    std::array<float, 3> slots[numChannels] {};

    for (int i = 0; i < ctx.numOversampled; ++i)
    {
        if (const auto jj = baseIndex (ctx, i); jj != j)
        {
            j = jj;

            for (int c = 0; c < numChannels; ++c)
            {
                for (int b = 0; b < numBands; ++b)
                {
                    drives[c * numBands + b] = bandDrive (b, bandCount, tilt[j], drive[j]);
                    envelope[c * numBands + b] = ctx.envelope[c][j];
                }
            }

            if (ctx.triode)
                controls = TriodeControls::at (ctx.lanes, j);
            else
                curve = GoldenTanhCurve::forPolarity (polarity[j]);
        }

        const auto kappa = knee[j];
        float bands[numLanes], shaped[numLanes];

        for (int c = 0; c < numChannels; ++c)
        {
            splitters[c].split (channels[c][i], slots[c]);

            for (int b = 0; b < numBands; ++b)
                bands[c * numBands + b] = slots[c][(std::size_t) slotOfBand[b]];
        }

        if (ctx.triode)
        {
            twinTriodeStepLanes<numLanes> (stages, bands, drives, kappa, controls, envelope, ctx.driftOffset, shaped);
        }
        else
        {
            for (int l = 0; l < numLanes; ++l)
                shaped[l] = asymmetricTanh (envelope[l] * bias[j] + softLimit (bands[l], kappa), drives[l], curve);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto sum = 0.0f;

            for (int b = 0; b < numBands; ++b)
                sum += shaped[c * numBands + b];

            channels[c][i] = sum * autoGain[j];
        }
    }
}

void runChordBands (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                    std::array<TriodeStage, 3>* bandStages, int bandCount) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    const bool threeBands = bandCount >= 3;

    if (ctx.numChannels >= 2)
        threeBands ? chordBandChannels<2, 3> (ctx, channels, splitters, bandStages, bandCount)
                   : chordBandChannels<2, 2> (ctx, channels, splitters, bandStages, bandCount);
    else if (ctx.numChannels == 1)
        threeBands ? chordBandChannels<1, 3> (ctx, channels, splitters, bandStages, bandCount)
                   : chordBandChannels<1, 2> (ctx, channels, splitters, bandStages, bandCount);
}
} // namespace zeqgrit
