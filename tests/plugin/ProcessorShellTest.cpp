/*
 * Checks the fixed answers the processor gives a host: its name, MIDI flags, its single stereo bus
 * pair, one unchangeable program, and which channel layouts it accepts. Also checks how the uiMode
 * switch is read and how it is reset in one host gesture. A final test creates and destroys the
 * processor and its editor repeatedly without preparing them, and checks that no usage file
 * appears under the temporary home.
 */
#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
using juce::AudioChannelSet;

class ProcessorShell : public testing::Test
{
protected:
    // Declared before the processor, so the temporary home exists before the processor is built
    // and outlives it, since members are destroyed in reverse order.
    zeqgrit::test::TempHome home;
    ZeqGritAudioProcessor processor;
};

TEST_F (ProcessorShell, AnswersTheFrameworksQuestions)
{
    EXPECT_EQ (processor.getName(), "Zeq-Grit");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    // A "bypass" parameter exists, but it is not reported to the host as the bypass parameter.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    // The bus arrangement is fixed: no bus can be added or removed.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST_F (ProcessorShell, HasOneNamedProgramThatCannotChange)
{
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isNotEmpty());

    const auto name = processor.getProgramName (0);
    processor.setCurrentProgram (0);
    // Renaming is ignored, so the name read before still comes back.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), name);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// Only mono to mono and stereo to stereo are accepted; a disabled side, mismatched widths and
// wider sets are all refused.
TEST_F (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto mono = AudioChannelSet::mono();
    const auto stereo = AudioChannelSet::stereo();
    const auto none = AudioChannelSet::disabled();

    struct Case { AudioChannelSet in, out; bool accepted; };
    const Case cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { none, stereo, false },
        { stereo, none, false },
        { none, none, false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::quadraphonic(), AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        // One input and one output bus, matching the processor's bus counts, so only the channel
        // sets decide the result.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// Records what the host would hear of parameter changes and gestures.
struct HostRecorder : juce::AudioProcessorListener
{
    // Collects callbacks as text in arrival order, so the whole sequence is compared in one check.
    juce::StringArray events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("change " + juce::String (index) + " " + juce::String (value));
    }

    // Required override; program and latency changes are of no interest here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }
};

TEST_F (ProcessorShell, UiModeIsOnAboveOneHalfAndIsSwitchedOffInOneGesture)
{
    auto* uiMode = processor.parameters.getParameter ("uiMode");
    const auto index = uiMode->getParameterIndex();

    EXPECT_FALSE (processor.isUiMode());

    // A switch's raw value is 0 or 1; the boundary itself counts as off.
    processor.parameters.getRawParameterValue ("uiMode")->store (0.5f);
    // The threshold is strictly above one half, so exactly 0.5 reads as off.
    EXPECT_FALSE (processor.isUiMode());
    // Storing into the raw atomic skips host notification; isUiMode reads this raw value directly.
    processor.parameters.getRawParameterValue ("uiMode")->store (0.51f);
    EXPECT_TRUE (processor.isUiMode());

    // Done before the recorder is attached, so this change is not in the expected events.
    uiMode->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (processor.isUiMode());

    HostRecorder host;
    // The listener is attached only around resetUiMode, so every recorded event comes from it.
    processor.addListener (&host);
    processor.resetUiMode();
    processor.removeListener (&host);

    EXPECT_FALSE (processor.isUiMode());
    juce::StringArray expected;
    expected.add ("begin " + juce::String (index));
    expected.add ("change " + juce::String (index) + " 0");
    expected.add ("end " + juce::String (index));
    // The reset must be exactly one gesture: begin, a single change to 0, then end.
    EXPECT_EQ (host.events, expected);
}

TEST (ProcessorLifetime, CanBeCreatedAndDestroyedWithoutEverBeingPrepared)
{
    zeqgrit::test::TempHome home;

    // Repeats three times so that state left behind by one create-and-destroy cycle would show in
    // the next.
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<ZeqGritAudioProcessor>();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        // The editor is released before its processor, the order the framework requires.
        editor.reset();
        processor.reset();
    }

    // Nothing was counted and nobody said thank you, so the usage file is not written.
    EXPECT_FALSE (home.documents().getChildFile ("MorvellianTech").exists());
}
} // namespace
