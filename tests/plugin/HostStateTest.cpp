/*
 * Tests of how the plugin processor saves and restores its host state chunk: a fixed header around
 * one line of XML whose root holds PARAM children and optional attributes. Each test builds chunks
 * with paramsXml and frame, restores them into the processor, then reads parameters back or saves
 * again and inspects the XML. They cover malformed and hostile chunks changing nothing, legacy and
 * unknown parameters, non-finite values, switches forced off on restore, and the stored capture
 * path.
 */
#include "plugin/PluginProcessor.h"
#include "support/StateChunk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using zeqgrit::test::TempHome;

juce::MemoryBlock frame (const juce::String& xmlText) { return zeqgrit::test::frameStateChunk (xmlText); }

// Builds text with the same declaration and root the processor writes; a null value leaves out the
// value attribute, and rootAttributes must begin with a space.
juce::String paramsXml (const std::vector<std::pair<const char*, const char*>>& values, const juce::String& rootAttributes = {},
                        const juce::String& tag = "state")
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + rootAttributes + ">";

    for (const auto& [id, value] : values)
        text << "<PARAM id=\"" << id << "\"" << (value != nullptr ? juce::String (" value=\"") + value + "\"" : juce::String()) << "/>";

    return text + "</" + tag + ">";
}

class HostState : public testing::Test
{
protected:
    // The raw value is in the parameter's own range, not normalised to 0 to 1.
    float raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& chunk) { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }

    std::unique_ptr<juce::XmlElement> savedXml()
    {
        const auto block = save();
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // home is declared before processor, so it is built first and destroyed last.
    TempHome home;
    ZeqGritAudioProcessor processor;
};

TEST_F (HostState, ChunkIsTheFrameworksFramingOfOneLineOfXml)
{
    const auto chunk = save();
    ASSERT_GT (chunk.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The header is four magic bytes and a little-endian length, then the text and one zero byte,
    // so the length equals size minus 9: a 100-byte chunk holds 91 bytes of text at offsets 8 to
    // 98 and a zero at 99.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) chunk.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // A fresh processor that never touched a capture stores no root attributes at all.
    const auto xml = savedXml();
    EXPECT_EQ (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getNumChildElements(), 32);
}

TEST_F (HostState, RejectedChunksChangeNothing)
{
    processor.parameters.getParameter ("drive")->setValueNotifyingHost (0.9f);
    const auto before = save();

    auto withLength = [] (juce::MemoryBlock chunk, juce::uint32 length)
    {
        juce::ByteOrder::littleEndianInt (chunk.getData()); // keeps the compiler honest about the layout
        auto* bytes = static_cast<juce::uint8*> (chunk.getData());
        // Writes the length low byte first: 0x80000010 becomes 10 00 00 80.
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (length >> (8 * i));
        return chunk;
    };

    // The good chunk sets drive, tone and a capture path, so if any variant built from it were
    // accepted, the save or the model path would differ.
    const auto good = frame (paramsXml ({ { "drive", "1" }, { "tone", "1" } }, " namModel=\"/nowhere.nam\""));
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Each entity repeats the previous one ten times, so h expands to 10 to the 8th characters.
    const juce::String bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE state [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<state samplesFolder=\"&h;\"><PARAM id=\"drive\" value=\"1\"/></state>";
    const juce::String external =
        "<?xml version=\"1.0\"?><!DOCTYPE state SYSTEM \"file:///etc/passwd\"><state><PARAM id=\"drive\" value=\"1\"/></state>";

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (good, 0) },
        { "top bit set", withLength (good, 0x80000010u) },
        { "not xml", frame ("this is not xml") },
        { "other root", frame (paramsXml ({ { "drive", "1" } }, {}, "preset")) },
        { "entity bomb", frame (bomb) },
        { "external definition", frame (external) },
        { "oversized", frame (paramsXml ({ { "drive", "1" } }, " samplesFolder=\"" + juce::String::repeatedString ("x", 2 * 1024 * 1024) + "\"")) },
    };

    // Each case must finish within a second, leave the saved chunk identical to the one taken
    // before, and leave the model path empty.
    for (const auto& [name, chunk] : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        restore (chunk);
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1)) << name;
        EXPECT_EQ (save(), before) << name;
        EXPECT_EQ (processor.getNamModelPath(), "") << name;
    }
}

TEST_F (HostState, LengthBeyondTheChunkReadsWhatIsThere)
{
    auto chunk = frame (paramsXml ({ { "volume", "-6" } }));
    auto* bytes = static_cast<juce::uint8*> (chunk.getData());
    // Sets the length to 0xffff while its top bytes stay zero, so it points past the end of the
    // chunk without setting the top bit.
    bytes[4] = 0xff;
    bytes[5] = 0xff;

    restore (chunk);
    EXPECT_FLOAT_EQ (raw ("volume"), -6.0f);
}

TEST_F (HostState, RootTagMatchesWithoutRegardToCaseAndKeepsItsSpelling)
{
    restore (frame (paramsXml ({ { "volume", "-6" } }, {}, "STATE")));
    EXPECT_FLOAT_EQ (raw ("volume"), -6.0f);
    // The uppercase root is accepted and the next save writes that same spelling back.
    EXPECT_TRUE (savedXml()->getTagName() == "STATE");
}

TEST_F (HostState, OlderAsymmetryBecomesPolarity)
{
    struct Case { std::vector<std::pair<const char*, const char*>> stored; float polarity; };
    // A stored asymmetry becomes polarity only when no polarity is stored, in either child order;
    // asymmetry 1 gives 0.618034 and -2 gives -1.
    const Case cases[] = {
        { { { "asymmetry", "1" } }, 0.618034f },
        { { { "asymmetry", "-2" } }, -1.0f },
        { { { "asymmetry", "1" }, { "polarity", "0.25" } }, 0.25f },
        { { { "polarity", "0.25" }, { "asymmetry", "1" } }, 0.25f },
        { { { "drive", "3" } }, -0.4f },   // neither: polarity keeps what it had
    };

    for (const auto& c : cases)
    {
        auto* polarity = processor.parameters.getParameter ("polarity");
        // setValueNotifyingHost takes a normalised value, hence convertTo0to1; polarity starts at
        // -0.4 each time so the case storing neither can be told apart from a reset.
        polarity->setValueNotifyingHost (polarity->convertTo0to1 (-0.4f));

        restore (frame (paramsXml (c.stored)));
        EXPECT_NEAR (raw ("polarity"), c.polarity, 1e-6f) << c.stored.front().first;
    }

    restore (frame (paramsXml ({ { "asymmetry", "1" } })));
    // The display text shows a sign, two decimals and then a unit symbol.
    EXPECT_EQ (processor.parameters.getParameter ("polarity")->getCurrentValueAsText(), juce::String::fromUTF8 ("+0.62 \xcf\x86"));

    // The old child stays beside the new one, so a second restore does not migrate again.
    const auto xml = savedXml();
    int asymmetryChildren = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        asymmetryChildren += child->getStringAttribute ("id") == "asymmetry" ? 1 : 0;
    EXPECT_EQ (asymmetryChildren, 1);
}

struct ChangeRecorder : juce::AudioProcessorListener
{
    // Last value reported per parameter index; a repeated change overwrites the earlier one.
    std::map<int, float> changes;
    int gestures = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Only gesture begins are counted, to show that the switches are reset without one.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
};

TEST_F (HostState, TestSignalsSampleAndBypassAreSwitchedOffAndTheHostIsTold)
{
    const char* const switches[] = { "tone", "sample", "chordTest", "bypass" };

    ChangeRecorder host;
    processor.addListener (&host);
    restore (frame (paramsXml ({ { "tone", "1" }, { "sample", "1" }, { "chordTest", "1" }, { "bypass", "1" }, { "mix", "0.5" } })));
    // Removed before the next calls so later changes are not recorded and host never outlives its
    // registration.
    processor.removeListener (&host);

    EXPECT_FLOAT_EQ (raw ("mix"), 0.5f);
    EXPECT_EQ (host.gestures, 0);

    for (const auto* id : switches)
    {
        EXPECT_EQ (raw (id), 0.0f) << id;
        const auto index = processor.parameters.getParameter (id)->getParameterIndex();
        ASSERT_EQ (host.changes.count (index), 1u) << id;
        EXPECT_EQ (host.changes[index], 0.0f) << id;
    }
}

TEST_F (HostState, MissingParametersKeepTheirValuesAndUnknownOnesAreCarried)
{
    // Sag is moved away from its default first, so its value after the restore shows that a
    // parameter absent from the chunk is left alone.
    processor.parameters.getParameter ("sag")->setValueNotifyingHost (0.9f);

    restore (frame (paramsXml ({ { "volume", "-3" }, { "futureKnob", "7" } }, " samplesFolder=\"/music/samples\" extra=\"x\"")));

    EXPECT_FLOAT_EQ (raw ("volume"), -3.0f);
    EXPECT_FLOAT_EQ (raw ("sag"), 0.9f);
    EXPECT_EQ (processor.getSamplesFolder(), "/music/samples");

    const auto xml = savedXml();
    EXPECT_EQ (xml->getStringAttribute ("samplesFolder"), "/music/samples");
    // Root attributes the processor does not know, and PARAM children with unknown ids, are
    // written back on the next save.
    EXPECT_EQ (xml->getStringAttribute ("extra"), "x");

    bool carried = false;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        carried |= child->getStringAttribute ("id") == "futureKnob" && child->getStringAttribute ("value") == "7";
    EXPECT_TRUE (carried);
}

TEST_F (HostState, ParametersStoredWithoutAFiniteValueTakeTheirDefaults)
{
    // Each is moved away from its default first, so reading 12.38, 0 and 0.3 afterwards shows the
    // non-finite text was replaced by the default, not skipped.
    processor.parameters.getParameter ("drive")->setValueNotifyingHost (1.0f);
    processor.parameters.getParameter ("volume")->setValueNotifyingHost (0.0f);
    processor.parameters.getParameter ("bias")->setValueNotifyingHost (0.0f);

    restore (frame (paramsXml ({ { "drive", "nan" }, { "volume", "inf" }, { "bias", "-inf" }, { "mix", "0.25" } })));

    EXPECT_FLOAT_EQ (raw ("drive"), 12.38f);
    EXPECT_FLOAT_EQ (raw ("volume"), 0.0f);
    EXPECT_FLOAT_EQ (raw ("bias"), 0.3f);
    EXPECT_FLOAT_EQ (raw ("mix"), 0.25f);

    for (const auto* id : { "drive", "volume", "bias" })
        EXPECT_TRUE (std::isfinite (raw (id))) << id;
}

TEST_F (HostState, ACaptureThatCannotBeLoadedKeepsItsPathForTheNextSave)
{
    const juce::String missing = home.folder().getChildFile ("gone.nam").getFullPathName();
    restore (frame (paramsXml ({ { "drive", "3" } }, " namModel=\"" + missing + "\"")));

    // The load fails, yet the path stays both as the current path and in the next save, so the
    // stored state is not lost.
    EXPECT_FALSE (processor.captureHost.loaded.load());
    EXPECT_EQ (processor.getNamModelPath(), missing);
    EXPECT_EQ (savedXml()->getStringAttribute ("namModel"), missing);

    // A relative path never reaches the file system.
    restore (frame (paramsXml ({}, " namModel=\"../../secret.nam\"")));
    EXPECT_FALSE (processor.captureHost.loaded.load());
    EXPECT_EQ (savedXml()->getStringAttribute ("namModel"), "../../secret.nam");
}

TEST_F (HostState, CaptureOperationsKeepTheStoredPathInStep)
{
    processor.clearNamModel();
    auto xml = savedXml();
    // After clearNamModel the attribute is written but empty, unlike a fresh processor, which
    // writes no root attributes.
    EXPECT_TRUE (xml->hasAttribute ("namModel"));
    EXPECT_EQ (xml->getStringAttribute ("namModel"), "");

    juce::String error;
    EXPECT_FALSE (processor.loadNamModel (home.folder().getChildFile ("nothing.nam"), error));
    // A failed load reports the full path and leaves both the current and the stored path empty.
    EXPECT_EQ (error, "File not found: " + home.folder().getChildFile ("nothing.nam").getFullPathName());
    EXPECT_EQ (processor.getNamModelPath(), "");
    EXPECT_EQ (savedXml()->getStringAttribute ("namModel"), "");
}

TEST_F (HostState, SaveAfterRestoreReproducesTheStoredState)
{
    processor.parameters.getParameter ("drive")->setValueNotifyingHost (0.7f);
    processor.parameters.getParameter ("tone")->setValueNotifyingHost (1.0f);
    processor.clearNamModel();
    const auto first = save();

    // A second processor restores the first one's chunk and saves again; both chunks are then
    // parsed to XML for comparison.
    ZeqGritAudioProcessor other;
    other.setStateInformation (first.getData(), (int) first.getSize());

    juce::MemoryBlock second;
    other.getStateInformation (second);

    auto firstXml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
    auto secondXml = juce::AudioProcessor::getXmlFromBinary (second.getData(), (int) second.getSize());

    // Everything comes back but the test tone, which a restore always switches off.
    for (auto* child : firstXml->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == "tone")
            child->setAttribute ("value", 0.0);

    // Passing false makes attribute order count, so the second save must list its attributes in
    // the same order.
    EXPECT_TRUE (firstXml->isEquivalentTo (secondXml.get(), false));
}
} // namespace
