// zeqgrit-host: a small command-line VST3 host on the framework's own VST3 hosting. It loads a
// bundle headless, reports what a host sees of it, and renders audio through it, so that tests,
// scripts and people exercise the module exactly as a DAW would.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <iostream>
#include <optional>

namespace
{
// Printed through fail() for a bad command or option, so every usage error exits with status 1 and
// writes to standard error.
constexpr const char* usage =
    "usage:\n"
    "  zeqgrit-host info BUNDLE\n"
    "  zeqgrit-host render BUNDLE --out OUT.wav [--in IN.wav | --seconds S] [--rate R] [--block N]\n"
    "                      [--channels 1|2] [--set NAME_OR_#INDEX=VALUE]... [--state-in FILE] [--state-out FILE]\n"
    "VALUE is the parameter's own text (\"-6\", \"tanh\", \"on\"); a choice also takes its index.\n";

// Prefixes the message with the tool's name on standard error and returns 1, so callers can return
// its result directly as the exit status.
int fail (const juce::String& message)
{
    std::cerr << "zeqgrit-host: " << message << std::endl;
    return 1;
}

// Lets the message loop run: the hosting layer delivers some things, such as a latency change,
// only through it.
void pumpMessages (int milliseconds)
{
    // Blocks the calling thread for the given time while dispatching queued messages; runInfo
    // waits 100 ms after preparing and runRender waits 50 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::String& path, double rate, int block,
                                                        juce::String& error)
{
    // Relative paths resolve against the working directory, and an absolute path passes through
    // getChildFile unchanged.
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

   #if JUCE_WINDOWS
    // The framework's Windows hosting loads the module file, not the bundle folder around it.
    if (file.isDirectory())
        file = file.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (file.getFileName());
   #endif

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // A module may expose several types, but only the first one found is instantiated below.
    format.findAllTypesForFile (types, file.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + path;
        return nullptr;
    }

    // Creates the instance synchronously at the given rate and block size; on failure it returns
    // null and fills error, which callers print through fail().
    return format.createInstanceFromDescription (*types.getFirst(), rate, block, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto& params = plugin.getParameters();

    // A key starting with '#' selects by position, so "#3" is the fourth parameter; an index
    // outside the list gives null, and non-numeric text after '#' reads as 0.
    if (key.startsWithChar ('#'))
    {
        const auto index = key.substring (1).getIntValue();
        return juce::isPositiveAndBelow (index, params.size()) ? params[index] : nullptr;
    }

    // Otherwise the full name must match exactly, case included; with duplicate names the first in
    // list order wins.
    for (auto* p : params)
        if (p->getName (1024) == key)
            return p;

    return nullptr;
}

std::optional<float> normalisedValueForText (juce::AudioProcessorParameter& param, const juce::String& text)
{
    const auto choices = param.getAllValueStrings();

    // An index is accepted only for a parameter that lists value strings, when the text is all
    // digits and is not itself one of those strings, so a choice named "2" is matched by its text.
    if (! choices.isEmpty() && ! choices.contains (text) && text.containsOnly ("0123456789"))
    {
        const auto index = text.getIntValue();
        if (index >= choices.size())
            return std::nullopt;
        // Spreads indices evenly over 0..1: with four choices, index 2 gives 2/3 ≈ 0.667, and a
        // single choice always maps to 0.
        return choices.size() > 1 ? (float) index / (float) (choices.size() - 1) : 0.0f;
    }

    // Other text goes through the parameter's own parser, clamped to the normalised range; this
    // path never returns nullopt, so only an index past the last choice is rejected.
    return juce::jlimit (0.0f, 1.0f, param.getValueForText (text));
}

bool setBusLayout (juce::AudioPluginInstance& plugin, int channels)
{
    // Any count other than 1 becomes stereo; the same set is requested for one input and one
    // output bus, and the return value says whether the plug-in took that layout.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.setBusesLayout (layout);
}

juce::var describeParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::var> list;

    for (auto* p : plugin.getParameters())
    {
        // The var below takes reference-counted ownership of each object; default and value are
        // normalised 0..1, and text is the plug-in's own rendering of the current value.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("index", p->getParameterIndex());
        entry->setProperty ("name", p->getName (1024));
        entry->setProperty ("default", p->getDefaultValue());
        entry->setProperty ("value", p->getValue());
        entry->setProperty ("text", p->getCurrentValueAsText());
        entry->setProperty ("label", p->getLabel());
        entry->setProperty ("automatable", p->isAutomatable());
        entry->setProperty ("steps", p->getNumSteps());
        list.add (juce::var (entry));
    }

    return list;
}

int runInfo (const juce::String& bundle)
{
    // The reported latency and parameter texts are those at 48 kHz with 512-sample blocks.
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    juce::String error;
    auto plugin = loadBundle (bundle, rate, block, error);

    if (plugin == nullptr)
        return fail (error);

    const auto desc = plugin->getPluginDescription();

    juce::Array<juce::var> layouts;
    const std::pair<const char*, juce::AudioChannelSet> sets[] = { { "mono", juce::AudioChannelSet::mono() },
                                                                   { "stereo", juce::AudioChannelSet::stereo() } };
    // Probes all four mono/stereo input-output pairs and lists each supported one, such as
    // "mono-stereo", without applying it.
    for (const auto& [inName, inSet] : sets)
    {
        for (const auto& [outName, outSet] : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (inSet);
            layout.outputBuses.add (outSet);

            if (plugin->checkBusesLayoutSupported (layout))
                layouts.add (juce::String (inName) + "-" + outName);
        }
    }

    // Prepared on stereo before latency is read; the pump lets a latency change that arrives
    // through the message loop land before getLatencySamples is called.
    setBusLayout (*plugin, 2);
    plugin->prepareToPlay (rate, block);
    pumpMessages (100);

    auto* root = new juce::DynamicObject();
    root->setProperty ("vendor", desc.manufacturerName);
    root->setProperty ("name", desc.name);
    root->setProperty ("version", desc.version);
    root->setProperty ("category", desc.category);
    root->setProperty ("uid", juce::String::toHexString (desc.uniqueId));
    root->setProperty ("latencySamples", plugin->getLatencySamples());
    root->setProperty ("layouts", layouts);
    root->setProperty ("parameters", describeParameters (*plugin));

    plugin->releaseResources();

    // Only the JSON goes to standard output and errors go to standard error, so scripts can parse
    // the output directly.
    std::cout << juce::JSON::toString (juce::var (root)) << std::endl;
    return 0;
}

// The hosting layer wraps the module's component and controller states in an XML of its own; the
// tool reads and writes only the component's chunk, which is what a DAW stores in its project.
bool readComponentState (juce::AudioPluginInstance& plugin, juce::MemoryBlock& chunk)
{
    juce::MemoryBlock wrapped;
    plugin.getStateInformation (wrapped);
    // Null here means the data is not in the framework's binary XML form, and the function reports
    // failure instead of returning raw bytes.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());

    if (xml == nullptr)
        return false;

    // The chunk is the base64 text of the IComponent child; a missing child or text that does not
    // decode returns false.
    if (auto* component = xml->getChildByName ("IComponent"))
        return chunk.fromBase64Encoding (component->getAllSubText());

    return false;
}

void writeComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    // Only the IComponent child is written, so no controller chunk is passed to the plug-in.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    plugin.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

// rateGiven lets an explicit --rate win over an input file's own rate; seconds is used only when
// no --in file is given.
struct RenderOptions
{
    juce::String bundle, out, in, stateIn, stateOut;
    double seconds = 2.0;
    double rate = 48000.0;
    bool rateGiven = false;
    int block = 512;
    int channels = 2;
    juce::StringArray sets;
};

int runRender (const RenderOptions& options)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    auto rate = options.rate;
    auto channels = options.channels;
    juce::int64 totalSamples = 0;

    if (options.in.isNotEmpty())
    {
        reader.reset (formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (options.in)));

        if (reader == nullptr)
            return fail ("cannot read " + options.in);

        // Samples are read at file positions without resampling, so a --rate that differs from the
        // file's rate changes only the rate the plug-in and the output file see.
        if (! options.rateGiven)
            rate = reader->sampleRate;

        // The input file sets the channel count clamped to 1..2, overriding --channels, and its
        // length sets how much is rendered.
        channels = juce::jlimit (1, 2, (int) reader->numChannels);
        totalSamples = reader->lengthInSamples;
    }
    else
    {
        // Without --in the length is seconds times rate, rounded, so 2 s at 48 kHz gives 96000
        // samples of silence through the plug-in.
        totalSamples = (juce::int64) std::llround (options.seconds * rate);
    }

    // Checked after an input file may have replaced the rate, so a file reporting a zero rate is
    // caught as well as a zero --rate or --block.
    if (rate <= 0.0 || options.block <= 0)
        return fail ("rate and block must be positive");

    juce::String error;
    auto plugin = loadBundle (options.bundle, rate, options.block, error);

    if (plugin == nullptr)
        return fail (error);

    if (! setBusLayout (*plugin, channels))
        return fail ("the plug-in refuses " + juce::String (channels) + " channels");

    // The state file holds a raw component chunk, as --state-out writes it; it is applied before
    // the --set assignments, so those override values restored from it.
    if (options.stateIn.isNotEmpty())
    {
        juce::MemoryBlock chunk;

        if (! juce::File::getCurrentWorkingDirectory().getChildFile (options.stateIn).loadFileAsData (chunk))
            return fail ("cannot read " + options.stateIn);

        writeComponentState (*plugin, chunk);
    }

    for (const auto& assignment : options.sets)
    {
        // Splits at the first '=', so a value may itself contain '='; an assignment without '='
        // becomes a key with empty text.
        const auto key = assignment.upToFirstOccurrenceOf ("=", false, false);
        const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);
        auto* param = findParameter (*plugin, key);

        if (param == nullptr)
            return fail ("no parameter " + key);

        const auto value = normalisedValueForText (*param, text);

        if (! value)
            return fail ("no value " + text + " for " + key);

        // Later assignments to the same parameter overwrite earlier ones.
        param->setValueNotifyingHost (*value);
    }

    // Prepared only once the layout, state and parameters are in place.
    plugin->prepareToPlay (rate, options.block);
    pumpMessages (50);

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.out);
    // Deleting first makes the new stream start empty instead of writing after the existing file's
    // contents.
    outFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = outFile.createOutputStream();

    if (stream == nullptr)
        return fail ("cannot write " + options.out);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 32, {}, 0));

    if (writer == nullptr)
        return fail ("cannot write " + options.out);

    // The writer now owns the stream and deletes it; releasing only after the writer exists
    // matters, because a failed createWriterFor leaves the stream with its caller.
    stream.release();

    juce::AudioBuffer<float> buffer (channels, options.block);
    juce::MidiBuffer midi;

    for (juce::int64 done = 0; done < totalSamples;)
    {
        // The last block is shorter: 96000 samples in 512-sample blocks gives 187 full blocks and
        // a final one of 256.
        const auto n = (int) std::min<juce::int64> (options.block, totalSamples - done);
        // avoidReallocating keeps the full-block storage for the short last block, and clear()
        // gives the plug-in silence when there is no input file.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();

        // Reads at the running position and asks for the right channel only when rendering two
        // channels.
        if (reader != nullptr)
            reader->read (&buffer, 0, n, done, true, channels > 1);

        // The MIDI buffer stays empty; the plug-in processes in place, so the buffer then holds
        // its output.
        plugin->processBlock (buffer, midi);
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
        done += n;
    }

    // Resetting the writer finishes the WAV file before the state is read and the path is printed.
    writer.reset();
    plugin->releaseResources();

    // The state is read after rendering, so it reflects the --set values and anything the plug-in
    // changed while processing.
    if (options.stateOut.isNotEmpty())
    {
        juce::MemoryBlock chunk;

        if (! readComponentState (*plugin, chunk)
            || ! juce::File::getCurrentWorkingDirectory().getChildFile (options.stateOut).replaceWithData (chunk.getData(), chunk.getSize()))
            return fail ("cannot save the state to " + options.stateOut);
    }

    std::cout << outFile.getFullPathName() << std::endl;
    return 0;
}

// info ignores any further arguments; for render, everything after the bundle is read as flag and
// value pairs.
int main2 (const juce::StringArray& args)
{
    if (args.size() >= 2 && args[0] == "info")
        return runInfo (args[1]);

    if (args.size() < 2 || args[0] != "render")
        return fail (usage);

    RenderOptions options;
    options.bundle = args[1];

    for (int i = 2; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        const bool hasValue = i + 1 < args.size();

        if (! hasValue)
            return fail ("missing value for " + flag + "\n" + usage);

        // Each flag consumes exactly one value; a repeated flag overwrites the earlier one, except
        // --set, which accumulates.
        const auto value = args[++i];

        // Numbers parse leniently, so non-numeric text gives 0; a zero rate or block is rejected
        // later in runRender, and zero seconds writes a file with no samples.
        if (flag == "--out")            options.out = value;
        else if (flag == "--in")        options.in = value;
        else if (flag == "--seconds")   options.seconds = value.getDoubleValue();
        else if (flag == "--rate")      { options.rate = value.getDoubleValue(); options.rateGiven = true; }
        else if (flag == "--block")     options.block = value.getIntValue();
        else if (flag == "--channels")  options.channels = juce::jlimit (1, 2, value.getIntValue());
        else if (flag == "--set")       options.sets.add (value);
        else if (flag == "--state-in")  options.stateIn = value;
        else if (flag == "--state-out") options.stateOut = value;
        else return fail ("unknown option " + flag + "\n" + usage);
    }

    if (options.out.isEmpty())
        return fail (juce::String ("--out is required\n") + usage);

    return runRender (options);
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up the framework's message manager for the whole of main, which the hosting layer and
    // pumpMessages rely on.
    juce::ScopedJuceInitialiser_GUI juce;

   #if JUCE_WINDOWS
    // Windows hands main() its arguments in the ANSI code page, which cannot hold every file name;
    // the framework reads the wide command line instead.
    juce::ignoreUnused (argc, argv);
    const auto args = juce::JUCEApplicationBase::getCommandLineParameterArray();
   #else
    juce::StringArray args;

    // Skips the program name, so args[0] is the command.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
   #endif

    return main2 (args);
}
