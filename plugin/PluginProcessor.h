#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "capture/CaptureHost.h"
#include "dsp/AnalysisSnapshot.h"
#include "presets/PresetManager.h"
#include "usage/UsageMeter.h"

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
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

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

public:
    zeqgrit::CaptureHost captureHost;
    zeqgrit::PresetManager presetManager;   // after the parameter tree and the capture host, which it reads
    zeqgrit::UsageMeter usageMeter;
    zeqgrit::AnalysisSnapshot analysisSnapshot;

private:
    void cacheRawParameters();

    std::atomic<double> currentSampleRate { 48000.0 };
    int reportedLatency = 0;

    juce::String samplesFolder;
    juce::String namModelPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqGritAudioProcessor)
};
