// The editor as a host gets it: the built bundle, loaded through the framework's VST3 hosting,
// asked for its view.

#include "support/BundleHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zeqgrit::test;

namespace
{
// Parameter changes travel from the host to the module with the processed blocks.
void processOneBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    pumpMessages();
}

// The value the effect itself holds for a parameter, read from the state it hands the host: the
// host's own XML holds the module's chunk, which holds the parameter tree.
float storedValue (juce::AudioPluginInstance& plugin, const juce::String& parameterID)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
        return -1.0f;

    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
    const auto tree = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    if (tree == nullptr)
        return -1.0f;

    for (auto* param : tree->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == parameterID)
            return (float) param->getDoubleAttribute ("value");

    return -1.0f;
}
} // namespace

TEST (HostedEditor, HostOpensThePedalEditorFromTheBuiltBundle)
{
    TempHome home;
    auto plugin = loadBuiltBundle();
    ASSERT_NE (plugin, nullptr) << "cannot load " << ZEQGRIT_BUNDLE_PATH;
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);

    // A saved project may have left the analysis view on; opening the editor switches it off.
    auto* uiMode = findHostedParameter (*plugin, "Analysis View");
    ASSERT_NE (uiMode, nullptr);
    uiMode->setValueNotifyingHost (1.0f);
    processOneBlock (*plugin);
    ASSERT_EQ (storedValue (*plugin, "uiMode"), 1.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pumpMessages();
    EXPECT_EQ (storedValue (*plugin, "uiMode"), 0.0f);

    // The view opens at the design size, or at the largest golden-ratio size that fits the
    // display when there is one.
    const auto w = editor->getWidth();
    const auto h = editor->getHeight();

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        EXPECT_EQ (w, 1288);
        EXPECT_EQ (h, 796);
    }
    else
    {
        EXPECT_GE (w, 900);
        EXPECT_LE (w, 1288);
        EXPECT_NEAR ((double) w / h, 1288.0 / 796.0, 0.01);
    }

    // The editor's timer runs inside the module while the host keeps processing.
    for (int i = 0; i < 4; ++i)
        processOneBlock (*plugin);

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessages();
    plugin->releaseResources();
}
