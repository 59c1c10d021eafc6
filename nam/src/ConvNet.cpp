// ConvNet: dilated two-tap convolutions, each followed by batch normalisation (or a bias) and an
// activation, then a dense head.

#include "Activation.h"
#include "Blocks.h"
#include "Build.h"
#include "Limits.h"

#include <cmath>
#include <cstring>

namespace nam::detail
{
namespace
{
// Builds and runs a chain of dilated two-tap convolutions over one input channel, each block
// writing its result straight into the next block's history, then a one-output head over the last
// block's channels. ConvNetSpec holds the parsed configuration and derives from it the expected
// weight count and the signal-buffer size. buildConvNet validates the config, checks the weight
// count, reserves state and constructs ConvNet, whose constructor reads the weights in the order
// weightCount counts them. onPrepare must run before processChunk because it sizes the histories
// and lastOutput.
struct ConvNetSpec
{
    int channels = 0;
    int groups = 1;
    bool batchnorm = false;
    std::vector<int> dilations;
    Activation activation;

    // Only the first block sees the single input channel; every later block reads the previous
    // block's `channels` outputs.
    int inputsOf (std::size_t block) const { return block == 0 ? 1 : channels; }

    // Mirrors the constructor's read order: per block the convolution weights, with a bias only
    // when batch normalisation is off, plus mean, variance, gamma and beta (4 x channels) and one
    // epsilon when it is on; then the head's `channels` weights and one bias.
    std::int64_t weightCount() const
    {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < dilations.size(); ++i)
            total += ConvWeights::count (inputsOf (i), channels, 2, ! batchnorm, groups)
                     + (batchnorm ? 4 * channels + 1 : 0);
        return total + channels + 1;
    }

    // One history per block, sized by its input channels and dilation, plus lastOutput's channels
    // x chunkFrames; buildConvNet reserves this total before anything is allocated.
    std::int64_t stateFloats() const
    {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < dilations.size(); ++i)
            total += HistoryBuffer::floatsFor (inputsOf (i), dilations[i], limits::chunkFrames);
        return total + std::int64_t { channels } * limits::chunkFrames;
    }
};

class ConvNet final : public Model
{
public:
    ConvNet (const ConvNetSpec& s, const std::vector<float>& weights) : Model (1), spec (s)
    {
        // Every take and next advances the same reader, so the reads below must stay in
        // weightCount's order.
        WeightReader reader (weights);
        for (std::size_t i = 0; i < spec.dilations.size(); ++i)
        {
            Block block;
            const ConvWeights conv = ConvWeights::read (reader, spec.inputsOf (i), spec.channels, 2, ! spec.batchnorm,
                                                        spec.groups);
            block.conv = Gemm::conv (conv, 0, spec.dilations[i]);
            if (spec.batchnorm)
            {
                const int c = spec.channels;
                const float* mean = reader.take (static_cast<std::size_t> (c));
                const float* variance = reader.take (static_cast<std::size_t> (c));
                const float* gamma = reader.take (static_cast<std::size_t> (c));
                const float* beta = reader.take (static_cast<std::size_t> (c));
                const float eps = reader.next();
                for (int k = 0; k < c; ++k)
                {
                    // The reference folds the running statistics this way: the sum in single
                    // precision, root and quotient in double, the offset in single again.
                    const float sum = eps + variance[k];
                    const float scale = static_cast<float> (static_cast<double> (gamma[k]) / std::sqrt (static_cast<double> (sum)));
                    block.scale.push_back (scale);
                    // The offset makes scale * x + offset equal gamma (x - mean) / sqrt(variance +
                    // eps) + beta. Example: gamma 2, variance 3, eps 1 gives sum 4 and scale 1;
                    // with mean 0.5 and beta 0 the offset is -0.5.
                    block.offset.push_back (beta[k] - scale * mean[k]);
                }
            }
            blocks.push_back (std::move (block));
        }
        // One output from `channels` inputs, kernel 1, with a bias: the `channels + 1` term of
        // weightCount.
        const ConvWeights head = ConvWeights::read (reader, spec.channels, 1, 1, true);
        headGemm = Gemm::conv (head, 0, 1);
        activation = spec.activation.params();
    }

    // One sample plus each block's dilation, since a two-tap block looks back exactly its
    // dilation. Example: dilations {1, 2, 4} give 8.
    long long GetPrewarmSamples() const override
    {
        long long total = 1;
        for (int d : spec.dilations)
            total += d;
        return total;
    }
    bool settlesExactly() const override { return true; }
    double workPerSample() const override { return static_cast<double> (spec.weightCount()); }
    std::int64_t stateFloats() const override { return spec.stateFloats(); }

    void processChunk (const float* in, float* out, std::ptrdiff_t, int n) override
    {
        const std::ptrdiff_t cap = capacity();
        // The raw input enters the first block's history; each later block's input is written by
        // the block before it.
        std::memcpy (blocks[0].input.block (n), in, static_cast<std::size_t> (n) * sizeof (float));
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            Block& block = blocks[i];
            const bool last = i + 1 == blocks.size();
            // The last block writes into lastOutput, whose rows are `capacity()` floats apart; the
            // others write into the next block's history with that buffer's stride.
            float* y = last ? lastOutput.data() : blocks[i + 1].input.block (n);
            const std::ptrdiff_t ldy = last ? cap : blocks[i + 1].input.stride();
            const kernels::Source source { block.input.current(), block.input.stride() };
            block.conv.run (table, &source, y, ldy, nullptr, 0, n);
            // Batch normalisation is applied to the convolution output before the activation,
            // matching the order in which the weights were folded.
            if (spec.batchnorm)
                table.affine (y, ldy, block.scale.data(), block.offset.data(), spec.channels, n);
            table.activate (activation, y, ldy, spec.channels, n);
            // Advancing only after the convolution keeps current() pointing at this chunk's frames
            // while they are read.
            block.input.advance (n);
        }
        // The head reads every channel of lastOutput and writes one value per frame to `out`.
        const kernels::Source source { lastOutput.data(), cap };
        headGemm.run (table, &source, out, 0, nullptr, 0, n);
    }

protected:
    // The first call sizes every buffer for `frames`; later calls only clear the histories and
    // keep the first size. lastOutput needs no clearing because each chunk rewrites it before the
    // head reads it.
    void onPrepare (int frames) override
    {
        if (lastOutput.empty())
        {
            for (std::size_t i = 0; i < blocks.size(); ++i)
                blocks[i].input.configure (spec.inputsOf (i), spec.dilations[i], frames);
            lastOutput.assign (static_cast<std::size_t> (spec.channels) * static_cast<std::size_t> (frames), 0.0f);
        }
        else
            for (auto& block : blocks)
                block.input.clear();
    }

private:
    // One convolution stage: its input history, its convolution, and the folded
    // batch-normalisation scale and offset, which stay empty without batch normalisation.
    struct Block
    {
        HistoryBuffer input;
        Gemm conv;
        std::vector<float> scale, offset;
    };

    ConvNetSpec spec;
    std::vector<Block> blocks;
    Gemm headGemm;
    // Resolved once from the spec so processChunk does no parsing.
    kernels::ActParams activation {};
    std::vector<float> lastOutput;
};
} // namespace

ModelPtr buildConvNet (const json& config, const std::vector<float>& weights, double, BuildContext& context)
{
    // Every check below fails with a message naming the ConvNet config.
    const ConfigReader reader (config, "Invalid ConvNet config");
    ConvNetSpec spec;
    spec.channels = reader.integer ("channels", 1, limits::maxChannels);
    spec.batchnorm = reader.boolean ("batchnorm");
    spec.groups = reader.integerOr ("groups", 1, 1, limits::maxChannels);
    // The keys are optional and default to 1, but any value other than 1 is refused.
    if (reader.integerOr ("in_channels", 1, 1, limits::maxChannels) != 1
        || reader.integerOr ("out_channels", 1, 1, limits::maxChannels) != 1)
        fail ("Invalid ConvNet config: only one input and one output channel are supported.");

    const json& dilations = reader.get ("dilations");
    // Each dilation must be an integer in [1, maxDilation]; an empty or non-array value is refused
    // before any is read.
    if (! dilations.is_array() || dilations.empty())
        fail (reader.describe ("dilations") + " must be a non-empty array of integers.");
    for (const auto& d : dilations)
        spec.dilations.push_back (toInteger (d, reader.describe ("dilations"), 1, limits::maxDilation));

    spec.activation = Activation::parse (reader.get ("activation"));
    spec.activation.checkRows (spec.channels, "Invalid ConvNet config");
    // Every block's input count must be compatible with the channel count and groups, the first
    // block having one input.
    for (std::size_t i = 0; i < spec.dilations.size(); ++i)
        checkGroups (spec.inputsOf (i), spec.channels, spec.groups);

    // An exact count is needed because the constructor reads weights by position without bounds of
    // its own.
    if (static_cast<std::int64_t> (weights.size()) != spec.weightCount())
        fail ("Didn't touch all the weights when initializing ConvNet");

    // Reserving before construction makes an oversized config fail before its buffers are
    // allocated.
    reserveState (context, spec.stateFloats());
    return std::make_unique<ConvNet> (spec, weights);
}
} // namespace nam::detail
