/*
 * Connects the host's processor interface to the audio road and the capture host. The constructor
 * hands the road references to the parameter tree, capture host, usage counter and analysis
 * snapshot, which are members built before it. prepareToPlay readies both engines before any block
 * runs. Both process calls pass each block straight to the road, and the road's latency reaches
 * the host only when it changes.
 */
#include "plugin/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "plugin/ParameterIDs.h"
#include "plugin/ParameterLayout.h"

namespace id = zeqgrit::ParamIDs;

ZeqGritAudioProcessor::ZeqGritAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "state", createParameterLayout()),
      presetManager (*this),
      road (parameters, captureHost, usageMeter.countedSamples, analysisSnapshot)
{
}

ZeqGritAudioProcessor::~ZeqGritAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ZeqGritAudioProcessor::createParameterLayout()
{
    return zeqgrit::createParameterLayout();
}

//==============================================================================
void ZeqGritAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A zero or negative rate leaves the meter's previous rate, though the road and capture host
    // still receive it.
    if (sampleRate > 0.0)
        usageMeter.sampleRate.store (sampleRate, std::memory_order_relaxed);

    road.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    // A negative block size reaches the capture host as 0.
    captureHost.prepare (sampleRate, juce::jmax (0, maximumExpectedSamplesPerBlock));

    // reportedLatency starts at 0, so a road without latency never triggers setLatencySamples. A
    // later prepare with a new latency reports it once.
    if (road.latency() != reportedLatency)
    {
        reportedLatency = road.latency();
        setLatencySamples (reportedLatency);
    }
}

void ZeqGritAudioProcessor::releaseResources()
{
    road.release();
    captureHost.reset();
}

void ZeqGritAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) ZEQGRIT_NONBLOCKING
{
    road.process (buffer);
}

void ZeqGritAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) ZEQGRIT_NONBLOCKING
{
    road.processBypassed (buffer);
}

const juce::String ZeqGritAudioProcessor::getName() const { return "Zeq-Grit"; }

double ZeqGritAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZeqGritAudioProcessor::acceptsMidi() const { return false; }
bool ZeqGritAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* ZeqGritAudioProcessor::createEditor()
{
    return new ZeqGritAudioProcessorEditor (*this);
}

bool ZeqGritAudioProcessor::hasEditor() const { return true; }

// One program, named: the VST3 wrapper lists a program list whenever there is a program, and
// hosts' conformance checks reject a listed program without a name.
int ZeqGritAudioProcessor::getNumPrograms() { return 1; }
int ZeqGritAudioProcessor::getCurrentProgram() { return 0; }
void ZeqGritAudioProcessor::setCurrentProgram (int) {}
// Only index 0 has a name; any other index gets an empty one.
const juce::String ZeqGritAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void ZeqGritAudioProcessor::changeProgramName (int, const juce::String&) {}

bool ZeqGritAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();

    // Only mono to mono and stereo to stereo pass; mono in with stereo out is refused, as is every
    // other set.
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

bool ZeqGritAudioProcessor::isUiMode() const
{
    // The raw switch value is 0 or 1, so above 0.5 means on. Without the parameter, the view reads
    // as off.
    if (auto* value = parameters.getRawParameterValue (id::uiMode))
        return value->load() > 0.5f;

    return false;
}

void ZeqGritAudioProcessor::resetUiMode()
{
    if (auto* parameter = parameters.getParameter (id::uiMode))
    {
        // The gesture bracket lets the host record the change as one edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (0.0f);
        parameter->endChangeGesture();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZeqGritAudioProcessor();
}
