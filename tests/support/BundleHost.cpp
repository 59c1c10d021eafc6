#include "support/BundleHost.h"

namespace zeqgrit::test
{
std::unique_ptr<juce::AudioPluginInstance> loadBuiltBundle (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, ZEQGRIT_BUNDLE_PATH);

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;

    return nullptr;
}

juce::MemoryBlock componentChunk (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock wrapped, chunk;
    plugin.getStateInformation (wrapped);

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());

    return chunk;
}

int runHostTool (const juce::StringArray& arguments, juce::String& output)
{
    // Through a shell that waits for the host and exits with its status: the framework reports 0
    // for a child that a signal killed, so a crashed host would pass for one that succeeded, while
    // the shell turns a crash into an exit code of 128 + the signal.
    juce::StringArray command { "/bin/sh", "-c", "\"$@\"; exit $?", "sh", ZEQGRIT_HOST_PATH };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return -1;

    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return (int) process.getExitCode();
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace zeqgrit::test
