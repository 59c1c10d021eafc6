#include "plugin/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "plugin/AudioRoad.h"
#include "plugin/ParameterIDs.h"
#include "plugin/ParameterLayout.h"

namespace id = zeqgrit::ParamIDs;

ZeqGritAudioProcessor::ZeqGritAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "state", createParameterLayout()),
      presetManager (*this)
{
    // Every block starts in its 48 kHz state; prepareToPlay brings them to the host's rate.
    for (auto& follower : inputFollowers)
        follower.prepare (zeqgrit::road::fallbackSampleRate, zeqgrit::inputFollowerAttackSeconds, zeqgrit::inputFollowerReleaseSeconds);

    for (auto& blocker : octaveBlockers)
        blocker.prepare (zeqgrit::road::fallbackSampleRate, zeqgrit::road::octaveBlockerHz);

    cacheRawParameters();
}

ZeqGritAudioProcessor::~ZeqGritAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ZeqGritAudioProcessor::createParameterLayout()
{
    return zeqgrit::createParameterLayout();
}

void ZeqGritAudioProcessor::cacheRawParameters()
{
    auto find = [this] (const char* parameterID) { return parameters.getRawParameterValue (parameterID); };

    raw.drive = find (id::drive);
    raw.polarity = find (id::polarity);
    raw.volume = find (id::volume);
    raw.bias = find (id::bias);
    raw.preCut = find (id::preCut);
    raw.mix = find (id::mix);
    raw.valveMode = find (id::valveMode);
    raw.stage2Gain = find (id::stage2Gain);
    raw.toneCut = find (id::toneCut);
    raw.sag = find (id::sag);
    raw.sagRelease = find (id::sagRelease);
    raw.dynTone = find (id::dynTone);
    raw.octave = find (id::octave);
    raw.drift = find (id::drift);
    raw.namMix = find (id::namMix);
    raw.starve = find (id::starve);
    raw.cleanup = find (id::cleanup);
    raw.chordMode = find (id::chordMode);
    raw.chordBands = find (id::chordBands);
    raw.xoverLow = find (id::xoverLow);
    raw.xoverHigh = find (id::xoverHigh);
    raw.bandTilt = find (id::bandTilt);
    raw.chordKnee = find (id::chordKnee);
    raw.chordTest = find (id::chordTest);
    raw.bypass = find (id::bypass);
    raw.tone = find (id::tone);
    raw.toneHz = find (id::toneHz);
    raw.toneLevel = find (id::toneLevel);
    raw.sample = find (id::sample);
    raw.sampleLevel = find (id::sampleLevel);
    raw.sampleLoop = find (id::sampleLoop);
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
const juce::String ZeqGritAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void ZeqGritAudioProcessor::changeProgramName (int, const juce::String&) {}

bool ZeqGritAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();

    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

bool ZeqGritAudioProcessor::isUiMode() const
{
    if (auto* value = parameters.getRawParameterValue (id::uiMode))
        return value->load() > 0.5f;

    return false;
}

void ZeqGritAudioProcessor::resetUiMode()
{
    if (auto* parameter = parameters.getParameter (id::uiMode))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (0.0f);
        parameter->endChangeGesture();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZeqGritAudioProcessor();
}
