#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zeqgrit::test
{
/** The freshly built bundle, loaded through the framework's VST3 hosting as a DAW would load it. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltBundle (double sampleRate = 48000.0, int blockSize = 512);

/** The host-visible parameter with this name, or null. */
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance&, const juce::String& name);

/** The plug-in's own state chunk, as a DAW stores it: the hosting layer wraps it in an XML of its
    own. */
juce::MemoryBlock componentChunk (juce::AudioPluginInstance&);

/** Runs the project's command-line host (zeqgrit-host) with these arguments; returns its exit
    code and fills its standard output. */
int runHostTool (const juce::StringArray& arguments, juce::String& output);

/** Lets the message loop run: the hosting layer delivers some changes (the latency) only through it. */
void pumpMessages (int milliseconds = 50);
} // namespace zeqgrit::test
