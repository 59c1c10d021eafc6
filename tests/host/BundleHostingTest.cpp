/*
 * Loads the built plugin bundle through a hosting layer and checks it the way a host sees it. The
 * HostedBundle tests load an instance in the test process, with a temporary home folder active
 * while they run. The HostTool tests run the separate host tool with info or render arguments.
 * They pass state chunks and audio through files in a TempFolder and read them back with readWav
 * and the binary-XML helpers. hostOrder is the expected order of parameter names, shared by both
 * kinds of test.
 */
#include "support/BundleHost.h"
#include "support/StateChunk.h"
#include "support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using namespace zeqgrit::test;

// 33 names: the plugin's 32 parameters, then the framework's bypass. Index 23 is the plugin's own
// "Bypass".
const char* const hostOrder[] = {
    "Drive", "Polarity", "Bias", "Pre-Cut", "Volume", "Mix", "Valve Mode", "Stage 2", "Tone Cut", "Sag",
    "Sag Release", "Dyn Tone", "Octave", "Drift", "NAM Mix", "Starve", "Clean-up", "Chord Mode",
    "Chord Bands", "Crossover Low", "Crossover High", "Band Tilt", "Chord Knee", "Bypass", "Analysis View",
    "Test Tone", "Tone Freq", "Tone Level", "Play Sample", "Sample Level", "Loop Sample", "Chord Test",
    "Bypass",
};

class HostedBundle : public testing::Test
{
protected:
    // Each test gets a freshly loaded instance; the failed ASSERT ends the test if the bundle
    // cannot be loaded.
    void SetUp() override
    {
        plugin = loadBuiltBundle();
        ASSERT_NE (plugin, nullptr) << "cannot load " << ZEQGRIT_BUNDLE_PATH;
    }

    // Declared before plugin, so the temporary home is in place before SetUp loads the bundle and
    // outlives the instance.
    TempHome home;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostedBundle, DescribesItselfAsTheMakersEffect)
{
    const auto desc = plugin->getPluginDescription();
    EXPECT_EQ (desc.name, "Zeq-Grit");
    EXPECT_EQ (desc.manufacturerName, "Morvellian Tech");
    EXPECT_EQ (desc.version, "1.3.0");
    EXPECT_EQ (desc.category, "Fx");
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_EQ (desc.pluginFormatName, "VST3");
}

TEST_F (HostedBundle, ListsThirtyTwoParametersThenTheFrameworksBypass)
{
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), (int) std::size (hostOrder));

    // The large maximum length keeps names from being shortened.
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getName (1024), hostOrder[i]) << i;

    // Only the framework's own switch is the host's bypass.
    EXPECT_EQ (plugin->getBypassParameter(), params.getLast());

    // Counts only the plugin's own 32 parameters, leaving out the framework's bypass at index 32.
    int automatable = 0;
    for (int i = 0; i < 32; ++i)
        automatable += params[i]->isAutomatable() ? 1 : 0;
    EXPECT_EQ (automatable, 23);
}

TEST_F (HostedBundle, AcceptsMonoAndStereoAndNothingElse)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // Each case gives an input set, an output set and whether that pair should be accepted: only
    // matching mono or stereo pairs are.
    const std::tuple<juce::AudioChannelSet, juce::AudioChannelSet, bool> cases[] = {
        { mono, mono, true }, { stereo, stereo, true }, { mono, stereo, false }, { stereo, mono, false },
    };

    for (const auto& [in, out, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted) << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_F (HostedBundle, StateSavedByTheHostRestoresIntoAFreshInstance)
{
    auto* drive = findHostedParameter (*plugin, "Drive");
    auto* valve = findHostedParameter (*plugin, "Valve Mode");
    ASSERT_NE (drive, nullptr);
    ASSERT_NE (valve, nullptr);

    // These are normalised values; 0 selects the first Valve Mode choice.
    drive->setValueNotifyingHost (0.75f);
    valve->setValueNotifyingHost (0.0f);

    // Parameter changes reach the module through processing, as in a DAW.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    juce::MemoryBlock state;
    // The state is captured after one processed block, once the parameter changes have reached the
    // module.
    plugin->getStateInformation (state);
    plugin->releaseResources();

    // A second, independent instance must restore the state.
    auto restored = loadBuiltBundle();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // 0.75 lands on the nearest 0.01 dB step.
    EXPECT_NEAR (findHostedParameter (*restored, "Drive")->getValue(), 0.75f, 1e-3f);
    // Normalised 0 for Valve Mode is shown as "tanh".
    EXPECT_EQ (findHostedParameter (*restored, "Valve Mode")->getCurrentValueAsText(), "tanh");
}

TEST (HostTool, InfoListsTheModuleAndItsThirtyThreeParameters)
{
    juce::String output;
    // The info command prints JSON to the output; a non-zero exit code fails the test and shows
    // what was printed.
    ASSERT_EQ (runHostTool ({ "info", ZEQGRIT_BUNDLE_PATH }, output), 0) << output;

    const auto info = juce::JSON::parse (output);
    EXPECT_EQ (info["vendor"].toString(), "Morvellian Tech");
    EXPECT_EQ (info["name"].toString(), "Zeq-Grit");
    EXPECT_EQ (info["version"].toString(), "1.3.0");
    EXPECT_EQ (info["category"].toString(), "Fx");
    EXPECT_GE ((int) info["latencySamples"], 0);

    const auto* layouts = info["layouts"].getArray();
    ASSERT_NE (layouts, nullptr);
    EXPECT_EQ (*layouts, juce::Array<juce::var> ({ "mono-mono", "stereo-stereo" }));

    const auto* params = info["parameters"].getArray();
    ASSERT_NE (params, nullptr);
    // The tool lists all 33 parameters, the framework's bypass included, with indices matching
    // their position.
    ASSERT_EQ (params->size(), 33);

    for (int i = 0; i < params->size(); ++i)
    {
        EXPECT_EQ ((int) (*params)[i]["index"], i);
        EXPECT_EQ ((*params)[i]["name"].toString(), hostOrder[i]);
    }

    EXPECT_EQ ((*params)[1]["text"].toString(), juce::String::fromUTF8 ("+1.00 \xcf\x86"));
    // The plugin's own Bypass at index 23 is not automatable.
    EXPECT_FALSE ((bool) (*params)[23]["automatable"]);
}

TEST (HostTool, RendersAndCarriesTheStateChunkThroughFiles)
{
    TempFolder dir;
    const auto out = dir.file ("out.wav").getFullPathName();
    const auto chunk = dir.file ("state.bin").getFullPathName();
    const auto out2 = dir.file ("out2.wav").getFullPathName();
    const auto chunk2 = dir.file ("state2.bin").getFullPathName();

    juce::String output;
    // Parameters are set by name with plain values, and the framework's bypass by its index, #32.
    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", out, "--seconds", "0.25",
                              "--set", "Volume=-6", "--set", "Valve Mode=tanh", "--set", "#32=on",
                              "--state-out", chunk }, output), 0) << output;

    juce::MemoryBlock state;
    ASSERT_TRUE (juce::File (chunk).loadFileAsData (state));
    // The chunk must hold more than its 4-byte tag, which is checked next.
    ASSERT_GT (state.getSize(), 8u);
    EXPECT_EQ (state.toString().substring (0, 4), "VC2!");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("state"));

    // Returns NaN when the id is missing; NaN never compares equal, so a missing parameter fails
    // the check.
    auto valueOf = [] (const juce::XmlElement& root, const char* id)
    {
        for (auto* p : root.getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                return p->getDoubleAttribute ("value");
        return std::numeric_limits<double>::quiet_NaN();
    };

    EXPECT_DOUBLE_EQ (valueOf (*xml, "volume"), -6.0);
    // tanh is stored as choice index 0.
    EXPECT_DOUBLE_EQ (valueOf (*xml, "valveMode"), 0.0);

    // The chunk goes back in through a second run, and comes out the same.
    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", out2, "--seconds", "0.1",
                              "--state-in", chunk, "--state-out", chunk2 }, output), 0) << output;

    juce::MemoryBlock state2;
    ASSERT_TRUE (juce::File (chunk2).loadFileAsData (state2));
    const auto xml2 = juce::AudioProcessor::getXmlFromBinary (state2.getData(), (int) state2.getSize());
    ASSERT_NE (xml2, nullptr);
    EXPECT_DOUBLE_EQ (valueOf (*xml2, "volume"), -6.0);
    EXPECT_DOUBLE_EQ (valueOf (*xml2, "valveMode"), 0.0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (out)));
    ASSERT_NE (reader, nullptr);
    // 0.25 s at 48000 Hz is 12000 samples, in 2 channels of floating-point data.
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 12000);
    EXPECT_TRUE (reader->usesFloatingPointData);
}

// A state chunk whose XML declares nested entities must be rejected as a whole; rendering must
// then go on from the default state.
TEST (HostTool, AStateChunkHoldingAnEntityBombIsIgnoredAndTheDefaultsRender)
{
    TempFolder dir;

    juce::String xml = "<?xml version=\"1.0\"?><!DOCTYPE state [<!ENTITY a \"aaaaaaaaaaaaaaaa\">";
    // Entity a is 16 characters, and each of b through k holds 16 references to the one before.
    // Expanding &k; would therefore give 16^11 characters.
    for (char name = 'b'; name <= 'k'; ++name)
    {
        xml << "<!ENTITY " << juce::String::charToString (name) << " \"";
        for (int i = 0; i < 16; ++i)
            xml << "&" << juce::String::charToString ((juce::juce_wchar) (name - 1)) << ";";
        xml << "\">";
    }
    // The volume of -30 must not be applied either; the whole chunk is dropped.
    xml << "]><state samplesFolder=\"&k;\"><PARAM id=\"volume\" value=\"-30\"/></state>";

    // frameStateChunk wraps the XML in the same binary chunk format the plugin saves.
    const auto chunk = frameStateChunk (xml);
    ASSERT_TRUE (dir.file ("bomb.bin").replaceWithData (chunk.getData(), chunk.getSize()));

    juce::String output;
    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", dir.file ("bomb.wav").getFullPathName(),
                              "--seconds", "0.1", "--state-in", dir.file ("bomb.bin").getFullPathName(),
                              "--state-out", dir.file ("after.bin").getFullPathName() }, output), 0) << output;
    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", dir.file ("plain.wav").getFullPathName(),
                              "--seconds", "0.1", "--state-out", dir.file ("plain.bin").getFullPathName() }, output), 0) << output;

    // The state saved after the rejected chunk is identical to a run with no state at all.
    EXPECT_EQ (dir.file ("after.bin").loadFileAsString(), dir.file ("plain.bin").loadFileAsString());
}

// Returns an empty buffer if the file cannot be read. Otherwise it reads every channel for the
// whole file length.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

TEST (HostTool, MixAtZeroRendersTheInputDelayedByTheReportedLatency)
{
    TempFolder dir;
    const auto in = dir.file ("in.wav");

    // Half a second of noise in [-0.5, 0.5) on two channels; the fixed seed keeps runs
    // reproducible.
    juce::AudioBuffer<float> input (2, 24000);
    juce::Random random (42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);

    {
        juce::WavAudioFormat wav;
        // 32-bit WAV at 48000 Hz; the scope ends the writer so the file is complete before the
        // tool reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (in.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples());
    }

    juce::String output;
    ASSERT_EQ (runHostTool ({ "info", ZEQGRIT_BUNDLE_PATH }, output), 0);
    const auto latency = (int) juce::JSON::parse (output)["latencySamples"];
    EXPECT_GT (latency, 0);

    // With Mix at 0 only the dry path should be heard. It is processed in blocks of 300 samples.
    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--in", in.getFullPathName(), "--out",
                              dir.file ("dry.wav").getFullPathName(), "--block", "300", "--set", "Mix=0" }, output), 0) << output;
    const auto dry = readWav (dir.file ("dry.wav"));
    ASSERT_EQ (dry.getNumSamples(), input.getNumSamples());

    // From the reported latency onward, each output sample must equal the input sample that many
    // samples earlier, exactly. The first latency samples are not checked.
    for (int c = 0; c < 2; ++c)
        for (int i = latency; i < input.getNumSamples(); ++i)
            ASSERT_EQ (dry.getSample (c, i), input.getSample (c, i - latency)) << c << " " << i;

    // The defaults give a saturated, finite, non-silent output.
    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--in", in.getFullPathName(), "--out",
                              dir.file ("wet.wav").getFullPathName() }, output), 0) << output;
    const auto wet = readWav (dir.file ("wet.wav"));
    ASSERT_EQ (wet.getNumSamples(), input.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < wet.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (wet.getSample (c, i)));

    EXPECT_GT (wet.getRMSLevel (0, 0, wet.getNumSamples()), 0.01f);
    // A peak under 4 shows the saturated output stays bounded.
    EXPECT_LT (wet.getMagnitude (0, 0, wet.getNumSamples()), 4.0f);
}

TEST (HostTool, TheDemoChordIsAudible)
{
    TempFolder dir;
    juce::String output;
    ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", dir.file ("demo.wav").getFullPathName(),
                              "--seconds", "1", "--set", "Chord Test=on" }, output), 0) << output;

    const auto demo = readWav (dir.file ("demo.wav"));
    // The RMS is measured over the second half of the one-second render, samples 24000 to 47999.
    EXPECT_GT (demo.getRMSLevel (0, 24000, 24000), 0.02f);
}

TEST (HostTool, AStateNamingACaptureRestoresWithTheCaptureLoaded)
{
    TempFolder dir;

    // A real capture, copied where the state can name it; and a silencing one that makes the
    // capture's presence audible.
    const auto real = dir.file ("amp.nam");
    ASSERT_TRUE (juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models/wavenet.nam").copyFileTo (real));
    const auto silencer = dir.file ("silence.nam");
    // A linear capture with a single zero weight outputs zero, so a loaded capture makes the
    // render silent.
    ASSERT_TRUE (silencer.replaceWithText ("{\"version\": \"0.5.4\", \"architecture\": \"Linear\", "
                                           "\"config\": {\"receptive_field\": 1, \"bias\": false}, \"weights\": [0.0]}"));

    auto stateNaming = [&] (const juce::File& capture)
    {
        // The state names the capture's full path and turns on the demo chord, so the render has
        // an input to shape.
        return frameStateChunk ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state namModel=\"" + capture.getFullPathName()
                                + "\"><PARAM id=\"chordTest\" value=\"1\"/></state>");
    };

    juce::String output;

    for (const auto& capture : { real, silencer })
    {
        const auto stateFile = dir.file (capture.getFileNameWithoutExtension() + ".state");
        const auto chunk = stateNaming (capture);
        ASSERT_TRUE (stateFile.replaceWithData (chunk.getData(), chunk.getSize()));

        const auto outFile = dir.file (capture.getFileNameWithoutExtension() + ".wav");
        const auto savedFile = dir.file (capture.getFileNameWithoutExtension() + ".saved");
        ASSERT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", outFile.getFullPathName(), "--seconds", "0.5",
                                  "--set", "Chord Test=on", "--state-in", stateFile.getFullPathName(),
                                  "--state-out", savedFile.getFullPathName() }, output), 0) << output;

        juce::MemoryBlock saved;
        ASSERT_TRUE (savedFile.loadFileAsData (saved));
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        // The saved state keeps the capture path exactly as it was given.
        EXPECT_EQ (xml->getStringAttribute ("namModel"), capture.getFullPathName());

        const auto rendered = readWav (outFile);
        // The RMS is measured over the second half of the 0.5 s render.
        const auto level = rendered.getRMSLevel (0, 12000, 12000);

        if (capture == silencer)
            EXPECT_LT (level, 1e-6f);
        else
            EXPECT_GT (level, 1e-3f);
    }
}

TEST (HostTool, ACaptureInAFolderWithANonAsciiNameRestoresAsAtAPlainPath)
{
    TempFolder dir;
    const auto plain = dir.file ("amp.nam");
    // The same capture also sits in a folder whose name contains non-ASCII UTF-8 characters.
    const auto foreign = dir.folder().getChildFile (juce::String::fromUTF8 ("Jos\xc3\xa9 \xe5\xa3\xb0 \xc3\xbc"))
                             .getChildFile ("amp.nam");
    ASSERT_TRUE (foreign.getParentDirectory().createDirectory());
    const auto real = juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models/wavenet.nam");
    ASSERT_TRUE (real.copyFileTo (plain));
    ASSERT_TRUE (real.copyFileTo (foreign));

    juce::String output;

    auto render = [&] (const juce::String& name, const juce::String& namModel)
    {
        // The state file sits in the non-ASCII folder too: the host's own arguments carry it.
        const auto stateFile = foreign.getParentDirectory().getChildFile (name + ".state");
        const auto chunk = frameStateChunk ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state namModel=\""
                                            + namModel + "\"/>");
        EXPECT_TRUE (stateFile.replaceWithData (chunk.getData(), chunk.getSize()));

        const auto outFile = dir.file (name + ".wav");
        const auto savedFile = dir.file (name + ".saved");
        EXPECT_EQ (runHostTool ({ "render", ZEQGRIT_BUNDLE_PATH, "--out", outFile.getFullPathName(), "--seconds", "0.5",
                                  "--set", "Chord Test=on", "--state-in", stateFile.getFullPathName(),
                                  "--state-out", savedFile.getFullPathName() }, output), 0) << output;

        juce::MemoryBlock saved;
        EXPECT_TRUE (savedFile.loadFileAsData (saved));
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        EXPECT_NE (xml, nullptr);

        // The guard stops the test from reading through a null pointer when the previous check has
        // already failed.
        if (xml != nullptr)
            EXPECT_EQ (xml->getStringAttribute ("namModel"), namModel);

        return readWav (outFile);
    };

    const auto atPlainPath = render ("plain", plain.getFullPathName());
    const auto atForeignPath = render ("foreign", foreign.getFullPathName());
    // An empty namModel names no capture, giving the reference render without one.
    const auto without = render ("none", "");

    ASSERT_EQ (atForeignPath.getNumSamples(), atPlainPath.getNumSamples());
    ASSERT_EQ (without.getNumSamples(), atPlainPath.getNumSamples());
    ASSERT_GT (atPlainPath.getRMSLevel (0, 12000, 12000), 1e-3f);

    float sameness = 0.0f, difference = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < atPlainPath.getNumSamples(); ++i)
        {
            // sameness is the largest difference between the two path renders and must be exactly
            // 0. difference must exceed 0.01, which shows the capture really changed the sound.
            sameness = std::max (sameness, std::abs (atForeignPath.getSample (c, i) - atPlainPath.getSample (c, i)));
            difference = std::max (difference, std::abs (without.getSample (c, i) - atPlainPath.getSample (c, i)));
        }
    }

    EXPECT_EQ (sameness, 0.0f);
    EXPECT_GT (difference, 1e-2f);
}
} // namespace
