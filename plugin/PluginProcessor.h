#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "capture/CaptureHost.h"
#include "dsp/AnalysisSnapshot.h"
#include "dsp/BandSplitter.h"
#include "dsp/DcBlocker.h"
#include "dsp/DriftGenerator.h"
#include "dsp/DryDelayLine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/OversamplerHolder.h"
#include "dsp/Realtime.h"
#include "dsp/SineOscillator.h"
#include "dsp/TriodeStage.h"
#include "presets/PresetManager.h"
#include "usage/UsageMeter.h"

#include <array>

/** The effect as the host creates it: buses, parameters, the audio road, the host state, and the
    capture, preset and usage services that the editor drives. */
class ZeqGritAudioProcessor : public juce::AudioProcessor
{
public:
    ZeqGritAudioProcessor();
    ~ZeqGritAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) ZEQGRIT_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;

    /** While the host bypasses the effect: the input delayed by the reported latency, so that a
        bypassed track stays where the host expects it. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) ZEQGRIT_NONBLOCKING override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** True while the host-visible "Analysis View" switch is on; the editor switches it off. */
    bool isUiMode() const;
    void resetUiMode();

    /** Message thread. Load a capture file through the capture host and remember its path in the
        state; on failure nothing changes and `error` says why. */
    bool loadNamModel (const juce::File& file, juce::String& error);

    /** Message thread. Drop the capture and store an empty path. */
    void clearNamModel();

    /** The full path of the capture last loaded or named by a restored state. */
    const juce::String& getNamModelPath() const { return namModelPath; }

    /** The samples folder a restored state carried, kept for the next save. */
    const juce::String& getSamplesFolder() const { return samplesFolder; }

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The first "PARAM" child of `tree` with this ID decides `value` (0 without a "value"). */
    static bool findStoredParameterValue (const juce::ValueTree& tree, const juce::String& parameterID, float& value);

    juce::AudioProcessorValueTreeState parameters;

private:
    // The parameter tree's atomic real values, read once per block by the audio road; every
    // parameter but "uiMode", which has no effect on the sound.
    struct RawParameters
    {
        std::atomic<float>* drive = nullptr;
        std::atomic<float>* polarity = nullptr;
        std::atomic<float>* volume = nullptr;
        std::atomic<float>* bias = nullptr;
        std::atomic<float>* preCut = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* valveMode = nullptr;
        std::atomic<float>* stage2Gain = nullptr;
        std::atomic<float>* toneCut = nullptr;
        std::atomic<float>* sag = nullptr;
        std::atomic<float>* sagRelease = nullptr;
        std::atomic<float>* dynTone = nullptr;
        std::atomic<float>* octave = nullptr;
        std::atomic<float>* drift = nullptr;
        std::atomic<float>* namMix = nullptr;
        std::atomic<float>* starve = nullptr;
        std::atomic<float>* cleanup = nullptr;
        std::atomic<float>* chordMode = nullptr;
        std::atomic<float>* chordBands = nullptr;
        std::atomic<float>* xoverLow = nullptr;
        std::atomic<float>* xoverHigh = nullptr;
        std::atomic<float>* bandTilt = nullptr;
        std::atomic<float>* chordKnee = nullptr;
        std::atomic<float>* chordTest = nullptr;
        std::atomic<float>* bypass = nullptr;
        std::atomic<float>* tone = nullptr;
        std::atomic<float>* toneHz = nullptr;
        std::atomic<float>* toneLevel = nullptr;
        std::atomic<float>* sample = nullptr;
        std::atomic<float>* sampleLevel = nullptr;
        std::atomic<float>* sampleLoop = nullptr;
    };

    RawParameters raw;

    // The 20 ms linear ramps of the audio road, in the order their targets are set each block.
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct Ramps
    {
        Ramp makeup, drive, polarity, volume, bias, mix, stage2Gain, sag, octave, captureMix,
             bandTilt, chordKnee, autoGain, starve, chordFade, toneFrequency, toneGain, testFade, sampleFade;

        template <typename Fn>
        void forEach (Fn&& fn)
        {
            for (auto* r : { &makeup, &drive, &polarity, &volume, &bias, &mix, &stage2Gain, &sag, &octave, &captureMix,
                             &bandTilt, &chordKnee, &autoGain, &starve, &chordFade, &toneFrequency, &toneGain, &testFade, &sampleFade })
                fn (*r);
        }
    };

    using PreCutFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    PreCutFilter preCut;
    std::array<zeqgrit::EnvelopeFollower, 2> inputFollowers;
    std::array<zeqgrit::DcBlocker, 2> outputBlockers;
    std::array<zeqgrit::DcBlocker, 2> octaveBlockers;
    std::array<zeqgrit::TriodeStage, 2> channelStages;
    std::array<zeqgrit::BandSplitter, 2> splitters;
    std::array<std::array<zeqgrit::TriodeStage, 3>, 2> bandStages;
    zeqgrit::OversamplerHolder oversampler;
    Ramps ramps;
    zeqgrit::DryDelayLine dryDelay;
    zeqgrit::SineOscillator toneOscillator;
    zeqgrit::DriftGenerator drift;

public:
    zeqgrit::CaptureHost captureHost;
    zeqgrit::PresetManager presetManager;   // after the parameter tree and the capture host, which it reads
    zeqgrit::UsageMeter usageMeter;

private:
    juce::AudioBuffer<float> dryBuffer, envelopeBuffer, smoothingBuffer, testBuffer, captureBuffer, oversampledScratch;
    std::array<zeqgrit::SineOscillator, 3> chordOscillators;

public:
    zeqgrit::AnalysisSnapshot analysisSnapshot;

    /** The latency reported to the host, in base-rate samples. */
    int getReportedLatency() const noexcept { return reportedLatency; }

private:
    void setRampsToCurrentParameters();
    void runRoadStep (float* const* channels, int numChannels, int numSamples) noexcept;
    void refreshCoefficients (bool triode, int bandCount, bool chordModeOn, float starve, float envelope0, float cleanupAmount);
    void designPreCut (float frequency);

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

    RefreshCaches caches;

    void cacheRawParameters();
    void keepValuesOfUnstoredParameters (juce::ValueTree& stored) const;

    double currentSampleRate = 48000.0;
    int reportedLatency = 0;

    juce::String samplesFolder;
    juce::String namModelPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqGritAudioProcessor)
};
