/*
 * Applies the distortion to oversampled blocks in one of three ways: a golden-tanh curve, a
 * twin-triode stage per channel, or the chord path. The chord path splits each channel into two or
 * three bands, shapes each band and sums them, scaled by the auto gain. Control values are read
 * per base-rate sample from ctx.lanes, each covering four oversampled samples. Triode work goes to
 * the vector lane kernels only when every stage uses the same pair of plate-voltage tables and the
 * block has at most four oversampled samples per base sample. In that case the stage state is
 * packed into lanes, run and written back; otherwise a scalar loop steps twinTriodeStepLanes once
 * per oversampled sample.
 */
#include "dsp/ShapingStages.h"

#include "dsp/TriodeLanes.h"

#include <algorithm>
#include <cstddef>

namespace zeqgrit
{
namespace
{
    // Four oversampled samples per base sample, so i >> 2 is the base sample; for example, i = 13
    // gives 3. The index is held to the last base sample so any surplus oversampled samples reuse
    // it.
    int baseIndex (const BlockContext& ctx, int oversampledIndex) noexcept
    {
        return std::min (ctx.numSamples - 1, oversampledIndex >> 2);
    }

    // The band's tilt factor times the drive, held between minimumBandDrive and maximumBandDrive.
    float bandDrive (int band, int bandCount, float tilt, float drive) noexcept
    {
        const auto d = bandTiltFactor (band, bandCount, tilt) * drive;
        return d < minimumBandDrive ? minimumBandDrive : std::min (d, maximumBandDrive);
    }

    static_assert (PlateVoltageTable::numColumns == 768 && PlateVoltageTable::numRows == 41,
                   "the lane kernels' cell arithmetic is written for tables of 41 rows of 768 columns");

    /** The shared tables as the lane kernels read them, when every stage reads the same pair with
        the same grid range; otherwise (a stage without tables solves directly) false. */
    bool laneTables (TriodeStage* const* stages, int numStages, lanes::TriodeLaneTables& tables) noexcept
    {
        // Stage 0's first triode sets the reference pair. The two tables must share grid range and
        // column scale, since the kernels take one column position for both.
        const auto* low = stages[0]->triodeA.lowTable;
        const auto* high = stages[0]->triodeA.highTable;

        if (low == nullptr || high == nullptr || low->gridMin != high->gridMin || low->gridMax != high->gridMax
            || low->columnsPerVolt != high->columnsPerVolt)
            return false;

        // Every triode of every stage must point to that same pair; any other pointer sends the
        // block to the scalar path.
        for (int l = 0; l < numStages; ++l)
            for (const auto* triode : { &stages[l]->triodeA, &stages[l]->triodeB })
                if (triode->lowTable != low || triode->highTable != high)
                    return false;

        // The kernels read through these raw pointers, so the tables must outlive the call.
        tables.low = low->data.data();
        tables.high = high->data.data();
        tables.gridMin = low->gridMin;
        tables.gridMax = low->gridMax;
        tables.columnsPerVolt = low->columnsPerVolt;
        tables.lowSupplyMin = low->supplyMin;
        tables.lowSupplyMax = low->supplyMax;
        tables.lowRowsPerVolt = low->rowsPerVolt;
        tables.highSupplyMin = high->supplyMin;
        tables.highSupplyMax = high->supplyMax;
        tables.highRowsPerVolt = high->rowsPerVolt;
        return true;
    }

    // Copies the triode's constants and its previous-sample state into lane l.
    void loadLane (lanes::TriodeLaneModel& lane, int l, const TriodeModel& triode) noexcept
    {
        lane.quiescentPlate[l] = triode.quiescentPlate;
        lane.normalisation[l] = triode.normalisation;
        lane.gridBias[l] = triode.gridBias;
        lane.inputGain[l] = triode.inputGain;
        lane.gridKneeInverse[l] = triode.gridKneeInverse;
        lane.lastPlate[l] = triode.lastPlate;
        lane.lastGrid[l] = triode.lastGrid;
        lane.lastSupply[l] = triode.lastSupply;
    }

    // Only the three last* values are written back; the other loaded fields are not copied to the
    // triode.
    void storeLane (const lanes::TriodeLaneModel& lane, int l, TriodeModel& triode) noexcept
    {
        triode.lastPlate = lane.lastPlate[l];
        triode.lastGrid = lane.lastGrid[l];
        triode.lastSupply = lane.lastSupply[l];
    }

    /** Lanes past numStages repeat stage 0, so that they compute finite values that nobody reads. */
    void loadLanes (lanes::TriodeLaneStages& packed, TriodeStage* const* stages, int numStages) noexcept
    {
        // All maxLanes lanes are filled, whatever numStages is.
        for (int l = 0; l < lanes::maxLanes; ++l)
        {
            const auto& stage = *stages[l < numStages ? l : 0];
            loadLane (packed.triodeA, l, stage.triodeA);
            loadLane (packed.triodeB, l, stage.triodeB);
            packed.toneCoef[l] = stage.tone.coef;
            packed.toneState[l] = stage.tone.state;
            packed.sagAttack[l] = stage.sagFollower.attackCoef;
            packed.sagRelease[l] = stage.sagFollower.releaseCoef;
            packed.sagState[l] = stage.sagFollower.state;
            packed.sagDepth[l] = stage.sagDepth;
        }
    }

    void storeLanes (const lanes::TriodeLaneStages& packed, TriodeStage* const* stages, int numStages) noexcept
    {
        // Only the real stages receive results, so padded lanes never overwrite stage 0.
        for (int l = 0; l < numStages; ++l)
        {
            auto& stage = *stages[l];
            storeLane (packed.triodeA, l, stage.triodeA);
            storeLane (packed.triodeB, l, stage.triodeB);
            stage.tone.state = packed.toneState[l];
            stage.sagFollower.state = packed.sagState[l];
            // sagDepth is copied back along with the states.
            stage.sagDepth = packed.sagDepth[l];
        }
    }

    /** One run's control values: up to lanes::maxRunBaseSamples base samples, each lane's drive
        and envelope laid out as the kernels read them. */
    struct LaneControls
    {
        float supplyBase[lanes::maxRunBaseSamples];
        float bias[lanes::maxRunBaseSamples];
        float stage2Gain[lanes::maxRunBaseSamples];
        float sag[lanes::maxRunBaseSamples];
        float gainPositiveB[lanes::maxRunBaseSamples];
        float gainNegativeB[lanes::maxRunBaseSamples];
        float knee[lanes::maxRunBaseSamples];
        // Per-lane values laid out as b * maxLanes + l and aligned for vector loads; the arrays
        // above are one value per base sample, shared by all lanes.
        alignas (32) float drive[lanes::maxRunBaseSamples * lanes::maxLanes];
        alignas (32) float envelope[lanes::maxRunBaseSamples * lanes::maxLanes];

        void setShared (int b, const TriodeControls& ctl, float kneeValue) noexcept
        {
            // The nominal supply lowered by starveDepth times starve; a starve of 0 gives the
            // nominal supply.
            supplyBase[b] = (1.0f - starveDepth * ctl.starve) * triodeNominalSupply;
            bias[b] = ctl.bias;
            stage2Gain[b] = ctl.stage2Gain;
            sag[b] = ctl.sag;
            gainPositiveB[b] = ctl.gainPositiveB;
            gainNegativeB[b] = ctl.gainNegativeB;
            knee[b] = kneeValue;
        }

        // The run points at this struct's arrays, so the struct must outlive the kernel call; in
        // and out share one buffer, so shaping is in place.
        lanes::TriodeLaneRun run (int numBase, int numSamples, float driftOffset, float* samples) const noexcept
        {
            lanes::TriodeLaneRun r;
            r.numBase = numBase;
            r.numSamples = numSamples;
            r.driftOffset = driftOffset;
            r.supplyBase = supplyBase;
            r.bias = bias;
            r.stage2Gain = stage2Gain;
            r.sag = sag;
            r.gainPositiveB = gainPositiveB;
            r.gainNegativeB = gainNegativeB;
            r.knee = knee;
            r.drive = drive;
            r.envelope = envelope;
            r.in = samples;
            r.out = samples;
            return r;
        }
    };

    /** Runs of at most lanes::maxRunBaseSamples base samples; calls fn (first base, base count,
        first oversampled sample, oversampled count). The last base sample of the block takes the
        rest of the oversampled block. */
    template <typename Fn>
    void forEachRun (const BlockContext& ctx, Fn&& fn)
    {
        // Runs start at multiples of maxRunBaseSamples; the oversampled range is four times the
        // base range, clipped to numOversampled.
        for (int first = 0; first < ctx.numSamples; first += lanes::maxRunBaseSamples)
        {
            const auto count = std::min (lanes::maxRunBaseSamples, ctx.numSamples - first);
            const auto begin = std::min (ctx.numOversampled, 4 * first);
            // The last run ends at numOversampled, even past 4 times the base count.
            const auto end = first + count == ctx.numSamples ? ctx.numOversampled : std::min (ctx.numOversampled, 4 * (first + count));
            fn (first, count, begin, end - begin);
        }
    }

    /** The lane kernels read at most four oversampled samples per base sample. */
    bool fitsLaneRuns (const BlockContext& ctx) noexcept
    {
        // A block with fewer oversampled samples is still accepted; its runs are cut short by the
        // std::min calls in forEachRun.
        return ctx.numOversampled <= 4 * ctx.numSamples;
    }
} // namespace

void goldenTanhShape (const BlockContext& ctx, float* const* channels) noexcept
{
    // An empty block returns before any control lane is read.
    if (ctx.numSamples <= 0)
        return;

    const auto& kernels = lanes::currentKernels();
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    const auto* polarity = ctx.lanes[SmoothingLane::polarity];
    const auto* bias = ctx.lanes[SmoothingLane::bias];

    // The curve of each base sample, shared by the channels, then each channel's run of
    // oversampled samples through the vector kernel.
    float offset[lanes::maxRunBaseSamples], pushDrive[lanes::maxRunBaseSamples], gentleDrive[lanes::maxRunBaseSamples],
        gentleWidth[lanes::maxRunBaseSamples], gentleScale[lanes::maxRunBaseSamples], pushPositive[lanes::maxRunBaseSamples];

    forEachRun (ctx, [&] (int firstBase, int numBase, int first, int count)
    {
        // The curve depends only on polarity and drive, so it is worked out once per base sample
        // for all channels; for example, k = 2 and drive 3 give pushDrive 6 and gentleDrive 1.5.
        for (int b = 0; b < numBase; ++b)
        {
            const auto j = firstBase + b;
            const auto curve = GoldenTanhCurve::forPolarity (polarity[j]);
            pushDrive[b] = curve.k * drive[j];
            gentleDrive[b] = drive[j] / curve.k;
            gentleWidth[b] = curve.w;
            gentleScale[b] = curve.s;
            pushPositive[b] = curve.pushPositive ? 1.0f : 0.0f;
        }

        // Only the first two channels are shaped; any further channels pass through unchanged.
        for (int c = 0; c < std::min (ctx.numChannels, 2); ++c)
        {
            // The offset differs per channel because each channel has its own envelope.
            for (int b = 0; b < numBase; ++b)
                offset[b] = ctx.envelope[c][firstBase + b] * bias[firstBase + b];

            lanes::TanhRun run;
            run.numBase = numBase;
            run.numSamples = count;
            run.offset = offset;
            run.pushDrive = pushDrive;
            run.gentleDrive = gentleDrive;
            run.gentleWidth = gentleWidth;
            run.gentleScale = gentleScale;
            run.pushPositive = pushPositive;
            // The kernel shapes the channel in place, starting at the run's first oversampled
            // sample.
            run.samples = channels[c] + first;
            kernels.goldenTanh (run);
        }
    });
}

/** The single-band stages with no tables to share (or blocks the lane kernels' runs do not fit),
    one scalar step per channel. */
template <int numChannels>
void triodeChannels (const BlockContext& ctx, float* const* channels, TriodeStage* const* stages) noexcept
{
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    int j = -1;
    TriodeControls controls;
    float envelope[numChannels] {}, drives[numChannels] {};

    for (int i = 0; i < ctx.numOversampled; ++i)
    {
        // The controls are read again only when the base index changes: once per four oversampled
        // samples, plus any tail.
        if (const auto jj = baseIndex (ctx, i); jj != j)
        {
            j = jj;
            controls = TriodeControls::at (ctx.lanes, j);

            for (int c = 0; c < numChannels; ++c)
            {
                envelope[c] = ctx.envelope[c][j];
                // Every channel gets the same drive.
                drives[c] = drive[j];
            }
        }

        float in[numChannels], out[numChannels];

        for (int c = 0; c < numChannels; ++c)
            in[c] = channels[c][i];

        // The knee argument is 0 here; the chord path passes its chordKnee value instead.
        twinTriodeStepLanes<numChannels> (stages, in, drives, 0.0f, controls, envelope, ctx.driftOffset, out);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = out[c];
    }
}

/** The single-band stages as lanes of the vector kernels, one lane per channel. */
template <int numChannels>
void triodeChannelLanes (const BlockContext& ctx, float* const* channels, TriodeStage* const* stages,
                         const lanes::TriodeLaneTables& tables) noexcept
{
    const auto& kernels = lanes::currentKernels();
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];

    lanes::TriodeLaneStages packed;
    loadLanes (packed, stages, numChannels);

    LaneControls controls;
    // Sample i of lane l sits at i * maxLanes + l. The buffer is zero-initialised, so lanes that
    // nothing writes carry zeros.
    alignas (32) float samples[lanes::maxRunSamples * lanes::maxLanes] {};

    forEachRun (ctx, [&] (int firstBase, int numBase, int first, int count)
    {
        for (int b = 0; b < numBase; ++b)
        {
            const auto j = firstBase + b;
            // The single-band path passes a knee of 0.
            controls.setShared (b, TriodeControls::at (ctx.lanes, j), 0.0f);

            for (int l = 0; l < lanes::maxLanes; ++l)
            {
                controls.drive[b * lanes::maxLanes + l] = drive[j];
                // Padded lanes take channel 0's envelope.
                controls.envelope[b * lanes::maxLanes + l] = ctx.envelope[l < numChannels ? l : 0][j];
            }
        }

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < count; ++i)
                samples[i * lanes::maxLanes + c] = channels[c][first + i];

        // numChannels is passed as the count of lanes in use.
        kernels.twinTriode (packed, tables, controls.run (numBase, count, ctx.driftOffset, samples), numChannels);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < count; ++i)
                channels[c][first + i] = samples[i * lanes::maxLanes + c];
    });

    // The state is written back once, after every run of the block.
    storeLanes (packed, stages, numChannels);
}

template <int numChannels>
void runTriodeChannelsOf (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    TriodeStage* stages[numChannels];

    for (int c = 0; c < numChannels; ++c)
        stages[c] = channelStages + c;

    // fitsLaneRuns is tested first, so laneTables fills `tables` only for blocks that fit;
    // `tables` is read only when both tests pass.
    if (lanes::TriodeLaneTables tables; fitsLaneRuns (ctx) && laneTables (stages, numChannels, tables))
        triodeChannelLanes<numChannels> (ctx, channels, stages, tables);
    else
        triodeChannels<numChannels> (ctx, channels, stages);
}

void runTriodeChannels (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    // With more than two channels, only the first two are shaped; channelStages must hold at least
    // as many stages as the channels shaped.
    if (ctx.numChannels >= 2)
        runTriodeChannelsOf<2> (ctx, channels, channelStages);
    else if (ctx.numChannels == 1)
        runTriodeChannelsOf<1> (ctx, channels, channelStages);
}

void runSingleBand (const BlockContext& ctx, float* const* channels, TriodeStage* channelStages) noexcept
{
    // The triode flag chooses between per-channel triode stages and the golden-tanh curve.
    if (ctx.triode)
        runTriodeChannels (ctx, channels, channelStages);
    else
        goldenTanhShape (ctx, channels);
}

template <int numChannels, int numBands>
void chordBandChannels (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                        std::array<TriodeStage, 3>* bandStages, int bandCount) noexcept
{
    // For example, stereo with three bands gives 6 lanes.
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

    // With two bands, band 1 maps to slot 2, so the middle band stages go unused.
    for (int c = 0; c < numChannels; ++c)
        for (int b = 0; b < numBands; ++b)
            stages[c * numBands + b] = &bandStages[c][(std::size_t) slotOfBand[b]];

    // Starting at -1 forces the controls to be read on the first sample.
    int j = -1;
    float drives[numLanes] {};
    float envelope[numLanes] {};
    GoldenTanhCurve curve;
    TriodeControls controls;
    // Each channel's splitter writes its three band outputs here every sample.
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
                    // The drive depends on band, tilt and drive, so every channel gets the same
                    // per-band drives.
                    drives[c * numBands + b] = bandDrive (b, bandCount, tilt[j], drive[j]);
                    envelope[c * numBands + b] = ctx.envelope[c][j];
                }
            }

            // Only the controls of the current mode are read.
            if (ctx.triode)
                controls = TriodeControls::at (ctx.lanes, j);
            else
                curve = GoldenTanhCurve::forPolarity (polarity[j]);
        }

        const auto kappa = knee[j];
        float bands[numLanes], shaped[numLanes];

        for (int c = 0; c < numChannels; ++c)
        {
            // The splitter always fills three slots; with two bands, slot 1 is skipped below.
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

            // The shaped bands are summed and scaled by the auto gain of the current base sample.
            channels[c][i] = sum * autoGain[j];
        }
    }
}

/** The chord path in "triode" blocks with every band stage of every channel as one lane. */
template <int numChannels, int numBands>
void chordBandLanes (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                     TriodeStage* const* stages, int bandCount, const lanes::TriodeLaneTables& tables) noexcept
{
    constexpr int numLanes = numChannels * numBands;
    constexpr int slotOfBand[3] = { 0, numBands == 3 ? 1 : 2, 2 };
    const auto& kernels = lanes::currentKernels();
    const auto* drive = ctx.lanes[SmoothingLane::driveGain];
    const auto* tilt = ctx.lanes[SmoothingLane::bandTilt];
    const auto* knee = ctx.lanes[SmoothingLane::chordKnee];
    const auto* autoGain = ctx.lanes[SmoothingLane::autoGain];

    lanes::TriodeLaneStages packed;
    loadLanes (packed, stages, numLanes);

    LaneControls controls;
    alignas (32) float samples[lanes::maxRunSamples * lanes::maxLanes] {};
    // Holds one run of each channel's three splitter outputs, at row 3 c + slot.
    float slotRuns[3 * numChannels][lanes::maxRunSamples];
    float* slotPointers[3 * numChannels];

    for (int s = 0; s < 3 * numChannels; ++s)
        slotPointers[s] = slotRuns[s];

    forEachRun (ctx, [&] (int firstBase, int numBase, int first, int count)
    {
        for (int b = 0; b < numBase; ++b)
        {
            const auto j = firstBase + b;
            controls.setShared (b, TriodeControls::at (ctx.lanes, j), knee[j]);

            for (int l = 0; l < lanes::maxLanes; ++l)
            {
                // Padded lanes mirror lane 0's band and channel.
                const auto lane = l < numLanes ? l : 0;
                controls.drive[b * lanes::maxLanes + l] = bandDrive (lane % numBands, bandCount, tilt[j], drive[j]);
                controls.envelope[b * lanes::maxLanes + l] = ctx.envelope[lane / numBands][j];
            }
        }

        const float* input[numChannels];

        for (int c = 0; c < numChannels; ++c)
            input[c] = channels[c] + first;

        // The splitters process the whole run for every channel in one call, filling slotRuns
        // through slotPointers.
        BandSplitter::splitRun (splitters, numChannels, input, count, slotPointers);

        for (int c = 0; c < numChannels; ++c)
            for (int b = 0; b < numBands; ++b)
                for (int i = 0; i < count; ++i)
                    samples[i * lanes::maxLanes + c * numBands + b] = slotPointers[3 * c + slotOfBand[b]][i];

        // numLanes is passed as the count of lanes in use.
        kernels.twinTriode (packed, tables, controls.run (numBase, count, ctx.driftOffset, samples), numLanes);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto* shaped = samples + i * lanes::maxLanes + c * numBands;
                auto sum = 0.0f;

                for (int b = 0; b < numBands; ++b)
                    sum += shaped[b];

                // The auto-gain lane is indexed by base sample, (first + i) >> 2, held to the last
                // one as in baseIndex.
                channels[c][first + i] = sum * autoGain[std::min (ctx.numSamples - 1, (first + i) >> 2)];
            }
        }
    });

    // Band-stage state is written back once, after all runs.
    storeLanes (packed, stages, numLanes);
}

template <int numChannels, int numBands>
void runChordBandsOf (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                      std::array<TriodeStage, 3>* bandStages, int bandCount) noexcept
{
    constexpr int numLanes = numChannels * numBands;
    constexpr int slotOfBand[3] = { 0, numBands == 3 ? 1 : 2, 2 };
    TriodeStage* stages[numLanes];

    for (int c = 0; c < numChannels; ++c)
        for (int b = 0; b < numBands; ++b)
            stages[c * numBands + b] = &bandStages[c][(std::size_t) slotOfBand[b]];

    // Only triode blocks can take the lane kernels; the tanh chord path always runs the scalar
    // loop.
    if (lanes::TriodeLaneTables tables; ctx.triode && fitsLaneRuns (ctx) && laneTables (stages, numLanes, tables))
        chordBandLanes<numChannels, numBands> (ctx, channels, splitters, stages, bandCount, tables);
    else
        chordBandChannels<numChannels, numBands> (ctx, channels, splitters, bandStages, bandCount);
}

void runChordBands (const BlockContext& ctx, float* const* channels, BandSplitter* splitters,
                    std::array<TriodeStage, 3>* bandStages, int bandCount) noexcept
{
    if (ctx.numSamples <= 0)
        return;

    // Any band count below 3 runs two bands.
    const bool threeBands = bandCount >= 3;

    if (ctx.numChannels >= 2)
        threeBands ? runChordBandsOf<2, 3> (ctx, channels, splitters, bandStages, bandCount)
                   : runChordBandsOf<2, 2> (ctx, channels, splitters, bandStages, bandCount);
    else if (ctx.numChannels == 1)
        threeBands ? runChordBandsOf<1, 3> (ctx, channels, splitters, bandStages, bandCount)
                   : runChordBandsOf<1, 2> (ctx, channels, splitters, bandStages, bandCount);
}
} // namespace zeqgrit
