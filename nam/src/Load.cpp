// Reading a capture file: the checks in the order the format's reference loader makes them, with
// its messages, and limits that keep a hostile file from exhausting memory or the stack.

#include "Build.h"
#include "Limits.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

namespace nam
{
namespace detail
{
namespace
{
// Turns a capture file or an already-parsed record into a running model. The path overload bounds
// and reads the file, parses one JSON value, refuses excessive nesting and missing keys, fills the
// caller's dspData and hands a copy to the record overload. That overload checks the version,
// builds the model from the architecture table, requires one output channel, bounds the prewarm
// work and applies the metadata levels. BuildContext totals the state floats across nested builds
// through reserveState and tracks nesting through buildNested; buildModel prepares each model as
// soon as its builder returns.
struct Architecture
{
    const char* name;
    ModelPtr (*build) (const json&, const std::vector<float>&, double, BuildContext&);
};

// Architecture names are matched exactly, case included.
const Architecture architectures[] = { { "Linear", &buildLinear },
                                       { "ConvNet", &buildConvNet },
                                       { "LSTM", &buildLstm },
                                       { "WaveNet", &buildWaveNet },
                                       { "SlimmableContainer", &buildContainer } };

std::string fileMessage (const char* kind, const std::string& path, const std::string& what)
{
    // Example: "Could not parse .nam file [amp.nam]: " followed by the detail.
    return std::string (kind) + " .nam file [" + path + "]: " + what;
}

/** Deepest nesting of arrays and objects, without recursion and in memory proportional to the
    depth (the value may be hostile: deep, or millions of elements wide). */
int depthOf (const json& root)
{
    if (! root.is_structured())
        return 0;
    struct Frame
    {
        const json* value;
        json::const_iterator next;
    };
    // Each frame holds a container and an iterator to its next child, so the stack's size is the
    // current depth.
    std::vector<Frame> stack { { &root, root.cbegin() } };
    int deepest = 1;
    while (! stack.empty())
    {
        const std::size_t top = stack.size() - 1;
        if (stack[top].next == stack[top].value->cend())
        {
            stack.pop_back();
            continue;
        }
        const json& child = *stack[top].next;
        ++stack[top].next;
        if (child.is_structured())
        {
            stack.push_back ({ &child, child.cbegin() });
            deepest = std::max (deepest, static_cast<int> (stack.size()));
            // Returns as soon as the limit is passed; the caller only compares the result against
            // that limit.
            if (deepest > limits::maxJsonDepth)
                return deepest;
        }
    }
    return deepest;
}

// The reference reader's JSON library names an empty document differently from the one here.
std::string parseErrorText (const std::string& what, const std::string& content)
{
    const std::string endOfInput = "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal";
    // Only applies when the content is empty or whitespace; the prefix before the matched text is
    // kept.
    if (content.find_first_not_of (" \t\r\n") == std::string::npos)
    {
        const auto at = what.find (endOfInput);
        if (at != std::string::npos)
            return what.substr (0, at)
                   + "attempting to parse an empty input; check that your input string or stream contains the expected JSON";
    }
    return what;
}

struct Metadata
{
    std::optional<double> loudness;
    std::optional<float> inputLevel, outputLevel;
};

Metadata readMetadata (const json& metadata)
{
    Metadata m;
    // A missing or non-object metadata value leaves every field empty.
    if (! metadata.is_object())
        return m;
    const auto number = [&] (const char* key) -> std::optional<double> {
        const auto it = metadata.find (key);
        // A missing or null key leaves that value unset.
        if (it == metadata.end() || it->is_null())
            return std::nullopt;
        return it->get<double>(); // a non-number fails the load with the JSON library's message
    };
    m.loudness = number ("loudness");
    if (const auto level = number ("input_level_dbu"))
        m.inputLevel = static_cast<float> (*level);
    if (const auto level = number ("output_level_dbu"))
        m.outputLevel = static_cast<float> (*level);
    return m;
}

double expectedRateOf (const json& model)
{
    const auto it = model.find ("sample_rate");
    // -1 marks a file without a sample rate.
    if (it == model.end())
        return -1.0;
    return it->get<double>(); // null, text or boolean fail with the JSON library's message
}

void checkWork (const Model& model)
{
    // Example: 2^22 samples at 2048 multiply-adds each reach exactly 2^33 and pass; one more
    // multiply-add per sample fails.
    const double work = static_cast<double> (model.GetPrewarmSamples()) * model.workPerSample();
    if (model.GetPrewarmSamples() > limits::maxPrewarmSamples || work > limits::maxPrewarmWork)
        fail ("The model needs " + std::to_string (model.GetPrewarmSamples())
              + " samples to settle, too many for its size: it could not run in real time.");
}
} // namespace

void reserveState (BuildContext& context, std::int64_t floats)
{
    // A negative count fails as well. The message divides by 2^18 because a MiB holds 2^18
    // four-byte floats, giving 256.
    context.stateFloats += floats;
    if (floats < 0 || context.stateFloats > limits::maxStateFloats)
        fail ("The model needs more than " + std::to_string (limits::maxStateFloats / (1 << 18))
              + " MiB of signal buffers.");
}

void checkVersion (const std::string& version)
{
    // Requires exactly three dot-separated decimal parts and nothing after them. Example: "0.5" is
    // malformed, since the second part is followed by the end instead of a dot.
    int parts[3] = { 0, 0, 0 };
    int count = 0;
    bool wellFormed = true;
    bool outOfRange = false;
    std::size_t i = 0;
    while (wellFormed && count < 3)
    {
        const std::size_t start = i;
        long long value = 0;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9')
        {
            value = value * 10 + (version[i] - '0');
            // A part beyond the int range is clamped, then makes a well-formed string throw
            // out_of_range instead of the unsupported message.
            if (value > 2147483647LL)
            {
                outOfRange = true;
                value = 2147483647LL;
            }
            ++i;
        }
        if (i == start)
            wellFormed = false;
        parts[count++] = static_cast<int> (value);
        if (count < 3)
        {
            if (i < version.size() && version[i] == '.')
                ++i;
            else
                wellFormed = false;
        }
    }
    if (i != version.size())
        wellFormed = false;

    if (wellFormed && outOfRange)
        throw std::out_of_range ("Version string out of range: " + version);

    // Only 0.5.x to 0.7.x are accepted; 0.7.1 and later still load but print a warning.
    const bool supported = wellFormed && parts[0] == 0 && parts[1] >= 5 && parts[1] <= 7;
    if (! supported)
        fail ("Model config is an unsupported version " + version + ".");
    if (parts[1] == 7 && parts[2] >= 1)
        std::cerr << "Model config is a partially-supported version " << version << ". Continuing with partial support."
                  << std::endl;
}

ModelPtr buildModel (const std::string& architecture, const json& config, const std::vector<float>& weights,
                     double expectedSampleRate, BuildContext& context)
{
    for (const auto& entry : architectures)
        if (architecture == entry.name)
        {
            ModelPtr model = entry.build (config, weights, expectedSampleRate, context);
            model->setExpectedSampleRate (expectedSampleRate);
            // Each model is prepared before it is returned, including nested ones.
            model->prepare();
            return model;
        }
    fail ("No config parser registered for architecture: " + architecture);
}

ModelPtr buildNested (const json& model, BuildContext& context)
{
    if (! model.is_object())
        fail ("Corrupted model file: a nested model must be a JSON object.");
    // Depth is checked before it is incremented, so a ninth level of nesting fails.
    if (context.depth >= limits::maxModelDepth)
        fail ("Corrupted model file: models are nested more than " + std::to_string (limits::maxModelDepth)
              + " deep.");
    for (const char* key : { "version", "architecture", "config", "weights" })
        if (! model.contains (key))
            fail (std::string ("Corrupted model file is missing ") + key + ".");

    // Nested models pass the same version check as the top level.
    checkVersion (model["version"].get<std::string>());
    const auto weights = model["weights"].get<std::vector<float>>();
    const auto architecture = model["architecture"].get<std::string>();
    const double rate = expectedRateOf (model);

    ++context.depth;
    ModelPtr built = buildModel (architecture, model["config"], weights, rate, context);
    --context.depth;
    return built;
}
} // namespace detail

std::unique_ptr<DSP> get_dsp (dspData& data, DspLoadOptions /*options*/)
{
    // The options' prewarm flag would only matter while building, and building never prewarms:
    // every model returned here prewarms on Reset.
    using namespace detail;
    checkVersion (data.version);
    const Metadata metadata = readMetadata (data.metadata);

    BuildContext context;
    ModelPtr model = buildModel (data.architecture, data.config, data.weights, data.expected_sample_rate, context);
    // Only single-output models can be returned as a DSP.
    if (model->numOutputs() != 1)
        fail ("The model has " + std::to_string (model->numOutputs())
              + " output channels; only models with one output channel can be run.");
    // Run after building, since the prewarm length and the work per sample come from the built
    // model.
    checkWork (*model);

    // Each level is applied only when the metadata holds a non-null value for it.
    if (metadata.loudness)
        model->setLoudness (*metadata.loudness);
    if (metadata.inputLevel)
        model->setInputLevel (*metadata.inputLevel);
    if (metadata.outputLevel)
        model->setOutputLevel (*metadata.outputLevel);
    return model;
}

std::unique_ptr<DSP> get_dsp (const std::filesystem::path& path, dspData& out, DspLoadOptions options)
{
    using namespace detail;
    const std::string name = path.string();

    std::error_code error;
    // Filesystem errors are not thrown: a path whose status cannot be read is reported as not
    // existing.
    const auto status = std::filesystem::status (path, error);
    if (! std::filesystem::exists (status))
        throw std::runtime_error (fileMessage ("Could not validate", name, "file does not exist."));
    if (std::filesystem::is_directory (status))
        throw std::runtime_error (fileMessage ("Could not validate", name, "file could not be read."));
    const auto size = std::filesystem::file_size (path, error);
    // If the size cannot be read the check is skipped; the bounded read below still limits the
    // content.
    if (! error && size > limits::maxFileBytes)
        throw std::runtime_error (fileMessage ("Could not validate", name,
                                               "file is too large for a capture (" + std::to_string (size)
                                                   + " bytes; at most " + std::to_string (limits::maxFileBytes)
                                                   + ")."));

    std::string content;
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
            throw std::runtime_error (fileMessage ("Could not validate", name, "file could not be read."));
        // Bounded read: a special file may be longer than its reported size.
        char buffer[65536];
        // Reads in 64 KiB pieces; the gcount test keeps the last partial piece, and the loop stops
        // once the content is over the limit.
        while (in.read (buffer, sizeof buffer) || in.gcount() > 0)
        {
            content.append (buffer, static_cast<std::size_t> (in.gcount()));
            if (content.size() > limits::maxFileBytes)
                break;
        }
        if (in.bad())
            throw std::runtime_error (fileMessage ("Could not validate", name, "file could not be read."));
        if (content.size() > limits::maxFileBytes)
            throw std::runtime_error (fileMessage ("Could not validate", name, "file is too large for a capture."));
    }

    json j;
    try
    {
        // One JSON value is read and whatever follows it is ignored, as the reference loader does.
        std::istringstream stream (content);
        stream >> j;
    }
    catch (const json::exception& e)
    {
        throw std::runtime_error (fileMessage ("Could not parse", name, parseErrorText (e.what(), content)));
    }
    // Releases the text, which is no longer needed once parsed.
    content = {};

    // Copying or printing a value recurses through it: refuse absurd nesting before anything does.
    if (depthOf (j) > limits::maxJsonDepth)
        throw std::runtime_error (fileMessage ("Invalid", name,
                                               "JSON values are nested more than "
                                                   + std::to_string (limits::maxJsonDepth) + " deep."));
    // Missing keys are reported in this fixed order: version, architecture, config, weights.
    if (! j.is_object())
        throw std::runtime_error (fileMessage ("Invalid", name, "root JSON value must be an object."));
    for (const char* key : { "version", "architecture", "config", "weights" })
        if (! j.contains (key))
            throw std::runtime_error (fileMessage ("Invalid", name, std::string ("missing required key \"") + key + "\"."));

    const auto version = j["version"].get<std::string>();
    checkVersion (version);
    auto weights = j["weights"].get<std::vector<float>>();
    const auto architecture = j["architecture"].get<std::string>();
    const auto metadata = j.find ("metadata");
    const double expectedRate = expectedRateOf (j);

    out.version = version;
    out.architecture = architecture;
    // config and metadata are moved out of the parsed document instead of copied.
    out.config = std::move (j["config"]);
    out.metadata = metadata != j.end() ? std::move (*metadata) : json();
    out.weights = std::move (weights);
    out.expected_sample_rate = expectedRate;

    // The record overload receives a copy, so `out` keeps exactly what was read from the file.
    dspData record = out;
    return get_dsp (record, options);
}
} // namespace nam
