// What a host reads back from the built bundle after it sets a parameter, and after a save, other
// values and a restore: the value the parameter holds, which is the value a restore sets.

#include "support/BundleHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace zeqgrit::test;

class ParameterReadBack : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadBuiltBundle();
        ASSERT_NE (plugin, nullptr) << "cannot load " << ZEQGRIT_BUNDLE_PATH;
        plugin->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Values also reach the module through processing, as in a DAW.
    void process()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }

    // The value the plug-in's own state holds for a parameter ID.
    float storedValue (const juce::String& id)
    {
        const auto chunk = componentChunk (*plugin);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

        if (xml != nullptr)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == id)
                    return (float) param->getDoubleAttribute ("value");

        ADD_FAILURE() << "no stored value for " << id;
        return -1.0f;
    }

    TempHome home;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (ParameterReadBack, SwitchesAndChoicesHoldAndReportTheirNearestStepWhateverTheHostSends)
{
    struct Discrete
    {
        int hostIndex;
        const char* id;   // null: the framework's own bypass, kept outside the plug-in's state
        bool isSwitch;    // on from 0.5; a two-way choice takes its second entry above 0.5 only
    };

    const Discrete parameters[] = {
        { 6, "valveMode", false }, { 17, "chordMode", true }, { 18, "chordBands", false }, { 23, "bypass", true },
        { 24, "uiMode", true }, { 25, "tone", true }, { 28, "sample", true }, { 30, "sampleLoop", true },
        { 31, "chordTest", true }, { 32, nullptr, true },
    };

    // In order, so that a value between steps arrives both at the step it rounds to and at the
    // other one.
    const float sent[] = { 1.0f, 0.7f, 0.5f, 0.4999f, 0.449f, 0.2f, 0.0f, 0.273f, 0.51f, 0.9999f, 0.3f, 0.5f };

    ASSERT_EQ (plugin->getParameters().size(), 33);

    for (const auto& parameter : parameters)
    {
        auto* hosted = plugin->getParameters()[parameter.hostIndex];
        ASSERT_TRUE (hosted->isDiscrete()) << hosted->getName (64);
        ASSERT_EQ (hosted->getNumSteps(), 2) << hosted->getName (64);

        for (const auto value : sent)
        {
            const auto expected = (parameter.isSwitch ? value >= 0.5f : value > 0.5f) ? 1.0f : 0.0f;
            hosted->setValue (value);
            EXPECT_EQ (hosted->getValue(), expected) << hosted->getName (64) << " sent " << value;

            process();
            EXPECT_EQ (hosted->getValue(), expected) << hosted->getName (64) << " sent " << value << ", after a block";

            if (parameter.id != nullptr)
            {
                EXPECT_EQ (storedValue (parameter.id), expected) << parameter.id << " sent " << value;
            }
        }
    }
}

TEST_F (ParameterReadBack, ARestoreGivesBackEveryAutomatableValueTheHostSawBeforeTheSave)
{
    std::vector<juce::AudioProcessorParameter*> automatable;

    for (auto* p : plugin->getParameters())
        if (p->isAutomatable())
            automatable.push_back (p);

    // The 23 of the plug-in and the framework's own bypass.
    ASSERT_EQ (automatable.size(), 24u);

    for (const unsigned seed : { 1u, 2u, 3u, 4u, 5u, 6u })
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);

        // Switches and choices get any value, between steps too. A continuous parameter gets a
        // value typed as its own text: one it holds exactly, where a value between its steps
        // would be its own, different case (the host is not told of those steps).
        for (auto* p : automatable)
        {
            const auto value = anyValue (random);
            p->setValue (p->isDiscrete() ? value : p->getValueForText (p->getText (value, 64)));
        }

        process();

        std::vector<float> seen;
        for (auto* p : automatable)
            seen.push_back (p->getValue());

        juce::MemoryBlock state;
        plugin->getStateInformation (state);

        for (auto* p : automatable)
            p->setValue (anyValue (random));

        process();
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        pumpMessages();

        for (size_t i = 0; i < automatable.size(); ++i)
            EXPECT_NEAR (automatable[i]->getValue(), seen[i], 1e-5f) << automatable[i]->getName (64) << ", seed " << seed;
    }
}
} // namespace
