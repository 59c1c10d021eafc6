// Linear: an impulse response, y[t] = bias + sum_k h[k] x[t - k] (h[0] on the newest sample).

#include "Blocks.h"
#include "Build.h"
#include "Limits.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nam::detail
{
namespace
{
class Linear final : public Model
{
public:
    Linear (const std::vector<float>& weights, int receptiveField, bool hasBias)
        : Model (1), taps (receptiveField)
    {
        std::vector<float> bias;
        if (hasBias)
            bias.push_back (weights[static_cast<std::size_t> (receptiveField)]);
        // One row whose inner dimension walks back in time: a source with a stride of -1.
        fir = Gemm::custom (1, { { 0, 0, receptiveField, 0 } },
                            [&] (int, int, int j) { return weights[static_cast<std::size_t> (j)]; }, bias);
    }

    static std::int64_t floatsFor (int receptiveField)
    {
        return receptiveField - 1 + std::max<std::int64_t> (4 * limits::chunkFrames, receptiveField);
    }

    long long GetPrewarmSamples() const override { return 0; }
    bool settlesExactly() const override { return true; }
    double workPerSample() const override { return taps; }
    std::int64_t stateFloats() const override { return floatsFor (taps); }

    void processChunk (const float* in, float* out, std::ptrdiff_t, int n) override
    {
        if (pos + n > static_cast<int> (history.size()))
        {
            std::memmove (history.data(), history.data() + pos - (taps - 1), static_cast<std::size_t> (taps - 1) * sizeof (float));
            pos = taps - 1;
        }
        std::memcpy (history.data() + pos, in, static_cast<std::size_t> (n) * sizeof (float));
        const kernels::Source source { history.data() + pos, -1 };
        fir.run (table, &source, out, 0, nullptr, 0, n);
        pos += n;
    }

protected:
    void onPrepare (int) override
    {
        // The input history survives a Reset, as in the reference runtime (only its prewarm would
        // clear it, and a Linear model has none).
        if (history.empty())
        {
            history.assign (static_cast<std::size_t> (floatsFor (taps)), 0.0f);
            pos = taps - 1;
        }
    }

private:
    int taps;
    Gemm fir;
    std::vector<float> history;
    int pos = 0;
};

std::string lowerCase (std::string s)
{
    for (auto& c : s)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return s;
}
} // namespace

ModelPtr buildLinear (const json& config, const std::vector<float>& weights, double, BuildContext& context)
{
    const ConfigReader reader (config, "Invalid Linear config");
    const int receptiveField = reader.integer ("receptive_field", 1, static_cast<int> (limits::maxReceptiveField));
    const bool hasBias = reader.boolean ("bias");
    if (reader.integerOr ("in_channels", 1, 1, limits::maxChannels) != 1
        || reader.integerOr ("out_channels", 1, 1, limits::maxChannels) != 1)
        fail ("Invalid Linear config: only one input and one output channel are supported.");

    if (const json* implementation = reader.find ("implementation"))
    {
        if (! implementation->is_string())
            fail (reader.describe ("implementation") + " must be a string.");
        const std::string name = implementation->get<std::string>();
        const std::string lower = lowerCase (name);
        // Every implementation computes the same convolution; they differ only in rounding.
        if (lower != "auto" && lower != "direct" && lower != "legacy" && lower != "old" && lower != "fft"
            && lower != "partitioned_fft" && lower != "partitioned-fft")
            fail ("Unsupported Linear implementation: " + name);
    }

    if (static_cast<std::int64_t> (weights.size()) != receptiveField + (hasBias ? 1 : 0))
        fail ("Params vector does not match expected size based on architecture parameters");

    reserveState (context, Linear::floatsFor (receptiveField));
    return std::make_unique<Linear> (weights, receptiveField, hasBias);
}
} // namespace nam::detail
