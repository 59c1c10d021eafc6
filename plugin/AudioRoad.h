#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/AnalysisSnapshot.h"
#include "dsp/BandSplitter.h"
#include "dsp/DcBlocker.h"
#include "dsp/DriftGenerator.h"
#include "dsp/DryDelayLine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/OversamplerHolder.h"
#include "dsp/Realtime.h"
#include "dsp/SineOscillator.h"
#include "dsp/SmoothingLanes.h"
#include "dsp/TriodeStage.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zeqgrit
{
class CaptureHost;

// Numbers of the audio road that both the processor's construction and the road itself use.
namespace road
{
inline constexpr double fallbackSampleRate = 48000.0;
inline constexpr int oversamplingFactor = 4;
inline constexpr int maxChannels = 2;

// The DC blockers after the down-sampler and after the octave rectifier.
inline constexpr double outputBlockerHz = 10.0;
inline constexpr double octaveBlockerHz = 20.0;
} // namespace road

// Every parameter the road reads, once per block ("uiMode" changes nothing it does). The value
// sources and a block's values are both made from this one list.
#define ZEQGRIT_ROAD_PARAMETERS(X)                                                                  \
    X (drive) X (polarity) X (volume) X (bias) X (preCut) X (mix) X (valveMode) X (stage2Gain)      \
    X (toneCut) X (sag) X (sagRelease) X (dynTone) X (octave) X (drift) X (namMix) X (starve)       \
    X (cleanup) X (chordMode) X (chordBands) X (xoverLow) X (xoverHigh) X (bandTilt) X (chordKnee) \
    X (chordTest) X (bypass) X (tone) X (toneHz) X (toneLevel) X (sample) X (sampleLevel)          \
    X (sampleLoop)

/** One block's parameter values in their own units, as the tree held them at the block's start. */
struct RoadParameters
{
   #define ZEQGRIT_ROAD_VALUE(name) float name = 0.0f;
    ZEQGRIT_ROAD_PARAMETERS (ZEQGRIT_ROAD_VALUE)
   #undef ZEQGRIT_ROAD_VALUE
};

/** The 20 ms ramps: the first SmoothingLane::count fill the lane of the same index, the rest feed
    the stages that take one value per base sample themselves. */
namespace RoadRamp
{
    enum : int
    {
        makeup = SmoothingLane::count,
        toneFrequency,
        toneGain,
        testFade,
        sampleFade,

        count
    };
} // namespace RoadRamp

/** The effect's signal road: every DSP block, ramp and working buffer, and the steps that carry a
    block through them. The processor owns one and hands it the host's blocks. */
class AudioRoad
{
public:
    AudioRoad (juce::AudioProcessorValueTreeState& parameters, CaptureHost& captureHost,
               std::atomic<int64_t>& countedSamples, AnalysisSnapshot& snapshot);

    /** Message thread. Sizes everything for blocks of up to maximumBlockSize samples at this rate. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Every state back to rest; frees nothing. */
    void release() noexcept;

    /** Audio thread. The whole road, in place; a block longer than the prepared maximum runs as
        consecutive steps of at most that length. */
    void process (juce::AudioBuffer<float>& buffer) noexcept ZEQGRIT_NONBLOCKING;

    /** Audio thread. The input delayed by the latency, through the dry path's own delay line. */
    void processBypassed (juce::AudioBuffer<float>& buffer) noexcept ZEQGRIT_NONBLOCKING;

    /** The oversampler's latency in whole base-rate samples; 0 before the first prepare. */
    int latency() const noexcept { return latencySamples; }

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    // The pre-cut high-pass: the framework's design, and per channel the two states of its
    // transposed direct form, stepped as the framework's filter steps them.
    struct PreCutFilter
    {
        juce::dsp::IIR::Coefficients<float> coefficients;
        std::array<float, road::maxChannels> state1 {}, state2 {};

        void reset() noexcept { state1 = {}; state2 = {}; }
    };

    // What one step decides at its start, from the parameters read once.
    struct Block
    {
        RoadParameters values;
        int valveModeIndex = 1;
        bool triode = true;
        int bandCount = 2;
        bool chordMode = false, chordTest = false, test = false, sample = false;
        float mixTarget = 1.0f;
        float envelope0 = 0.0f;       // channel 0's input envelope as the previous step left it
        float cleanupAmount = 0.0f;   // how far the clean-up scales drive and bias down
    };

    // The paths a step takes, decided from the ramps right after their targets are set.
    struct Paths
    {
        bool fullyDry = false;
        bool testActive = false;
        bool singleOnly = true;
        bool chordOnly = false;
    };

    // The road's steps, in its order.
    void step (float* const* channels, int numChannels, int numSamples) noexcept;
    void silenceNonFiniteSamples (float* const* channels, int numChannels, int numSamples) noexcept;
    Block readBlock() const noexcept;
    void setRampTargets (const Block&) noexcept;
    Paths choosePaths (const Block&) const noexcept;
    void refreshCoefficients (const Block&) noexcept;
    void mixInTestSignal (const Block&, const Paths&, float* const* channels, int numChannels, int numSamples) noexcept;
    void fadeForSample (const Block&, float* const* channels, int numChannels, int numSamples) noexcept;
    void takeDryCopy (const float* const* channels, int numChannels, int numSamples) noexcept;
    void fillLanes (int numSamples) noexcept;
    void preCutFollowAndAddOctave (const Block&, float* const* channels, int numChannels, int numSamples) noexcept;
    void shapeOversampled (const Block&, const Paths&, float* const* channels, int numChannels, int numSamples) noexcept;
    void blockOutputDc (float* const* channels, int numChannels, int numSamples) noexcept;
    void blendCapture (const Block&, float* const* channels, int numChannels, int numSamples) noexcept;
    void applyMakeupAndVolume (float* const* channels, int numChannels, int numSamples) noexcept;
    void mixWithDry (const Paths&, float* const* channels, int numChannels, int numSamples) noexcept;
    void countAndPublish (const Block&, int numSamples) noexcept;

    // The ramp targets of a block; preparation starts the ramps from a variant of them.
    std::array<float, RoadRamp::count> rampTargets (const Block&) const noexcept;
    void settleRamps();
    void designPreCut (float frequency);

    struct ValueSources
    {
       #define ZEQGRIT_ROAD_SOURCE(name) std::atomic<float>* name = nullptr;
        ZEQGRIT_ROAD_PARAMETERS (ZEQGRIT_ROAD_SOURCE)
       #undef ZEQGRIT_ROAD_SOURCE
    };

    // Caches that decide when coefficients are recomputed; -1 forces the next block to refresh.
    struct RefreshCaches
    {
        float channelToneCut = -1.0f;
        double sagRelease = -1.0;
        int bandCount = -1;
        float crossoverLow = -1.0f, crossoverHigh = -1.0f;
        float bandToneCut = -1.0f;
        float preCutFrequency = -1.0f;
    };

    ValueSources sources;
    CaptureHost& captureHost;
    std::atomic<int64_t>& countedSamples;
    AnalysisSnapshot& snapshot;

    double sampleRate = road::fallbackSampleRate;
    int maxBlock = 0;
    int latencySamples = 0;

    PreCutFilter preCut;
    std::array<EnvelopeFollower, road::maxChannels> inputFollowers;
    std::array<DcBlocker, road::maxChannels> outputBlockers;
    std::array<DcBlocker, road::maxChannels> octaveBlockers;
    std::array<TriodeStage, road::maxChannels> channelStages;
    std::array<BandSplitter, road::maxChannels> splitters;
    std::array<std::array<TriodeStage, 3>, road::maxChannels> bandStages;
    OversamplerHolder oversampler;
    std::array<Ramp, RoadRamp::count> ramps;
    DryDelayLine dryDelay;
    SineOscillator toneOscillator;
    std::array<SineOscillator, 3> chordOscillators;
    DriftGenerator drift;
    RefreshCaches caches;

    juce::AudioBuffer<float> dryBuffer, envelopeBuffer, smoothingBuffer, testBuffer, captureBuffer, oversampledScratch;

    JUCE_DECLARE_NON_COPYABLE (AudioRoad)
};
} // namespace zeqgrit
