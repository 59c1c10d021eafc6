// The audio road: preparation, release and the steps that carry a block through the effect.

#include "plugin/AudioRoad.h"

#include "capture/CaptureHost.h"
#include "dsp/GainTables.h"
#include "dsp/ShapingStages.h"
#include "plugin/ParameterIDs.h"

namespace zeqgrit
{
namespace
{
namespace Lane = SmoothingLane;

using road::fallbackSampleRate;
using road::oversamplingFactor;
// process and processBypassed clear every channel at or above this index; only the channels below
// it go through the road.
constexpr int maxRoadChannels = road::maxChannels;
// Length of every ramp: prepare turns it into floor(fs * 0.02) steps, which is 960 at 48 kHz.
constexpr double rampSeconds = 0.02;
constexpr float preCutQ = 0.70710677f;

// Room in the dry delay line beyond the latency itself.
constexpr int dryDelayHeadroom = 257;

// The clean-up scales drive and bias down while the input is quiet; the envelope is measured
// against -12 dB (10^-0.6).
constexpr float cleanupReference = 0.25118864f;
constexpr float cleanupDriveDepth = 0.6f;

// The dynamic pre-cut: clean-up and envelope raise the frequency, within these limits.
constexpr float preCutCleanupDepth = 0.45f;
// This clamp applies only in triode blocks, after the envelope has scaled the frequency.
constexpr float preCutMinimumHz = 80.0f;
constexpr float preCutMaximumHz = 2400.0f;

// Coefficients are recomputed only when a value moved by more than these.
constexpr float frequencyThresholdHz = 0.5f;
// Sag release is compared in seconds, so this is 0.1 ms; smaller moves keep the old release time.
constexpr double sagReleaseThresholdSeconds = 0.0001;

// Audible means channel 0's envelope ends the block above this (about -64 dBFS).
constexpr float audibleEnvelope = 0.0006f;

// The test chord: A2, C3 and E3.
constexpr double chordHz[] = { 110.0, (double) 130.81f, (double) 164.81f };

int nearestIndex (float value) noexcept
{
    return juce::jlimit (0, 1, (int) std::lround (value));
}

bool isOn (float value) noexcept { return value > 0.5f; }
} // namespace

//==============================================================================
AudioRoad::AudioRoad (juce::AudioProcessorValueTreeState& parameters, CaptureHost& host,
                      std::atomic<int64_t>& counted, AnalysisSnapshot& published)
    : captureHost (host), countedSamples (counted), snapshot (published)
{
   // Keeps the raw value pointer of each parameter that ZEQGRIT_ROAD_PARAMETERS names, so
   // readBlock can load them without a lookup.
   #define ZEQGRIT_ROAD_FIND(name) sources.name = parameters.getRawParameterValue (ParamIDs::name);
    ZEQGRIT_ROAD_PARAMETERS (ZEQGRIT_ROAD_FIND)
   #undef ZEQGRIT_ROAD_FIND

    // Every block starts in its 48 kHz state; prepare brings them to the host's rate.
    for (auto& follower : inputFollowers)
        follower.prepare (fallbackSampleRate, inputFollowerAttackSeconds, inputFollowerReleaseSeconds);

    for (auto& blocker : octaveBlockers)
        blocker.prepare (fallbackSampleRate, road::octaveBlockerHz);
}

// Takes one snapshot of every parameter with relaxed loads and derives the block's switches from
// it. Every stage of a step then uses the same values, even if the host changes a parameter during
// the step.
AudioRoad::Block AudioRoad::readBlock() const noexcept
{
    Block b;

   #define ZEQGRIT_ROAD_READ(name) b.values.name = sources.name->load (std::memory_order_relaxed);
    ZEQGRIT_ROAD_PARAMETERS (ZEQGRIT_ROAD_READ)
   #undef ZEQGRIT_ROAD_READ

    const auto& v = b.values;
    b.valveModeIndex = nearestIndex (v.valveMode);
    b.triode = b.valveModeIndex == 1;
    b.bandCount = nearestIndex (v.chordBands) == 1 ? 3 : 2;
    b.chordMode = isOn (v.chordMode);
    b.chordTest = isOn (v.chordTest);
    // The chord test also turns on the test path, so either switch fades the test signal in.
    b.test = isOn (v.tone) || b.chordTest;
    b.sample = isOn (v.sample);
    // Bypass sends the wet/dry mix target to 0, so the road fades to its delayed dry signal.
    b.mixTarget = isOn (v.bypass) ? 0.0f : v.mix;

    // The follower's state is channel 0's envelope at the end of the previous step, so the
    // clean-up reacts one block late.
    b.envelope0 = inputFollowers[0].state;
    const auto level = juce::jlimit (0.0f, 1.0f, b.envelope0 / cleanupReference);
    // Clean-up grows as the input gets quieter, and only in triode blocks. An envelope of 0.125
    // gives a level of about 0.5, so about half the clean-up parameter is used; at or above the
    // reference the amount is 0.
    b.cleanupAmount = b.triode ? (1.0f - level) * v.cleanup : 0.0f;
    return b;
}

// Fills one target per ramp, with the array indexed by both Lane and RoadRamp values. The first
// Lane::count entries are the ramps that fillLanes turns into per-sample lanes.
std::array<float, RoadRamp::count> AudioRoad::rampTargets (const Block& b) const noexcept
{
    const auto& v = b.values;
    std::array<float, RoadRamp::count> t {};

    t[(size_t) RoadRamp::makeup] = b.triode ? decibelGain (triodeMakeupDb (v.drive, v.polarity)) : 1.0f;
    t[(size_t) Lane::driveGain] = (1.0f - cleanupDriveDepth * b.cleanupAmount) * decibelGain (v.drive);
    t[(size_t) Lane::polarity] = v.polarity;
    t[(size_t) Lane::volume] = decibelGain (v.volume);
    // Bias falls with clean-up: a clean-up amount of 1 takes the bias target to 0.
    t[(size_t) Lane::bias] = (1.0f - b.cleanupAmount) * v.bias;
    t[(size_t) Lane::mix] = b.mixTarget;
    t[(size_t) Lane::stage2Gain] = decibelGain (v.stage2Gain);
    t[(size_t) Lane::sag] = v.sag;
    t[(size_t) Lane::octave] = v.octave;
    t[(size_t) Lane::captureMix] = v.namMix;
    t[(size_t) Lane::bandTilt] = v.bandTilt;
    t[(size_t) Lane::chordKnee] = v.chordKnee;
    t[(size_t) Lane::autoGain] = decibelGain (autoGainDb (v.drive, b.bandCount, b.triode));
    // Starve targets 0 outside triode blocks, but settleRamps starts this ramp at the parameter's
    // own value whatever the mode.
    t[(size_t) Lane::starve] = b.triode ? v.starve : 0.0f;
    t[(size_t) Lane::chordFade] = b.chordMode ? 1.0f : 0.0f;
    t[(size_t) RoadRamp::toneFrequency] = v.toneHz;
    t[(size_t) RoadRamp::toneGain] = decibelGain (v.toneLevel);
    t[(size_t) RoadRamp::testFade] = b.test ? 1.0f : 0.0f;
    t[(size_t) RoadRamp::sampleFade] = b.sample ? 1.0f : 0.0f;
    return t;
}

//==============================================================================
void AudioRoad::prepare (double fs, int maximumBlockSize)
{
    // A negative block size counts as 0. A maxBlock of 0 then makes process return without
    // touching the audio.
    const auto maxSamples = juce::jmax (0, maximumBlockSize);
    const auto oversampledRate = oversamplingFactor * fs;

    sampleRate = fs;
    maxBlock = maxSamples;

    const auto v = readBlock().values;

    // The coefficients take their final size (and memory) here rather than on the audio thread.
    designPreCut (v.preCut);
    preCut.reset();

    for (auto& follower : inputFollowers)
        follower.prepare (fs, inputFollowerAttackSeconds, inputFollowerReleaseSeconds);

    for (auto& blocker : outputBlockers)
        blocker.prepare (fs, road::outputBlockerHz);

    for (auto& blocker : octaveBlockers)
        blocker.prepare (fs, road::octaveBlockerHz);

    oversampler.prepare (maxSamples);
    latencySamples = oversampler.latencyInWholeSamples();

    // The parameter is in milliseconds; the stages take seconds.
    const auto sagReleaseSeconds = (double) v.sagRelease * 0.001;

    for (auto& stage : channelStages)
        stage.prepare (oversampledRate, v.toneCut, sagReleaseSeconds);

    for (auto& splitter : splitters)
        splitter.prepare (oversampledRate);

    for (auto& row : bandStages)
        for (size_t slot = 0; slot < row.size(); ++slot)
            row[slot].prepare (oversampledRate, v.toneCut * bandWeight ((int) slot, 3), sagReleaseSeconds);

    // The -1 sentinels differ from any non-negative setting by more than the thresholds, and from
    // band counts 2 and 3. The first step therefore redoes the splitters, the band tone cut-offs
    // and the band count.
    caches.crossoverLow = caches.crossoverHigh = -1.0f;
    caches.bandToneCut = -1.0f;
    caches.bandCount = -1;
    // The channel stages and sag followers were just prepared with these values, so they are
    // cached as current and not redone on the first step.
    caches.channelToneCut = v.toneCut;
    caches.sagRelease = sagReleaseSeconds;

    for (auto& oscillator : chordOscillators)
        oscillator.prepare (fs);

    drift.prepare (fs);

    // The delay line holds the latency plus headroom, and at least one sample even when the
    // latency is zero.
    dryDelay.prepare (maxRoadChannels, juce::jmax (1, latencySamples + dryDelayHeadroom));
    dryDelay.setDelay (latencySamples);
    dryDelay.reset();

    toneOscillator.prepare (fs);

    const auto rampSteps = (int) std::floor (fs * rampSeconds);

    for (auto& ramp : ramps)
        ramp.reset (rampSteps);

    // Runs after the resets, so the ramps begin settled at values taken from the parameters rather
    // than at whatever targets they held before.
    settleRamps();

    // Each buffer is sized once here for the largest block, so the audio thread never resizes it.
    for (auto* buffer : { &dryBuffer, &envelopeBuffer, &testBuffer, &captureBuffer })
        buffer->setSize (maxRoadChannels, maxSamples, false, true, true);

    smoothingBuffer.setSize (Lane::count, maxSamples, false, true, true);
    oversampledScratch.setSize (maxRoadChannels, oversamplingFactor * maxSamples, false, true, true);

    for (auto* buffer : { &dryBuffer, &envelopeBuffer, &testBuffer, &captureBuffer, &smoothingBuffer, &oversampledScratch })
        buffer->clear();
}

void AudioRoad::settleRamps()
{
    // A block's own targets, but without the clean-up's scaling (there is no envelope yet), with
    // the starve target whatever the valve mode, and with both test fades out: the first block
    // ramps from here to its own targets.
    auto block = readBlock();
    // With a clean-up amount of zero, drive and bias start from their full parameter values.
    block.cleanupAmount = 0.0f;
    auto values = rampTargets (block);
    values[(size_t) Lane::starve] = block.values.starve;
    values[(size_t) RoadRamp::testFade] = 0.0f;
    values[(size_t) RoadRamp::sampleFade] = 0.0f;

    // Current and target are both set, so isSmoothing is false and fillLanes writes constant lanes
    // until a target moves.
    for (size_t r = 0; r < ramps.size(); ++r)
        ramps[r].setCurrentAndTargetValue (values[r]);
}

// Clears the audio state of the filters, followers, delay line and tone oscillator. The buffers,
// ramps and coefficients are left as they are.
void AudioRoad::release() noexcept
{
    oversampler.reset();
    preCut.reset();
    dryDelay.reset();
    drift.reset();
    toneOscillator.reset();

    for (auto& follower : inputFollowers)
        follower.reset();

    for (auto* blockers : { &outputBlockers, &octaveBlockers })
        for (auto& blocker : *blockers)
            blocker.reset();

    for (auto& stage : channelStages)
        stage.reset();

    for (auto& splitter : splitters)
        splitter.reset();

    for (auto& row : bandStages)
        for (auto& stage : row)
            stage.reset();
}

//==============================================================================
void AudioRoad::process (juce::AudioBuffer<float>& buffer) noexcept ZEQGRIT_NONBLOCKING
{
    // Denormals are flushed for the whole call, so the decaying states of the recursive filters do
    // not slow down.
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto totalChannels = buffer.getNumChannels();

    if (n == 0 || totalChannels == 0 || maxBlock == 0)
        return;

    for (int c = maxRoadChannels; c < totalChannels; ++c)
        buffer.clear (c, 0, n);

    const auto k = juce::jmin (totalChannels, maxRoadChannels);
    auto* const* channels = buffer.getArrayOfWritePointers();

    // A block longer than the buffers were sized for runs as consecutive full steps, so it sounds
    // exactly as the same audio in blocks of the prepared size would.
    for (int start = 0; start < n; start += maxBlock)
    {
        float* chunk[maxRoadChannels] = {};

        for (int c = 0; c < k; ++c)
            chunk[c] = channels[c] + start;

        // With n = 1000 and maxBlock = 512, this runs a 512-sample step and then a 488-sample
        // step; each step reads the parameters again.
        step (chunk, k, juce::jmin (maxBlock, n - start));
    }
}

// The order matters. Parameters and paths are fixed before any ramp advances. The test signal and
// the sample fade are applied before the dry copy, so the dry path carries them too. fillLanes
// must run before the stages that read smoothingBuffer.
void AudioRoad::step (float* const* channels, int k, int n) noexcept
{
    silenceNonFiniteSamples (channels, k, n);

    const auto block = readBlock();
    setRampTargets (block);
    // choosePaths reads the ramps' current values before fillLanes and the per-sample ramps
    // advance them in this step.
    const auto paths = choosePaths (block);
    refreshCoefficients (block);

    mixInTestSignal (block, paths, channels, k, n);
    fadeForSample (block, channels, k, n);
    takeDryCopy (channels, k, n);
    fillLanes (n);
    preCutFollowAndAddOctave (block, channels, k, n);
    shapeOversampled (block, paths, channels, k, n);
    blockOutputDc (channels, k, n);
    blendCapture (block, channels, k, n);
    applyMakeupAndVolume (channels, k, n);
    mixWithDry (paths, channels, k, n);
    countAndPublish (block, n);
}

// The road's filters and followers would keep a non-finite sample in their states for ever; a
// broken sample from the host becomes silence instead.
void AudioRoad::silenceNonFiniteSamples (float* const* channels, int k, int n) noexcept
{
    for (int c = 0; c < k; ++c)
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (channels[c][i]))
                channels[c][i] = 0.0f;
}

void AudioRoad::setRampTargets (const Block& block) noexcept
{
    const auto targets = rampTargets (block);

    for (size_t r = 0; r < ramps.size(); ++r)
        ramps[r].setTargetValue (targets[r]);
}

// Single band only or chord bands only is chosen only when the chord fade has settled; while it
// moves, both paths run and are crossfaded. The fully dry shortcut needs the mix at 0 in both its
// target and its current value.
AudioRoad::Paths AudioRoad::choosePaths (const Block& block) const noexcept
{
    const auto& mix = ramps[(size_t) Lane::mix];
    const auto& testFade = ramps[(size_t) RoadRamp::testFade];
    const auto& chordFade = ramps[(size_t) Lane::chordFade];

    Paths p;
    p.fullyDry = block.mixTarget == 0.0f && mix.getCurrentValue() == 0.0f;
    // The test path stays active until its fade has both settled and reached 0.
    p.testActive = block.test || testFade.isSmoothing() || testFade.getCurrentValue() > 0.0f;
    const bool fadeSettled = ! chordFade.isSmoothing();
    p.singleOnly = fadeSettled && chordFade.getCurrentValue() <= 0.0f;
    p.chordOnly = fadeSettled && chordFade.getCurrentValue() >= 1.0f;
    return p;
}

void AudioRoad::refreshCoefficients (const Block& block) noexcept
{
    const auto& v = block.values;
    const auto triode = block.triode;

    // The channel tone cut-off is retuned only in triode blocks. The cache keeps its old value
    // meanwhile, so a change made outside triode mode takes effect on the first triode block.
    if (triode && std::abs (v.toneCut - caches.channelToneCut) > frequencyThresholdHz)
    {
        for (auto& stage : channelStages)
            stage.setToneCutoff (v.toneCut);

        caches.channelToneCut = v.toneCut;
    }

    if (triode)
    {
        // Supply falls linearly with starve: at starve 0 it is the nominal supply, and at starve 1
        // it is (1 - starveDepth) times the nominal supply.
        const auto supply = (1.0f - starveDepth * v.starve) * triodeNominalSupply;

        // Triode A runs from a fixed fraction of the supply and triode B from the whole supply.
        // This is redone in every triode block, with no threshold.
        auto updateSupply = [supply] (TriodeStage& stage)
        {
            stage.triodeA.updateOperatingPoint (supply * triodeASupplyRatio);
            stage.triodeB.updateOperatingPoint (supply);
        };

        for (auto& stage : channelStages)
            updateSupply (stage);

        for (auto& row : bandStages)
            for (auto& stage : row)
                updateSupply (stage);

        const auto sagRelease = (double) v.sagRelease * 0.001;

        if (std::abs (sagRelease - caches.sagRelease) > sagReleaseThresholdSeconds)
        {
            for (auto& stage : channelStages)
                stage.sagFollower.setReleaseTime (sagRelease);

            for (auto& row : bandStages)
                for (auto& stage : row)
                    stage.sagFollower.setReleaseTime (sagRelease);

            caches.sagRelease = sagRelease;
        }
    }

    // A change of band count resets every band stage. Setting bandToneCut to -1 below forces the
    // band tone cut-offs to be recomputed, because their weights depend on the count.
    if (block.bandCount != caches.bandCount)
    {
        for (auto& splitter : splitters)
            splitter.setBandCount (block.bandCount);

        for (auto& row : bandStages)
            for (auto& stage : row)
                stage.reset();

        caches.bandCount = block.bandCount;
        caches.bandToneCut = -1.0f;

        // The chord path restarts from silent bands, so it fades in again.
        auto& chordFade = ramps[(size_t) Lane::chordFade];

        // Only a fade that was above 0 jumps to 0. Its target then follows the chord mode, so the
        // chord path fades in from silence.
        if (chordFade.getCurrentValue() > 0.0f)
            chordFade.setCurrentAndTargetValue (0.0f);

        chordFade.setTargetValue (block.chordMode ? 1.0f : 0.0f);
    }

    if (std::abs (v.xoverLow - caches.crossoverLow) > frequencyThresholdHz || std::abs (v.xoverHigh - caches.crossoverHigh) > frequencyThresholdHz)
    {
        for (auto& splitter : splitters)
            splitter.setFrequencies (v.xoverLow, v.xoverHigh);

        caches.crossoverLow = v.xoverLow;
        caches.crossoverHigh = v.xoverHigh;
    }

    if (std::abs (v.toneCut - caches.bandToneCut) > frequencyThresholdHz)
    {
        for (auto& row : bandStages)
            for (size_t slot = 0; slot < row.size(); ++slot)
                row[slot].tone.setCutoff (v.toneCut * bandWeight ((int) slot, block.bandCount));

        caches.bandToneCut = v.toneCut;
    }

    // Clean-up raises the pre-cut: a pre-cut of 100 Hz at full clean-up gives 145 Hz. In triode
    // blocks the envelope raises it further and the result is clamped: dynTone 0.5 with an
    // envelope of 0.2 scales 145 Hz by 1.2, giving 174 Hz.
    auto frequency = (preCutCleanupDepth * block.cleanupAmount + 1.0f) * v.preCut;

    if (triode)
        frequency = juce::jlimit (preCutMinimumHz, preCutMaximumHz, (2.0f * v.dynTone * block.envelope0 + 1.0f) * frequency);

    if (std::abs (frequency - caches.preCutFrequency) > frequencyThresholdHz)
        designPreCut (frequency);
}

void AudioRoad::designPreCut (float frequency)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    // Assigning the designed array rewrites the existing coefficient object.
    // preCutFollowAndAddOctaveChannels then reads it as b0, b1, b2, a1, a2.
    preCut.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, frequency, preCutQ);
    caches.preCutFrequency = frequency;
}

// The test tone or chord, crossfaded in place of the input; at rest, no oscillator advances.
void AudioRoad::mixInTestSignal (const Block& block, const Paths& paths, float* const* channels, int k, int n) noexcept
{
    if (! paths.testActive)
    {
        for (auto r : { RoadRamp::toneFrequency, RoadRamp::toneGain, RoadRamp::testFade })
            ramps[(size_t) r].skip (n);

        return;
    }

    auto* test = testBuffer.getWritePointer (0);
    auto* fade = testBuffer.getWritePointer (1);
    auto& toneFrequency = ramps[(size_t) RoadRamp::toneFrequency];
    auto& toneGain = ramps[(size_t) RoadRamp::toneGain];
    auto& testFade = ramps[(size_t) RoadRamp::testFade];

    for (int i = 0; i < n; ++i)
    {
        const auto hz = toneFrequency.getNextValue();
        const auto gain = toneGain.getNextValue();
        float signal;

        // Only the oscillators in use advance, so the mode that is not playing keeps its phase.
        if (block.chordTest)
        {
            const auto first = chordOscillators[0].next (chordHz[0]);
            const auto second = chordOscillators[1].next (chordHz[1]);
            const auto third = chordOscillators[2].next (chordHz[2]);
            signal = (second + first) + third;
        }
        else
        {
            signal = toneOscillator.next (hz);
        }

        test[i] = signal * gain;
        fade[i] = testFade.getNextValue();
    }

    for (int c = 0; c < k; ++c)
        for (int i = 0; i < n; ++i)
            channels[c][i] = fade[i] * test[i] + (1.0f - fade[i]) * channels[c][i];
}

// "Play Sample" has nothing to play: it fades the road's input to silence.
void AudioRoad::fadeForSample (const Block& block, float* const* channels, int k, int n) noexcept
{
    auto& fade = ramps[(size_t) RoadRamp::sampleFade];

    if (! (block.sample || fade.isSmoothing() || fade.getCurrentValue() > 0.0f))
    {
        fade.skip (n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto keep = 1.0f - fade.getNextValue();

        for (int c = 0; c < k; ++c)
            channels[c][i] *= keep;
    }
}

// The dry copy, delayed to line up with the oversampled path.
void AudioRoad::takeDryCopy (const float* const* channels, int k, int n) noexcept
{
    for (int c = 0; c < k; ++c)
        dryBuffer.copyFrom (c, 0, channels[c], n);

    // The copy is delayed in place by the oversampler's latency, so the dry samples line up with
    // the wet ones in mixWithDry.
    dryDelay.process (dryBuffer.getArrayOfWritePointers(), k, n);
}

// One value per base sample for every laned ramp. A settled ramp gives its target throughout,
// which a vector fill writes at a fraction of the cost.
void AudioRoad::fillLanes (int n) noexcept
{
    auto* const* lanes = smoothingBuffer.getArrayOfWritePointers();

    for (int lane = 0; lane < Lane::count; ++lane)
    {
        auto& ramp = ramps[(size_t) lane];

        if (! ramp.isSmoothing())
        {
            juce::FloatVectorOperations::fill (lanes[lane], ramp.getTargetValue(), n);
            continue;
        }

        for (int i = 0; i < n; ++i)
            lanes[lane][i] = ramp.getNextValue();
    }
}

namespace
{
// The pre-cut, the input envelope and (in "triode" blocks) the octave, in one pass over the
// channels side by side: each channel's chain of filters waits on its previous sample, and two
// independent chains keep the core busy where one would leave it waiting. Every channel's
// arithmetic is what it would be alone, the pre-cut's as the framework's filter computes it.
template <size_t numChannels, bool octave>
void preCutFollowAndAddOctaveChannels (float* const* channels, int n, const float* coefficients, float* state1, float* state2,
                                       EnvelopeFollower* followers, float* const* envelope, DcBlocker* octaveBlockers,
                                       const float* octaveAmount) noexcept
{
    // The raw coefficients are read in the order b0, b1, b2, a1, a2, with a0 normalised to 1.
    const auto b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2], a1 = coefficients[3], a2 = coefficients[4];
    // The filter states are copied into locals for the loop and written back at the end.
    float lv1[numChannels], lv2[numChannels];

    for (size_t c = 0; c < numChannels; ++c)
    {
        lv1[c] = state1[c];
        lv2[c] = state2[c];
    }

    for (int i = 0; i < n; ++i)
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto input = channels[c][i];
            // Transposed direct form II: y = b0 x + s1, then s1 = b1 x - a1 y + s2 and s2 = b2 x -
            // a2 y.
            auto output = (input * b0) + lv1[c];
            lv1[c] = (input * b1) - (output * a1) + lv2[c];
            lv2[c] = (input * b2) - (output * a2);

            // The envelope follows the magnitude of the filtered signal, so content below the
            // pre-cut does not drive it.
            envelope[c][i] = followers[c].process (std::abs (output));

            if constexpr (octave)
                output += octaveBlockers[c].process (std::abs (output)) * octaveAmount[i];

            channels[c][i] = output;
        }
    }

    // The framework's filter flushes its states to zero within 1e-8 after each block.
    for (size_t c = 0; c < numChannels; ++c)
    {
        state1[c] = (lv1[c] < -1.0e-8f || lv1[c] > 1.0e-8f) ? lv1[c] : 0.0f;
        state2[c] = (lv2[c] < -1.0e-8f || lv2[c] > 1.0e-8f) ? lv2[c] : 0.0f;
    }
}
} // namespace

void AudioRoad::preCutFollowAndAddOctave (const Block& block, float* const* channels, int k, int n) noexcept
{
    const auto* coefficients = preCut.coefficients.getRawCoefficients();
    auto* const* envelope = envelopeBuffer.getArrayOfWritePointers();
    const auto* octave = smoothingBuffer.getReadPointer (Lane::octave);

    auto run = [&] (auto channelCount, auto withOctave)
    {
        preCutFollowAndAddOctaveChannels<decltype (channelCount)::value, decltype (withOctave)::value> (
            channels, n, coefficients, preCut.state1.data(), preCut.state2.data(), inputFollowers.data(), envelope,
            octaveBlockers.data(), octave);
    };

    using One = std::integral_constant<size_t, 1>;
    using Two = std::integral_constant<size_t, 2>;

    // With two or more channels, channels 0 and 1 run together; with one channel, it runs alone.
    // The octave is added only in triode blocks.
    if (k >= 2)
        block.triode ? run (Two(), std::true_type()) : run (Two(), std::false_type());
    else
        block.triode ? run (One(), std::true_type()) : run (One(), std::false_type());
}

// Up-sampling, drift, the shaper on the paths of the step, down-sampling.
void AudioRoad::shapeOversampled (const Block& block, const Paths& paths, float* const* channels, int k, int n) noexcept
{
    auto* const* upChannels = oversampler.processUp (channels, k, n);
    const auto upLength = oversamplingFactor * n;

    BlockContext context;
    context.triode = block.triode;
    context.numChannels = k;
    context.numSamples = n;
    context.numOversampled = upLength;
    // Drift advances only in triode blocks; its value is scaled by 0.02 and by the drift
    // parameter.
    context.driftOffset = block.triode ? drift.advanceBlock (n) * 0.02f * block.values.drift : 0.0f;
    context.lanes = smoothingBuffer.getArrayOfReadPointers();
    context.envelope = envelopeBuffer.getArrayOfReadPointers();

    if (paths.singleOnly)
    {
        runSingleBand (context, upChannels, channelStages.data());
    }
    else if (paths.chordOnly)
    {
        runChordBands (context, upChannels, splitters.data(), bandStages.data(), caches.bandCount);
    }
    else
    {
        // While the chord fade moves, the chord path needs its own copy of the up-sampled input,
        // because runSingleBand writes its result into upChannels.
        float* chordChannels[maxRoadChannels] = {};

        for (int c = 0; c < k; ++c)
        {
            chordChannels[c] = oversampledScratch.getWritePointer (c);
            std::copy (upChannels[c], upChannels[c] + upLength, chordChannels[c]);
        }

        runSingleBand (context, upChannels, channelStages.data());
        runChordBands (context, chordChannels, splitters.data(), bandStages.data(), caches.bandCount);

        const auto* fade = smoothingBuffer.getReadPointer (Lane::chordFade);

        // The fade moves once per base sample: base sample i weighs oversampled samples 4 i to 4 i + 3.
        for (int c = 0; c < k; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                // A fade of 0.25 gives a quarter of the chord path and three quarters of the
                // single band.
                const auto f = fade[i];
                auto* single = upChannels[c] + oversamplingFactor * i;
                const auto* chord = chordChannels[c] + oversamplingFactor * i;

                for (int j = 0; j < oversamplingFactor; ++j)
                    single[j] = f * chord[j] + (1.0f - f) * single[j];
            }
        }
    }

    oversampler.processDown (channels, k, n);
}

void AudioRoad::blockOutputDc (float* const* channels, int k, int n) noexcept
{
    // Both channels side by side, as in the pre-cut pass.
    if (k >= 2)
    {
        // The blockers are copied to locals and copied back after the loop; without the write-back
        // their states would be lost.
        auto left = outputBlockers[0], right = outputBlockers[1];

        for (int i = 0; i < n; ++i)
        {
            channels[0][i] = left.process (channels[0][i]);
            channels[1][i] = right.process (channels[1][i]);
        }

        outputBlockers = { left, right };
        return;
    }

    for (int i = 0; i < n; ++i)
        channels[0][i] = outputBlockers[0].process (channels[0][i]);
}

void AudioRoad::blendCapture (const Block& block, float* const* channels, int k, int n) noexcept
{
    // Capture blending happens only in triode blocks with a loaded capture; the loaded flag is
    // read with acquire ordering.
    if (! (block.triode && captureHost.loaded.load (std::memory_order_acquire)))
        return;

    auto* const* captured = captureBuffer.getArrayOfWritePointers();
    const float* input[maxRoadChannels] = {};

    for (int c = 0; c < k; ++c)
        input[c] = channels[c];

    // A failed capture run leaves the channels as the road produced them.
    if (! captureHost.process (input, captured, k, n))
        return;

    const auto* amount = smoothingBuffer.getReadPointer (Lane::captureMix);

    for (int c = 0; c < k; ++c)
        for (int i = 0; i < n; ++i)
            channels[c][i] = amount[i] * captured[c][i] + (1.0f - amount[i]) * channels[c][i];
}

void AudioRoad::applyMakeupAndVolume (float* const* channels, int k, int n) noexcept
{
    auto& makeup = ramps[(size_t) RoadRamp::makeup];

    // Make-up is not a lane, so its ramp is stepped per sample here; volume comes from its lane
    // below.
    for (int i = 0; i < n; ++i)
    {
        const auto gain = makeup.getNextValue();

        for (int c = 0; c < k; ++c)
            channels[c][i] *= gain;
    }

    for (int c = 0; c < k; ++c)
        juce::FloatVectorOperations::multiply (channels[c], smoothingBuffer.getReadPointer (Lane::volume), n);
}

void AudioRoad::mixWithDry (const Paths& paths, float* const* channels, int k, int n) noexcept
{
    const auto* const* dry = dryBuffer.getArrayOfReadPointers();

    if (paths.fullyDry)
    {
        // A copy without arithmetic, so nothing the wet path did can reach the output.
        for (int c = 0; c < k; ++c)
            std::copy (dry[c], dry[c] + n, channels[c]);

        return;
    }

    const auto* mix = smoothingBuffer.getReadPointer (Lane::mix);

    for (int c = 0; c < k; ++c)
        for (int i = 0; i < n; ++i)
            channels[c][i] = (1.0f - mix[i]) * dry[c][i] + mix[i] * channels[c][i];
}

void AudioRoad::countAndPublish (const Block& block, int n) noexcept
{
    // This is channel 0's envelope at the last sample. n is at least 1 here, because process skips
    // empty buffers.
    const auto endEnvelope = envelopeBuffer.getSample (0, n - 1);

    if (endEnvelope > audibleEnvelope)
        countedSamples.fetch_add (n, std::memory_order_relaxed);

    snapshot.valveModeIndex.store (block.valveModeIndex, std::memory_order_relaxed);
    snapshot.envelopeLevel.store (endEnvelope, std::memory_order_relaxed);
    snapshot.smoothedMix.store (ramps[(size_t) Lane::mix].getCurrentValue(), std::memory_order_relaxed);
    // Sag depth is published from channel 0's stage, and as 0 outside triode blocks.
    snapshot.sagDepth.store (block.triode ? channelStages[0].sagDepth : 0.0f, std::memory_order_relaxed);
}

// Bypassed processing only delays the first channels by the road's latency and silences the rest;
// no ramp advances and no filter other than the dry delay line changes state.
void AudioRoad::processBypassed (juce::AudioBuffer<float>& buffer) noexcept ZEQGRIT_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto totalChannels = buffer.getNumChannels();

    for (int c = maxRoadChannels; c < totalChannels; ++c)
        buffer.clear (c, 0, n);

    // The same delay line as the dry path, so switching the host's bypass keeps the dry signal
    // continuous.
    dryDelay.process (buffer.getArrayOfWritePointers(), juce::jmin (totalChannels, maxRoadChannels), n);
}
} // namespace zeqgrit
