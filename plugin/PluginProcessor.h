#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "capture/CaptureHost.h"
#include "dsp/AnalysisSnapshot.h"
#include "dsp/Realtime.h"
#include "plugin/AudioRoad.h"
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

public:
    zeqgrit::CaptureHost captureHost;
    zeqgrit::PresetManager presetManager;   // after the parameter tree and the capture host, which it reads
    zeqgrit::UsageMeter usageMeter;

    zeqgrit::AnalysisSnapshot analysisSnapshot;

    /** The latency reported to the host, in base-rate samples. */
    int getReportedLatency() const noexcept { return reportedLatency; }

private:
    zeqgrit::AudioRoad road;   // after the parameter tree and the services it reports to

    void keepValuesOfUnstoredParameters (juce::ValueTree& stored) const;

    int reportedLatency = 0;

    juce::String samplesFolder;
    juce::String namModelPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeqGritAudioProcessor)
};
