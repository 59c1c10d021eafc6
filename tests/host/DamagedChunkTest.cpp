// Damaged host chunks, as a DAW hands them over from a damaged project, go through the built bundle:
// the host process must survive every one of them, and the plug-in still restores what it can.

#include "support/BundleHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
using namespace zeqgrit::test;

// The framework's wrapper ends the chunk with its private data: a zero 64-bit length, the private
// data, the data's 64-bit length, then this text.
constexpr const char* privateDataTag = "JUCEPrivateData";
constexpr size_t privateDataTagBytes = 15;
constexpr size_t lengthBytes = 8;

void restoreComponentChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    plugin.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

void setTrailingLength (juce::MemoryBlock& chunk, uint64_t length)
{
    auto* bytes = static_cast<char*> (chunk.getData()) + chunk.getSize() - privateDataTagBytes - lengthBytes;

    for (size_t i = 0; i < lengthBytes; ++i)
        bytes[i] = (char) ((length >> (8 * i)) & 0xff);
}

class DamagedChunk : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadBuiltBundle();
        ASSERT_NE (plugin, nullptr) << "cannot load " << ZEQGRIT_BUNDLE_PATH;
        drive = findHostedParameter (*plugin, "Drive");
        ASSERT_NE (drive, nullptr);

        // A state worth restoring: "Drive" away from its default, applied through processing as
        // in a DAW.
        drive->setValueNotifyingHost (0.75f);
        process();
        chunk = componentChunk (*plugin);
        ASSERT_GT (chunk.getSize(), privateDataTagBytes + 2 * lengthBytes);
        ASSERT_EQ (std::memcmp (static_cast<const char*> (chunk.getData()) + chunk.getSize() - privateDataTagBytes,
                                privateDataTag, privateDataTagBytes), 0);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    void process()
    {
        if (! prepared)
            plugin->prepareToPlay (48000.0, 512);

        prepared = true;
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }

    // The length that just fits: the whole chunk before the zero length is private data.
    uint64_t largestFittingLength() const { return chunk.getSize() - privateDataTagBytes - 2 * lengthBytes; }

    TempHome home;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* drive = nullptr;
    juce::MemoryBlock chunk;
    bool prepared = false;
};

TEST_F (DamagedChunk, AWrongPrivateDataLengthMeansNoPrivateDataAndThePluginStateStillRestores)
{
    const uint64_t lengths[] = {
        largestFittingLength() + 1, chunk.getSize(), 0x100000, 0x1000000, 0x7fffffff, 0x80000000,
        0xffffffffull, 0x100000000ull, 0x7fffffffffffffffull, ~0ull,
    };

    for (const auto length : lengths)
    {
        auto damaged = chunk;
        setTrailingLength (damaged, length);

        drive->setValueNotifyingHost (0.1f);
        process();
        restoreComponentChunk (*plugin, damaged);
        process();

        // The plug-in's own state is framed by its own length, which the damage did not touch.
        EXPECT_NEAR (drive->getValue(), 0.75f, 1e-3f) << std::hex << length;
        EXPECT_GT (componentChunk (*plugin).getSize(), 0u) << std::hex << length;
    }
}

// The chunk with its private data replaced by these bytes, and the length in front of the tag
// saying so.
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData)
{
    const auto* bytes = static_cast<const char*> (chunk.getData());
    uint64_t length = 0;

    for (size_t i = 0; i < lengthBytes; ++i)
        length |= (uint64_t) (unsigned char) bytes[chunk.getSize() - privateDataTagBytes - lengthBytes + i] << (8 * i);

    juce::MemoryBlock result (bytes, chunk.getSize() - privateDataTagBytes - lengthBytes - (size_t) length);
    result.append (privateData.getData(), privateData.getSize());
    result.append (bytes + chunk.getSize() - privateDataTagBytes - lengthBytes, lengthBytes + privateDataTagBytes);
    setTrailingLength (result, privateData.getSize());
    return result;
}

TEST_F (DamagedChunk, AnUndamagedChunkStillCarriesTheFrameworksBypass)
{
    // The framework's own "Bypass", the last parameter, lives in the private data.
    auto* bypass = plugin->getParameters().getLast();
    ASSERT_NE (bypass, nullptr);

    for (const auto on : { true, false })
    {
        bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
        process();
        const auto saved = componentChunk (*plugin);

        bypass->setValueNotifyingHost (on ? 0.0f : 1.0f);
        process();
        restoreComponentChunk (*plugin, saved);
        process();
        EXPECT_EQ (bypass->getValue(), on ? 1.0f : 0.0f) << on;
    }
}

TEST_F (DamagedChunk, DamagedCountsInThePrivateDataAreIgnored)
{
    // The framework writes its private data as a binary tree: the type's name, a property count,
    // the properties, a child count. Counts are a size byte and that many little-endian bytes.
    auto tree = [] (std::initializer_list<int> afterName)
    {
        juce::MemoryBlock data (privateDataTag, privateDataTagBytes + 1);

        for (auto byte : afterName)
        {
            const auto c = (char) byte;
            data.append (&c, 1);
        }

        return data;
    };

    const juce::MemoryBlock cases[] = {
        tree ({ 4, 0xff, 0xff, 0xff, 0x7f }),              // two billion properties, none there
        tree ({ 0, 4, 0xff, 0xff, 0xff, 0x7f }),           // no properties, two billion children
        tree ({ 4, 0xff, 0xff, 0xff, 0x7f, 'B', 'y', 0 }), // two billion properties, one there
    };

    for (const auto& privateData : cases)
    {
        drive->setValueNotifyingHost (0.1f);
        process();
        restoreComponentChunk (*plugin, withPrivateData (chunk, privateData));
        process();
        EXPECT_NEAR (drive->getValue(), 0.75f, 1e-3f);
    }
}

TEST_F (DamagedChunk, HundredsOfRandomlyDamagedCopiesOfARealChunkAreSurvived)
{
    std::mt19937 random (20261214);
    const auto size = chunk.getSize();
    auto pick = [&] (size_t n) { return (size_t) std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    constexpr int copies = 400;

    for (int i = 0; i < copies; ++i)
    {
        auto damaged = chunk;
        auto* bytes = static_cast<unsigned char*> (damaged.getData());

        switch (i % 4)
        {
            case 0: // a few bytes anywhere
                for (int n = 1 + (int) pick (4); --n >= 0;)
                    bytes[pick (size)] = (unsigned char) pick (256);
                break;

            case 1: // a few bytes of the trailer: the private data, its lengths and the tag
                for (int n = 1 + (int) pick (4); --n >= 0;)
                    bytes[size - 1 - pick (juce::jmin<size_t> (size, 64))] ^= (unsigned char) (1 + pick (255));
                break;

            case 2: // the private data length, any 64-bit value
                setTrailingLength (damaged, ((uint64_t) random() << 32) ^ (uint64_t) random());
                break;

            default: // cut short, keeping the tag at its end so that the wrapper looks for a length
            {
                const auto kept = privateDataTagBytes + pick (size - privateDataTagBytes);
                std::memmove (bytes + kept - privateDataTagBytes, privateDataTag, privateDataTagBytes);
                damaged.setSize (kept);
                break;
            }
        }

        restoreComponentChunk (*plugin, damaged);

        if (i % 16 == 0)
            process();
    }

    // Still alive and whole: the undamaged chunk restores as before.
    drive->setValueNotifyingHost (0.1f);
    process();
    restoreComponentChunk (*plugin, chunk);
    process();
    EXPECT_NEAR (drive->getValue(), 0.75f, 1e-3f);
}

TEST (DamagedChunkThroughTheHostTool, RendersAndExitsNormallyWhateverThePrivateDataLength)
{
    TempHome home;
    TempFolder dir;
    juce::String output;
    const auto saved = dir.file ("saved.state");

    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", dir.file ("first.wav").getFullPathName(),
                              "--seconds", "0.05", "--set", "Drive=12", "--state-out", saved.getFullPathName() }, output),
               0) << output;

    juce::MemoryBlock chunk;
    ASSERT_TRUE (saved.loadFileAsData (chunk));
    ASSERT_GT (chunk.getSize(), privateDataTagBytes + 2 * lengthBytes);

    for (const uint64_t length : { 0x100000ull, 0x1000000ull, 0x80000000ull, ~0ull })
    {
        auto damaged = chunk;
        setTrailingLength (damaged, length);
        const auto stateIn = dir.file ("damaged.state");
        const auto stateOut = dir.file ("restored.state");
        ASSERT_TRUE (stateIn.replaceWithData (damaged.getData(), damaged.getSize()));

        // The framework reports a child killed by a signal as exit code 0: what the run leaves
        // behind tells a normal exit from a crash.
        ASSERT_TRUE (stateOut.deleteFile());

        EXPECT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", dir.file ("damaged.wav").getFullPathName(),
                                  "--seconds", "0.05", "--state-in", stateIn.getFullPathName(),
                                  "--state-out", stateOut.getFullPathName() }, output), 0)
            << std::hex << length << "\n" << output;
        EXPECT_TRUE (output.contains ("damaged.wav")) << std::hex << length << "\n" << output;

        // The plug-in's own state came through: "Drive" as it was saved.
        juce::MemoryBlock restored;
        ASSERT_TRUE (stateOut.loadFileAsData (restored));
        const auto xml = juce::AudioProcessor::getXmlFromBinary (restored.getData(), (int) restored.getSize());
        ASSERT_NE (xml, nullptr);
        auto* param = xml->getChildByAttribute ("id", "drive");
        ASSERT_NE (param, nullptr);
        EXPECT_NEAR (param->getDoubleAttribute ("value"), 12.0, 1e-3) << std::hex << length;
    }
}
} // namespace
