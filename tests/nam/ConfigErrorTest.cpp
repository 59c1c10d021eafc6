// Files that are well-formed JSON but describe models that cannot be built, or that ask for more
// than a capture ever needs: each fails with a message that says why, before anything is
// allocated or run.

#include "NamTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace nam::test
{
namespace
{
using nlohmann::json;

// Checks that the model loader turns well-formed JSON describing impossible or oversized models
// into exact error messages, and that shapes near its limits still load. Each case builds a json
// value, either from a named fixture edited in place or from a tiny WaveNet assembled here.
// loadError writes that value to a scratch file, runs both loading steps and returns any
// exception's message, or "" on success. A parameterised suite compares every case's message
// exactly, and further tests cover generous shapes, implementation name case, deep JSON, oversized
// files and the accepted version strings.
json modelJson (const std::string& name) { return json::parse (readText (modelPath (name))); }

/** The message of loading `model` from a file, or "" when it loads. */
std::string loadError (const json& model)
{
    // The file is written into a scratch folder that stays in scope for both loading steps below.
    ScratchFolder scratch;
    try
    {
        dspData data;
        // The path overload is given data, and the second overload is then given data alone, so a
        // case can fail while the file is read or while the model is built; an exception from
        // either becomes the returned message.
        auto dsp = get_dsp (scratch.write ("model.nam", model.dump()), data);
        get_dsp (data);
        return "";
    }
    catch (const std::exception& e)
    {
        // Only exceptions derived from std::exception are caught and turned into text.
        return e.what();
    }
}

/** A one-array WaveNet with one channel and kernel 1: its weights are easy to count. */
json tinyWaveNet (const json& layerArray, std::size_t weights)
{
    // Every weight is 0.1, so only the count matters. Version 0.7.0 lies inside the range that
    // VersionGate accepts, and head_scale is always present, since missingHeadScale shows its
    // absence is an error of its own.
    return { { "version", "0.7.0" },
             { "architecture", "WaveNet" },
             { "config", { { "layers", json::array ({ layerArray }) }, { "head_scale", 1.0 } } },
             { "weights", std::vector<float> (weights, 0.1f) },
             { "sample_rate", 48000 } };
}

json tinyArray()
{
    // Kernel 1, one dilation and one channel give the small weight count in tinyWeights; cases
    // change one key at a time from here.
    return { { "input_size", 1 }, { "condition_size", 1 }, { "channels", 1 },  { "kernel_size", 1 },
             { "dilations", { 1 } }, { "activation", "Tanh" }, { "head_size", 1 }, { "head_bias", false } };
}

// Rechannel 1, per layer conv 2 + mixin 1 + layer1x1 2, head 1, head_scale 1.
constexpr std::size_t tinyWeights = 1 + 5 + 1 + 1;

// message is compared character for character with the exception text, and name is used both as
// the test's name and by PrintTo.
struct Case
{
    const char* name;
    // Built inside the test rather than at static initialisation, so fixture files are read only
    // when the case runs.
    std::function<json()> model;
    std::string message;
};

// Lets the test framework print a case by its name instead of dumping its bytes.
void PrintTo (const Case& c, std::ostream* out) { *out << c.name; }

// Loads the named fixture from the model folder and applies one edit, so each case differs from a
// model that loads by exactly that edit.
json edited (const std::string& base, const std::function<void (json&)>& edit)
{
    json j = modelJson (base);
    edit (j);
    return j;
}

// Wraps the linear model depth times, each time as the only submodel of a SlimmableContainer with
// max_value 1.0, which satisfies the container's ordering and range checks. Depth 9 must fail with
// the nesting message, and depth 7 must load.
json nestedContainers (int depth)
{
    json model = modelJson ("trainer_identity_linear_1");
    for (int i = 0; i < depth; ++i)
        model = { { "version", "0.7.0" },
                  { "architecture", "SlimmableContainer" },
                  { "config", { { "submodels", json::array ({ { { "max_value", 1.0 }, { "model", model } } }) } } },
                  { "weights", json::array() },
                  { "sample_rate", 48000 } };
    return model;
}

// Each message is the loader's exact text, including its punctuation, because
// failsWithAClearMessage uses EXPECT_EQ.
const Case cases[] = {
    { "bottleneckWithoutLayer1x1",
      [] {
          auto a = tinyArray();
          a["bottleneck"] = 2;
          a["layer1x1"] = { { "active", false }, { "groups", 1 } };
          return tinyWaveNet (a, tinyWeights);
      },
      "When layer1x1.active is false, bottleneck (B) must equal channels (C)" },
    { "twoKernelSizes",
      [] {
          auto a = tinyArray();
          a["kernel_sizes"] = { 1 };
          return tinyWaveNet (a, tinyWeights);
      },
      "Layer array 0: only one of kernel_size (int) or kernel_sizes (array) may be provided" },
    { "noKernelSize",
      [] {
          auto a = tinyArray();
          a.erase ("kernel_size");
          return tinyWaveNet (a, tinyWeights);
      },
      "Layer array 0: either kernel_size (int) or kernel_sizes (array) must be provided" },
    { "unknownGatingMode",
      [] {
          auto a = tinyArray();
          a["gating_mode"] = "sometimes";
          return tinyWaveNet (a, tinyWeights);
      },
      "Invalid gating_mode: sometimes" },
    { "activationOfWrongType",
      [] {
          auto a = tinyArray();
          a["activation"] = 42;
          return tinyWaveNet (a, tinyWeights);
      },
      "Invalid activation config: expected string or object" },
    { "unknownActivation",
      [] {
          auto a = tinyArray();
          a["activation"] = { { "type", "Mish" } };
          return tinyWaveNet (a, tinyWeights);
      },
      "Unknown activation type: Mish" },
    { "preluSlopesForTheWrongChannelCount",
      [] {
          auto a = tinyArray();
          a["activation"] = { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.2 } } };
          return tinyWaveNet (a, tinyWeights);
      },
      "Invalid WaveNet config, layer array 0: PReLU has 2 negative_slopes but is applied to 1 channels." },
    { "groupsThatDoNotDivide",
      [] { return edited ("wavenet", [] (json& j) { j["config"]["layers"][0]["groups_input"] = 2; }); },
      "in_channels (3) must be divisible by numGroups (2)" },
    { "arraysThatDoNotChain",
      [] { return edited ("wavenet", [] (json& j) { j["config"]["layers"][1]["channels"] = 3; }); },
      "channels of layer 1 (3) doesn't match head_size of preceding layer (2!\n" },
    { "unsupportedSlimmableMethod",
      [] {
          return edited ("slimmable_wavenet", [] (json& j) { j["config"]["layers"][0]["slimmable"]["method"] = "random"; });
      },
      "SlimmableWavenet: unsupported slimmable method 'random'" },
    { "missingHeadScale",
      [] { return edited ("wavenet", [] (json& j) { j["config"].erase ("head_scale"); }); },
      "Invalid WaveNet config: missing required key \"head_scale\"." },
    { "twoOutputChannels",
      [] {
          auto a = tinyArray();
          a["head_size"] = 2;
          // A second head output adds one weight, so the count still matches and the failure comes
          // from the output-channel check instead.
          return tinyWaveNet (a, tinyWeights + 1);
      },
      "The model has 2 output channels; only models with one output channel can be run." },
    { "conditionWithoutConditionModel",
      [] {
          auto a = tinyArray();
          a["condition_size"] = 2;
          // A second condition channel adds one mixin weight, keeping the count right so that only
          // the condition check fails.
          return tinyWaveNet (a, tinyWeights + 1);
      },
      "Invalid WaveNet config: layer array 0 has condition_size 2, but the condition has 1 channels." },
    { "conditionModelAtAnotherRate",
      [] {
          return edited ("wavenet_condition_dsp", [] (json& j) { j["config"]["condition_dsp"]["sample_rate"] = 44100; });
      },
      "Condition DSP expected sample rate (44100) doesn't match WaveNet expected sample rate (48000!\n" },
    { "containerWithoutSubmodels",
      [] { return edited ("slimmable_container", [] (json& j) { j["config"]["submodels"] = json::array(); }); },
      "SlimmableContainer: 'submodels' must be a non-empty array" },
    { "containerOutOfOrder",
      [] { return edited ("slimmable_container", [] (json& j) { j["config"]["submodels"][1]["max_value"] = 0.2; }); },
      "ContainerModel: submodels must be sorted by ascending max_value" },
    { "containerTooSmall",
      [] { return edited ("slimmable_container", [] (json& j) { j["config"]["submodels"][2]["max_value"] = 0.9; }); },
      "ContainerModel: last submodel max_value must be >= 1.0" },
    { "submodelWithoutWeights",
      [] { return edited ("slimmable_container", [] (json& j) { j["config"]["submodels"][0]["model"].erase ("weights"); }); },
      "Corrupted model file is missing weights." },
    { "submodelOfUnsupportedVersion",
      [] { return edited ("slimmable_container", [] (json& j) { j["config"]["submodels"][1]["model"]["version"] = "0.4.0"; }); },
      "Model config is an unsupported version 0.4.0." },
    { "modelsNestedTooDeep", [] { return nestedContainers (9); },
      "Corrupted model file: models are nested more than 8 deep." },
    { "emptyImpulseResponse",
      [] { return edited ("trainer_identity_linear_1", [] (json& j) { j["config"]["receptive_field"] = 0; }); },
      "Invalid Linear config: \"receptive_field\" must be an integer from 1 to 1048576 (found 0)." },
    { "lstmWithTwoInputs",
      [] { return edited ("lstm", [] (json& j) { j["config"]["input_size"] = 2; }); },
      "Invalid LSTM config: only one input and one output channel are supported." },
    { "lstmAtAnAbsurdRate",
      [] { return edited ("lstm", [] (json& j) { j["sample_rate"] = 1e12; }); },
      "The model needs 4194305 samples to settle, too many for its size: it could not run in real time." },
    { "hugeDilation",
      [] {
          auto a = tinyArray();
          // 1 << 30 is 1073741824, above the allowed maximum of 1048576.
          a["dilations"] = { 1 << 30 };
          return tinyWaveNet (a, tinyWeights);
      },
      "Invalid WaveNet config, layer array 0: \"dilations\" must be an integer from 1 to 1048576 (found 1073741824)." },
    { "historiesBeyondTheMemoryLimit",
      [] {
          auto a = tinyArray();
          a["kernel_size"] = 2;
          // 1 << 20 is 1048576, exactly the largest dilation allowed, so every layer passes its
          // own check and only the total buffer size of 40 such histories fails.
          a["dilations"] = std::vector<int> (40, 1 << 20);
          // With kernel 2, each layer has 6 weights (conv 3, mixin 1, layer1x1 2), plus rechannel,
          // head and head_scale.
          return tinyWaveNet (a, 1 + 40 * 6 + 1 + 1);
      },
      "The model needs more than 256 MiB of signal buffers." },
    { "channelCountAsText",
      [] { return edited ("synth_convnet_nobn_hardtanh", [] (json& j) { j["config"]["channels"] = "4"; }); },
      "Invalid ConvNet config: \"channels\" must be an integer from 1 to 4096." },
};

class ConfigError : public testing::TestWithParam<Case>
{
};

// An empty expected message would mean the case loads.
TEST_P (ConfigError, failsWithAClearMessage) { EXPECT_EQ (loadError (GetParam().model()), GetParam().message); }

INSTANTIATE_TEST_SUITE_P (Models, ConfigError, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

TEST (ConfigLimits, theLimitsLeaveRoomForTheLargestRealisticShapes)
{
    // A deep, wide WaveNet well beyond any trained capture still loads.
    auto a = tinyArray();
    a["kernel_size"] = 3;
    // Twenty layers at dilation 16384 with kernel 3, which is 7 weights per layer, stay under the
    // buffer limit.
    a["dilations"] = std::vector<int> (20, 1 << 14);
    EXPECT_EQ (loadError (tinyWaveNet (a, 1 + 20 * 7 + 1 + 1)), "");
    // Two levels below the failing depth of 9.
    EXPECT_EQ (loadError (nestedContainers (7)), "");
    // A real studio rate loads where 1e12 fails in lstmAtAnAbsurdRate.
    EXPECT_EQ (loadError (edited ("lstm", [] (json& j) { j["sample_rate"] = 192000; })), "");
}

TEST (ConfigLimits, linearImplementationNamesIgnoreCase)
{
    // Mixed case, and both underscore and hyphen spellings, must all be accepted.
    for (const char* name : { "auto", "Direct", "LEGACY", "old", "FFT", "partitioned_fft", "Partitioned-FFT" })
        EXPECT_EQ (loadError (edited ("synth_linear_64", [&] (json& j) { j["config"]["implementation"] = name; })), "") << name;
}

TEST (FileLimits, deeplyNestedJsonIsRefused)
{
    json model = modelJson ("synth_linear_64");
    json deep = json::array();
    // 200 levels of nested arrays, well past the limit of 100 named in the expected message.
    for (int i = 0; i < 200; ++i)
        deep = json::array ({ deep });
    model["metadata"]["notes"] = deep;
    const std::string message = loadError (model);
    // Only the presence of this text is checked, so the message may carry more around it.
    EXPECT_NE (message.find ("JSON values are nested more than 100 deep."), std::string::npos) << message;
}

TEST (FileLimits, anOversizedFileIsRefusedBeforeItIsRead)
{
    ScratchFolder scratch;
    const auto path = scratch.path() / "huge.nam";
    {
        // Creates an empty file, which resize_file then extends.
        std::ofstream out (path);
    }
    // 32u << 20 is 33554432, so the file is 33554433 bytes, one byte over the limit quoted in the
    // message.
    std::filesystem::resize_file (path, (32u << 20) + 1); // sparse: costs no disk
    dspData data;
    try
    {
        get_dsp (path, data);
        // Reached only when get_dsp returns without throwing.
        FAIL() << "no exception";
    }
    catch (const std::exception& e)
    {
        EXPECT_EQ (std::string (e.what()), "Could not validate .nam file [" + path.string()
                                               + "]: file is too large for a capture (33554433 bytes; at most 33554432).");
    }
}

TEST (VersionGate, acceptsTheSupportedRangeOnly)
{
    // Leading zeros are accepted, while surrounding whitespace, a prefix, a fourth component or an
    // empty component is refused. The message quotes the string verbatim, hence the two spaces for
    // " 0.5.0". A component too large to parse gets its own out-of-range message.
    const std::pair<const char*, const char*> cases[] = {
        { "0.5.0", "" },
        { "0.6.99", "" },
        { "0.7.0", "" },
        { "000.5.00000000000000000000001", "" },
        { "0.4.99", "Model config is an unsupported version 0.4.99." },
        { " 0.5.0", "Model config is an unsupported version  0.5.0." },
        { "0.5.0\n", "Model config is an unsupported version 0.5.0\n." },
        { "v0.5.0", "Model config is an unsupported version v0.5.0." },
        { "0.5.0.0", "Model config is an unsupported version 0.5.0.0." },
        { "0..5", "Model config is an unsupported version 0..5." },
        { "99999999999.0.0", "Version string out of range: 99999999999.0.0" },
    };
    for (const auto& [version, message] : cases)
        EXPECT_EQ (loadError (edited ("synth_linear_64", [&] (json& j) { j["version"] = version; })), message) << version;
}
} // namespace
} // namespace nam::test
