// A fixed, seeded set of damaged capture files: truncated, with bytes overwritten, and with
// values of the JSON replaced by hostile ones (huge, negative, fractional, of the wrong type).
// Each must load or fail with an exception; a model that loads must run. Built a second time
// with AddressSanitizer and UndefinedBehaviorSanitizer (ctest label "asan"), where any
// out-of-bounds access, leak or undefined operation fails the test.

#include "NamTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace nam::test
{
namespace
{
using nlohmann::json;

/** Loads `content`; a model that loads is reset and run over a short noise burst. */
void loadAndRun (const ScratchFolder& scratch, const std::string& content)
{
    std::unique_ptr<DSP> model;
    try
    {
        dspData data;
        model = get_dsp (scratch.write ("damaged.nam", content), data);
        auto second = get_dsp (data);
    }
    catch (const std::exception&)
    {
        return;
    }
    // Long prewarms are legitimate but slow under the sanitizers; what they run is `process`.
    model->SetPrewarmOnReset (model->GetPrewarmSamples() <= 50000);
    model->Reset (48000.0, 64);
    std::vector<double> in (300), out (300);
    std::minstd_rand noise (1);
    for (auto& s : in)
        s = (static_cast<double> (noise()) / noise.max() - 0.5) * 2.0;
    double* i = in.data();
    double* o = out.data();
    model->process (&i, &o, 64);
    i += 64;
    o += 64;
    model->process (&i, &o, 236); // beyond the announced block size
}

/** Every JSON pointer in the document, with a weight array counted once. */
void collectPointers (const json& value, const json::json_pointer& at, std::vector<json::json_pointer>& out)
{
    out.push_back (at);
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            if (it.key() == "weights" || it.key() == "negative_slopes")
                out.push_back (at / it.key());
            else
                collectPointers (it.value(), at / it.key(), out);
        }
    else if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i)
            collectPointers (value[i], at / i, out);
}

json hostileValue (std::mt19937_64& random)
{
    static const json values[] = { 0,    -1,         1,          2,        3,      7,          1e9,
                                   2147483647, 2147483648.0, -2147483648.0, 65536, 1 << 20,  (1 << 20) + 1,
                                   4096, 4097,       0.5,        -0.0,     1e300,  -1e300,     1e-300,
                                   nullptr, true,    false,      "",       "Tanh", "gated",   json::array(),
                                   json::object(), json::array ({ 1, 2 }), "0.7.1", "0.5.99999999999" };
    return values[random() % std::size (values)];
}

void mutateJson (json& document, std::mt19937_64& random)
{
    std::vector<json::json_pointer> pointers;
    collectPointers (document, json::json_pointer(), pointers);
    const auto at = pointers[1 + random() % (pointers.size() - 1)];
    json& target = document[at];
    switch (random() % 6)
    {
        case 0:
        case 1:
            target = hostileValue (random);
            break;
        case 2: // remove the key or element
        {
            json& parent = document[at.parent_pointer()];
            if (parent.is_object())
                parent.erase (at.back());
            else if (parent.is_array() && ! parent.empty())
                parent.erase (parent.begin() + static_cast<std::ptrdiff_t> (random() % parent.size()));
            break;
        }
        case 3: // grow or shrink an array
            if (target.is_array() && ! target.empty())
            {
                if (random() % 2 == 0)
                    target.push_back (target.back());
                else
                    target.erase (target.end() - 1);
            }
            else
                target = hostileValue (random);
            break;
        case 4: // another architecture's name, or a number where a structure was
            if (target.is_string())
            {
                static const char* names[] = { "Linear", "ConvNet", "LSTM", "WaveNet", "SlimmableContainer" };
                target = names[random() % 5];
            }
            else
                target = static_cast<int> (random() % 3000);
            break;
        default: // an element of an array takes a hostile value
            if (target.is_array() && ! target.empty())
                target[random() % target.size()] = hostileValue (random);
            else
                target = hostileValue (random);
            break;
    }
}

class HostileFile : public testing::TestWithParam<std::string>
{
};

TEST_P (HostileFile, damagedVersionsLoadOrFailCleanly)
{
    const std::string original = readText (modelPath (GetParam()));
    const json document = json::parse (original);
    std::mt19937_64 random (std::hash<std::string>() (GetParam()) ^ 0x5eed);
    ScratchFolder scratch;

    // Truncations.
    for (int i = 0; i < 10; ++i)
        loadAndRun (scratch, original.substr (0, static_cast<std::size_t> (random() % original.size())));

    // Overwritten bytes.
    for (int i = 0; i < 10; ++i)
    {
        std::string damaged = original;
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = static_cast<char> ("0123456789-.e,:[]{}\"x\x80 "[random() % 24]);
        loadAndRun (scratch, damaged);
    }

    // Hostile values in the JSON.
    for (int i = 0; i < 40; ++i)
    {
        json mutated = document;
        for (int k = 0, edits = 1 + static_cast<int> (random() % 2); k < edits; ++k)
            mutateJson (mutated, random);
        loadAndRun (scratch, mutated.dump());
    }
}

INSTANTIATE_TEST_SUITE_P (SharedModels, HostileFile, testing::ValuesIn (modelNames()),
                          [] (const testing::TestParamInfo<std::string>& info) { return info.param; });
} // namespace
} // namespace nam::test
