// The audio road: preparation, release and the per-block processing of the effect.

#include "plugin/PluginProcessor.h"
#include "plugin/AudioRoad.h"

#include "dsp/GainTables.h"
#include "dsp/ShapingStages.h"
#include "dsp/SmoothingLanes.h"

namespace
{
using zeqgrit::decibelGain;
namespace Lane = zeqgrit::SmoothingLane;

using zeqgrit::road::fallbackSampleRate;
using zeqgrit::road::oversamplingFactor;
constexpr int maxRoadChannels = zeqgrit::road::maxChannels;
constexpr double rampSeconds = 0.02;
constexpr float preCutQ = 0.70710677f;

// Room in the dry delay line beyond the latency itself.
constexpr int dryDelayHeadroom = 257;

using zeqgrit::road::octaveBlockerHz;
using zeqgrit::road::outputBlockerHz;

// The clean-up scales drive and bias down while the input is quiet; the envelope is measured
// against -12 dB (10^-0.6).
constexpr float cleanupReference = 0.25118864f;
constexpr float cleanupDriveDepth = 0.6f;

// The dynamic pre-cut: clean-up and envelope raise the frequency, within these limits.
constexpr float preCutCleanupDepth = 0.45f;
constexpr float preCutMinimumHz = 80.0f;
constexpr float preCutMaximumHz = 2400.0f;

using zeqgrit::starveDepth;
using zeqgrit::triodeASupplyRatio;
using zeqgrit::triodeNominalSupply;

// Coefficients are recomputed only when a value moved by more than these.
constexpr float frequencyThresholdHz = 0.5f;
constexpr double sagReleaseThresholdSeconds = 0.0001;

// Audible means channel 0's envelope ends the block above this (about -64 dBFS).
constexpr float audibleEnvelope = 0.0006f;

// The test chord: A2, C3 and E3.
constexpr double chordHz[] = { 110.0, (double) 130.81f, (double) 164.81f };

int nearestIndex (float value) noexcept
{
    return juce::jlimit (0, 1, (int) std::lround (value));
}

bool isOn (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed) > 0.5f; }
float load (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }
} // namespace

//==============================================================================
void ZeqGritAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto fs = sampleRate;
    const auto maxBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);
    const auto oversampledRate = oversamplingFactor * fs;

    currentSampleRate = fs;

    if (fs > 0.0)
        usageMeter.sampleRate.store (fs, std::memory_order_relaxed);

    // The shared coefficients are set before the filters are reset, so the filters take their
    // final order (and memory) here rather than on the audio thread.
    designPreCut (load (raw.preCut));
    preCut.prepare ({ fs > 0.0 ? fs : fallbackSampleRate, (juce::uint32) juce::jmax (1, maxBlock), (juce::uint32) maxRoadChannels });
    preCut.reset();

    for (auto& follower : inputFollowers)
        follower.prepare (fs, zeqgrit::inputFollowerAttackSeconds, zeqgrit::inputFollowerReleaseSeconds);

    for (auto& blocker : outputBlockers)
        blocker.prepare (fs, outputBlockerHz);

    for (auto& blocker : octaveBlockers)
        blocker.prepare (fs, octaveBlockerHz);

    oversampler.prepare (maxBlock);

    const auto latency = oversampler.latencyInWholeSamples();

    if (latency != reportedLatency)
    {
        reportedLatency = latency;
        setLatencySamples (latency);
    }

    const auto toneCut = load (raw.toneCut);
    const auto sagReleaseSeconds = (double) load (raw.sagRelease) * 0.001;

    for (auto& stage : channelStages)
        stage.prepare (oversampledRate, toneCut, sagReleaseSeconds);

    for (auto& splitter : splitters)
        splitter.prepare (oversampledRate);

    for (auto& row : bandStages)
        for (size_t slot = 0; slot < row.size(); ++slot)
            row[slot].prepare (oversampledRate, toneCut * zeqgrit::bandWeight ((int) slot, 3), sagReleaseSeconds);

    caches.crossoverLow = caches.crossoverHigh = -1.0f;
    caches.bandToneCut = -1.0f;
    caches.bandCount = -1;

    for (auto& oscillator : chordOscillators)
        oscillator.prepare (fs);

    caches.channelToneCut = toneCut;
    caches.sagRelease = sagReleaseSeconds;

    drift.prepare (fs);
    captureHost.prepare (fs, maxBlock);

    dryDelay.prepare (maxRoadChannels, juce::jmax (1, latency + dryDelayHeadroom));
    dryDelay.setDelay (latency);
    dryDelay.reset();

    toneOscillator.prepare (fs);

    const auto rampSteps = (int) std::floor (fs * rampSeconds);
    ramps.forEach ([rampSteps] (Ramp& r) { r.reset (rampSteps); });
    setRampsToCurrentParameters();

    for (auto* buffer : { &dryBuffer, &envelopeBuffer, &testBuffer, &captureBuffer })
        buffer->setSize (maxRoadChannels, maxBlock, false, true, true);

    smoothingBuffer.setSize (Lane::count, maxBlock, false, true, true);
    oversampledScratch.setSize (maxRoadChannels, oversamplingFactor * maxBlock, false, true, true);

    for (auto* buffer : { &dryBuffer, &envelopeBuffer, &testBuffer, &captureBuffer, &smoothingBuffer, &oversampledScratch })
        buffer->clear();
}

void ZeqGritAudioProcessor::setRampsToCurrentParameters()
{
    const bool triode = nearestIndex (load (raw.valveMode)) == 1;
    const int bands = load (raw.chordBands) >= 0.5f ? 3 : 2;
    const auto drive = load (raw.drive);

    const auto settle = [] (Ramp& r, float value) { r.setCurrentAndTargetValue (value); };

    settle (ramps.makeup, triode ? decibelGain (zeqgrit::triodeMakeupDb (drive, load (raw.polarity))) : 1.0f);
    settle (ramps.drive, decibelGain (drive));
    settle (ramps.polarity, load (raw.polarity));
    settle (ramps.volume, decibelGain (load (raw.volume)));
    settle (ramps.bias, load (raw.bias));
    settle (ramps.mix, isOn (raw.bypass) ? 0.0f : load (raw.mix));
    settle (ramps.starve, load (raw.starve));
    settle (ramps.autoGain, decibelGain (zeqgrit::autoGainDb (drive, bands, load (raw.valveMode) > 0.5f)));
    settle (ramps.stage2Gain, decibelGain (load (raw.stage2Gain)));
    settle (ramps.sag, load (raw.sag));
    settle (ramps.octave, load (raw.octave));
    settle (ramps.captureMix, load (raw.namMix));
    settle (ramps.bandTilt, load (raw.bandTilt));
    settle (ramps.chordKnee, load (raw.chordKnee));
    settle (ramps.chordFade, isOn (raw.chordMode) ? 1.0f : 0.0f);
    settle (ramps.toneFrequency, load (raw.toneHz));
    settle (ramps.toneGain, decibelGain (load (raw.toneLevel)));
    settle (ramps.testFade, 0.0f);
    settle (ramps.sampleFade, 0.0f);
}

void ZeqGritAudioProcessor::releaseResources()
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

    captureHost.reset();
}

//==============================================================================
void ZeqGritAudioProcessor::designPreCut (float frequency)
{
    const auto rate = currentSampleRate > 0.0 ? currentSampleRate : fallbackSampleRate;
    *preCut.state = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, frequency, preCutQ);
    caches.preCutFrequency = frequency;
}

void ZeqGritAudioProcessor::refreshCoefficients (bool triode, int bandCount, bool chordModeOn, float starve, float envelope0, float cleanupAmount)
{
    const auto toneCut = load (raw.toneCut);

    if (triode && std::abs (toneCut - caches.channelToneCut) > frequencyThresholdHz)
    {
        for (auto& stage : channelStages)
            stage.setToneCutoff (toneCut);

        caches.channelToneCut = toneCut;
    }

    if (triode)
    {
        const auto supply = (1.0f - starveDepth * starve) * triodeNominalSupply;

        auto updateSupply = [supply] (zeqgrit::TriodeStage& stage)
        {
            stage.triodeA.updateOperatingPoint (supply * triodeASupplyRatio);
            stage.triodeB.updateOperatingPoint (supply);
        };

        for (auto& stage : channelStages)
            updateSupply (stage);

        for (auto& row : bandStages)
            for (auto& stage : row)
                updateSupply (stage);

        const auto sagRelease = (double) load (raw.sagRelease) * 0.001;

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

    if (bandCount != caches.bandCount)
    {
        for (auto& splitter : splitters)
            splitter.setBandCount (bandCount);

        for (auto& row : bandStages)
            for (auto& stage : row)
                stage.reset();

        caches.bandCount = bandCount;
        caches.bandToneCut = -1.0f;

        // The chord path restarts from silent bands, so it fades in again.
        if (ramps.chordFade.getCurrentValue() > 0.0f)
            ramps.chordFade.setCurrentAndTargetValue (0.0f);

        ramps.chordFade.setTargetValue (chordModeOn ? 1.0f : 0.0f);
    }

    const auto low = load (raw.xoverLow);
    const auto high = load (raw.xoverHigh);

    if (std::abs (low - caches.crossoverLow) > frequencyThresholdHz || std::abs (high - caches.crossoverHigh) > frequencyThresholdHz)
    {
        for (auto& splitter : splitters)
            splitter.setFrequencies (low, high);

        caches.crossoverLow = low;
        caches.crossoverHigh = high;
    }

    if (std::abs (toneCut - caches.bandToneCut) > frequencyThresholdHz)
    {
        for (auto& row : bandStages)
            for (size_t slot = 0; slot < row.size(); ++slot)
                row[slot].tone.setCutoff (toneCut * zeqgrit::bandWeight ((int) slot, bandCount));

        caches.bandToneCut = toneCut;
    }

    auto frequency = (preCutCleanupDepth * cleanupAmount + 1.0f) * load (raw.preCut);

    if (triode)
        frequency = juce::jlimit (preCutMinimumHz, preCutMaximumHz, (2.0f * load (raw.dynTone) * envelope0 + 1.0f) * frequency);

    if (std::abs (frequency - caches.preCutFrequency) > frequencyThresholdHz)
        designPreCut (frequency);
}

//==============================================================================
void ZeqGritAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) ZEQGRIT_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto totalChannels = buffer.getNumChannels();
    const auto maxBlock = dryBuffer.getNumSamples();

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

        runRoadStep (chunk, k, juce::jmin (maxBlock, n - start));
    }
}

void ZeqGritAudioProcessor::runRoadStep (float* const* channels, int k, int n) noexcept
{
    // The road's filters and followers would keep a non-finite sample in their states for ever;
    // a broken sample from the host becomes silence instead.
    for (int c = 0; c < k; ++c)
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (channels[c][i]))
                channels[c][i] = 0.0f;

    // Parameters, each read once.
    const auto drive = load (raw.drive);
    const auto polarity = load (raw.polarity);
    const auto cleanup = load (raw.cleanup);
    const auto mixTarget = isOn (raw.bypass) ? 0.0f : load (raw.mix);
    const auto valveModeIndex = nearestIndex (load (raw.valveMode));
    const bool triode = valveModeIndex == 1;
    const int bandCount = nearestIndex (load (raw.chordBands)) == 1 ? 3 : 2;
    const auto starve = load (raw.starve);
    const bool chordModeOn = isOn (raw.chordMode);
    const bool chordTestOn = isOn (raw.chordTest);
    const bool testOn = isOn (raw.tone) || chordTestOn;
    const bool sampleOn = isOn (raw.sample);

    // The ramp targets, in their order.
    ramps.makeup.setTargetValue (triode ? decibelGain (zeqgrit::triodeMakeupDb (drive, polarity)) : 1.0f);

    const auto envelope0 = inputFollowers[0].state;
    const auto level = juce::jlimit (0.0f, 1.0f, envelope0 / cleanupReference);
    const auto cleanupAmount = triode ? (1.0f - level) * cleanup : 0.0f;

    ramps.drive.setTargetValue ((1.0f - cleanupDriveDepth * cleanupAmount) * decibelGain (drive));
    ramps.polarity.setTargetValue (polarity);
    ramps.volume.setTargetValue (decibelGain (load (raw.volume)));
    ramps.bias.setTargetValue ((1.0f - cleanupAmount) * load (raw.bias));
    ramps.mix.setTargetValue (mixTarget);
    ramps.stage2Gain.setTargetValue (decibelGain (load (raw.stage2Gain)));
    ramps.sag.setTargetValue (load (raw.sag));
    ramps.octave.setTargetValue (load (raw.octave));
    ramps.captureMix.setTargetValue (load (raw.namMix));
    ramps.bandTilt.setTargetValue (load (raw.bandTilt));
    ramps.chordKnee.setTargetValue (load (raw.chordKnee));
    ramps.autoGain.setTargetValue (decibelGain (zeqgrit::autoGainDb (drive, bandCount, triode)));
    ramps.starve.setTargetValue (triode ? starve : 0.0f);
    ramps.chordFade.setTargetValue (chordModeOn ? 1.0f : 0.0f);
    ramps.toneFrequency.setTargetValue (load (raw.toneHz));
    ramps.toneGain.setTargetValue (decibelGain (load (raw.toneLevel)));
    ramps.testFade.setTargetValue (testOn ? 1.0f : 0.0f);
    ramps.sampleFade.setTargetValue (sampleOn ? 1.0f : 0.0f);

    // The block's paths, decided before any coefficient refresh can move the chord fade.
    const bool fullyDry = mixTarget == 0.0f && ramps.mix.getCurrentValue() == 0.0f;
    const bool testActive = testOn || ramps.testFade.isSmoothing() || ramps.testFade.getCurrentValue() > 0.0f;
    const bool fadeSettled = ! ramps.chordFade.isSmoothing();
    const bool singleOnly = fadeSettled && ramps.chordFade.getCurrentValue() <= 0.0f;
    const bool chordOnly = fadeSettled && ramps.chordFade.getCurrentValue() >= 1.0f;

    refreshCoefficients (triode, bandCount, chordModeOn, starve, envelope0, cleanupAmount);

    // Test signal, crossfaded in place of the input.
    if (testActive)
    {
        auto* test = testBuffer.getWritePointer (0);
        auto* fade = testBuffer.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            const auto hz = ramps.toneFrequency.getNextValue();
            const auto gain = ramps.toneGain.getNextValue();
            float signal;

            if (chordTestOn)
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
            fade[i] = ramps.testFade.getNextValue();
        }

        for (int c = 0; c < k; ++c)
            for (int i = 0; i < n; ++i)
                channels[c][i] = fade[i] * test[i] + (1.0f - fade[i]) * channels[c][i];
    }
    else
    {
        ramps.toneFrequency.skip (n);
        ramps.toneGain.skip (n);
        ramps.testFade.skip (n);
    }

    // "Play Sample" has nothing to play: it fades the road's input to silence.
    if (sampleOn || ramps.sampleFade.isSmoothing() || ramps.sampleFade.getCurrentValue() > 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto keep = 1.0f - ramps.sampleFade.getNextValue();

            for (int c = 0; c < k; ++c)
                channels[c][i] *= keep;
        }
    }
    else
    {
        ramps.sampleFade.skip (n);
    }

    // The dry copy, delayed to line up with the oversampled path.
    for (int c = 0; c < k; ++c)
        dryBuffer.copyFrom (c, 0, channels[c], n);

    auto* const* dry = dryBuffer.getArrayOfWritePointers();
    dryDelay.process (dry, k, n);

    // One value per base sample for every ramp the shapers and later stages read. A settled ramp
    // gives its target throughout, which a vector fill writes at a fraction of the cost.
    {
        auto* const* lanes = smoothingBuffer.getArrayOfWritePointers();

        const std::pair<int, Ramp*> laneRamps[] = {
            { Lane::driveGain, &ramps.drive }, { Lane::polarity, &ramps.polarity }, { Lane::bias, &ramps.bias },
            { Lane::mix, &ramps.mix }, { Lane::stage2Gain, &ramps.stage2Gain }, { Lane::sag, &ramps.sag },
            { Lane::octave, &ramps.octave }, { Lane::captureMix, &ramps.captureMix }, { Lane::bandTilt, &ramps.bandTilt },
            { Lane::chordKnee, &ramps.chordKnee }, { Lane::chordFade, &ramps.chordFade }, { Lane::starve, &ramps.starve },
            { Lane::autoGain, &ramps.autoGain }, { Lane::volume, &ramps.volume },
        };

        for (const auto& [lane, ramp] : laneRamps)
        {
            if (! ramp->isSmoothing())
            {
                juce::FloatVectorOperations::fill (lanes[lane], ramp->getTargetValue(), n);
                continue;
            }

            for (int i = 0; i < n; ++i)
                lanes[lane][i] = ramp->getNextValue();
        }
    }

    const auto* const* lanes = smoothingBuffer.getArrayOfReadPointers();

    juce::dsp::AudioBlock<float> block (channels, (size_t) k, (size_t) n);
    preCut.process (juce::dsp::ProcessContextReplacing<float> (block));

    auto* const* envelope = envelopeBuffer.getArrayOfWritePointers();

    for (int c = 0; c < k; ++c)
        for (int i = 0; i < n; ++i)
            envelope[c][i] = inputFollowers[(size_t) c].process (std::abs (channels[c][i]));

    if (triode)
    {
        for (int c = 0; c < k; ++c)
        {
            auto& blocker = octaveBlockers[(size_t) c];

            for (int i = 0; i < n; ++i)
                channels[c][i] += blocker.process (std::abs (channels[c][i])) * lanes[Lane::octave][i];
        }
    }

    auto up = oversampler.oversampler->processSamplesUp (block);
    const auto upLength = oversamplingFactor * n;

    float* upChannels[maxRoadChannels] = {};
    for (int c = 0; c < k; ++c)
        upChannels[c] = up.getChannelPointer ((size_t) c);

    const auto driftOffset = triode ? drift.advanceBlock (n) * 0.02f * load (raw.drift) : 0.0f;

    zeqgrit::BlockContext context;
    context.triode = triode;
    context.numChannels = k;
    context.numSamples = n;
    context.numOversampled = upLength;
    context.driftOffset = driftOffset;
    context.lanes = lanes;
    context.envelope = envelopeBuffer.getArrayOfReadPointers();

    if (singleOnly)
    {
        zeqgrit::runSingleBand (context, upChannels, channelStages.data());
    }
    else if (chordOnly)
    {
        zeqgrit::runChordBands (context, upChannels, splitters.data(), bandStages.data(), caches.bandCount);
    }
    else
    {
        float* chordChannels[maxRoadChannels] = {};

        for (int c = 0; c < k; ++c)
        {
            chordChannels[c] = oversampledScratch.getWritePointer (c);
            std::copy (upChannels[c], upChannels[c] + upLength, chordChannels[c]);
        }

        zeqgrit::runSingleBand (context, upChannels, channelStages.data());
        zeqgrit::runChordBands (context, chordChannels, splitters.data(), bandStages.data(), caches.bandCount);

        const auto* fade = lanes[Lane::chordFade];

        for (int c = 0; c < k; ++c)
        {
            for (int j = 0; j < upLength; ++j)
            {
                const auto f = fade[juce::jmin (n - 1, j / oversamplingFactor)];
                upChannels[c][j] = f * chordChannels[c][j] + (1.0f - f) * upChannels[c][j];
            }
        }
    }

    oversampler.oversampler->processSamplesDown (block);

    for (int c = 0; c < k; ++c)
    {
        auto& blocker = outputBlockers[(size_t) c];

        for (int i = 0; i < n; ++i)
            channels[c][i] = blocker.process (channels[c][i]);
    }

    if (triode && captureHost.loaded.load (std::memory_order_acquire))
    {
        auto* const* captured = captureBuffer.getArrayOfWritePointers();

        const float* input[maxRoadChannels] = {};

        for (int c = 0; c < k; ++c)
            input[c] = channels[c];

        if (captureHost.process (input, captured, k, n))
        {
            const auto* amount = lanes[Lane::captureMix];

            for (int c = 0; c < k; ++c)
                for (int i = 0; i < n; ++i)
                    channels[c][i] = amount[i] * captured[c][i] + (1.0f - amount[i]) * channels[c][i];
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const auto makeup = ramps.makeup.getNextValue();

        for (int c = 0; c < k; ++c)
            channels[c][i] *= makeup;
    }

    for (int c = 0; c < k; ++c)
        juce::FloatVectorOperations::multiply (channels[c], lanes[Lane::volume], n);

    if (fullyDry)
    {
        // A copy without arithmetic, so nothing the wet path did can reach the output.
        for (int c = 0; c < k; ++c)
            std::copy (dry[c], dry[c] + n, channels[c]);
    }
    else
    {
        const auto* mix = lanes[Lane::mix];

        for (int c = 0; c < k; ++c)
            for (int i = 0; i < n; ++i)
                channels[c][i] = (1.0f - mix[i]) * dry[c][i] + mix[i] * channels[c][i];
    }

    const auto endEnvelope = envelope[0][n - 1];

    if (endEnvelope > audibleEnvelope)
        usageMeter.countedSamples.fetch_add (n, std::memory_order_relaxed);

    analysisSnapshot.valveModeIndex.store (valveModeIndex, std::memory_order_relaxed);
    analysisSnapshot.envelopeLevel.store (endEnvelope, std::memory_order_relaxed);
    analysisSnapshot.smoothedMix.store (ramps.mix.getCurrentValue(), std::memory_order_relaxed);
    analysisSnapshot.sagDepth.store (triode ? channelStages[0].sagDepth : 0.0f, std::memory_order_relaxed);
}

void ZeqGritAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) ZEQGRIT_NONBLOCKING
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
