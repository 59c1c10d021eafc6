// WaveNet: layer arrays of gated or plain dilated convolutions with residual and skip paths, a
// head per array, an optional post-stack head, and an optional model whose output conditions
// every layer.

#include "Activation.h"
#include "Blocks.h"
#include "Build.h"
#include "Limits.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace nam::detail
{
namespace
{
using kernels::Source;

// Decides how many rows a layer's convolution makes. With none it makes bottleneck rows. With
// gated and blended it makes twice that: the top half goes through the primary activation and the
// bottom half through the secondary.
enum class Gating
{
    none,
    gated,
    blended
};

struct FilmSpec
{
    bool active = false;
    bool shift = true;
    int groups = 1;

    // A grouped 1x1 product from the condition to the scale rows (doubled when there is a shift),
    // plus one bias per row. For example, dim 4, condition 8, groups 2 with shift: 8 rows, 8*4 + 8
    // = 40.
    std::int64_t weightCount (int dim, int conditionSize) const
    {
        if (! active)
            return 0;
        const std::int64_t rows = (shift ? 2 : 1) * std::int64_t { dim };
        return rows * (conditionSize / groups) + rows;
    }
};

struct LayerSpec
{
    int kernel = 1;
    int dilation = 1;
    Gating gating = Gating::none;
    Activation activation;
    Activation secondary;
};

struct ArraySpec
{
    int inputSize = 1, conditionSize = 1, channels = 1, bottleneck = 1;
    std::vector<LayerSpec> layers;
    int groupsInput = 1, groupsMixin = 1;
    bool layer1x1 = true;
    int layer1x1Groups = 1;
    bool head1x1 = false;
    int head1x1Out = 0, head1x1Groups = 1;
    int headOut = 1, headKernel = 1, headDilation = 1;
    bool headBias = false;
    // Each FiLM position is per array but is read separately for every layer, so its weights
    // repeat per layer.
    FilmSpec convPre, convPost, mixinPre, mixinPost, activationPre, activationPost, layer1x1Post, head1x1Post;

    // The rows of the skip sum the head convolution reads.
    int headIn() const { return head1x1 ? head1x1Out : bottleneck; }
    int rowsOf (const LayerSpec& layer) const { return layer.gating == Gating::none ? bottleneck : 2 * bottleneck; }
    // The past frames the head convolution needs. For example, kernel 3 with dilation 2 needs 4
    // frames.
    std::int64_t headHistory() const { return std::int64_t { headDilation } * (headKernel - 1); }
};

struct PostHeadSpec
{
    int channels = 0, outChannels = 0;
    std::vector<int> kernels;
    Activation activation;

    // The first convolution reads the last array's head outputs; each later one reads the previous
    // convolution's channels.
    int inputsOf (std::size_t i, int firstInputs) const { return i == 0 ? firstInputs : channels; }
    // Only the final convolution writes outChannels; every earlier one writes channels.
    int outputsOf (std::size_t i) const { return i + 1 == kernels.size() ? outChannels : channels; }
};

struct WaveNetSpec
{
    std::vector<ArraySpec> arrays;
    std::optional<PostHeadSpec> postHead;

    int headOutputs() const { return arrays.back().headOut; }
    int outputs() const { return postHead ? postHead->outChannels : headOutputs(); }

    // Must add up in exactly the order readArray and the constructor read the weights. Any
    // mismatch would shift every later weight. The rechannel product has no bias, and the final +1
    // is the head scale read last.
    std::int64_t weightCount() const
    {
        std::int64_t total = 0;
        for (const auto& a : arrays)
        {
            const int cs = a.conditionSize;
            total += ConvWeights::count (a.inputSize, a.channels, 1, false, 1);
            for (const auto& layer : a.layers)
            {
                const int z = a.rowsOf (layer);
                total += ConvWeights::count (a.channels, z, layer.kernel, true, a.groupsInput);
                total += ConvWeights::count (cs, z, 1, false, a.groupsMixin);
                if (a.layer1x1)
                    total += ConvWeights::count (a.bottleneck, a.channels, 1, true, a.layer1x1Groups);
                if (a.head1x1)
                    total += ConvWeights::count (a.bottleneck, a.head1x1Out, 1, true, a.head1x1Groups);
                total += a.convPre.weightCount (a.channels, cs) + a.convPost.weightCount (z, cs)
                         + a.mixinPre.weightCount (cs, cs) + a.mixinPost.weightCount (z, cs)
                         + a.activationPre.weightCount (z, cs) + a.activationPost.weightCount (a.bottleneck, cs);
                if (a.layer1x1)
                    total += a.layer1x1Post.weightCount (a.channels, cs);
                if (a.head1x1)
                    total += a.head1x1Post.weightCount (a.head1x1Out, cs);
            }
            total += ConvWeights::count (a.headIn(), a.headOut, a.headKernel, a.headBias, 1);
        }
        if (postHead)
            for (std::size_t i = 0; i < postHead->kernels.size(); ++i)
                total += ConvWeights::count (postHead->inputsOf (i, headOutputs()), postHead->outputsOf (i),
                                             postHead->kernels[i], true, 1);
        return total + 1; // head_scale
    }

    // Sums each convolution's reach into the past. For example, three layers of kernel 3 with
    // dilations 1, 2 and 4 give 2 + 4 + 8 = 14. A head kernel of 1 adds nothing.
    long long prewarmWithoutCondition() const
    {
        long long total = 0;
        for (const auto& a : arrays)
        {
            for (const auto& layer : a.layers)
                total += static_cast<long long> (layer.dilation) * (layer.kernel - 1);
            total += a.headHistory();
        }
        if (postHead)
            for (int k : postHead->kernels)
                total += k - 1;
        return total;
    }
};

// ---------------------------------------------------------------------------------------------
// Configuration

FilmSpec parseFilm (const ConfigReader& reader, const char* key)
{
    FilmSpec film;
    const json* value = reader.find (key);
    // An absent key or false leaves FiLM off. A bare true turns it on with a shift and one group.
    if (value == nullptr || (value->is_boolean() && ! value->get<bool>()))
        return film;
    if (value->is_boolean())
    {
        film.active = true;
        return film;
    }
    const ConfigReader object (*value, reader.describe (key));
    film.active = object.booleanOr ("active", true);
    film.shift = object.booleanOr ("shift", true);
    film.groups = object.integerOr ("groups", 1, 1, limits::maxChannels);
    return film;
}

/** One value for every layer, or an array with one per layer. */
const json& perLayer (const json& value, std::size_t layer, std::size_t numLayers, const std::string& what)
{
    // A scalar applies to every layer; an array must have exactly one entry per layer.
    if (! value.is_array())
        return value;
    if (value.size() != numLayers)
        fail (what + " has " + std::to_string (value.size()) + " entries for " + std::to_string (numLayers) + " layers.");
    return value[layer];
}

Gating parseGating (const json& value, const std::string& what)
{
    if (! value.is_string())
        fail (what + " must be \"none\", \"gated\" or \"blended\".");
    const std::string mode = value.get<std::string>();
    if (mode == "none")
        return Gating::none;
    if (mode == "gated")
        return Gating::gated;
    if (mode == "blended")
        return Gating::blended;
    fail ("Invalid gating_mode: " + mode);
}

ArraySpec parseArray (const json& config, int index)
{
    const std::string context = "Invalid WaveNet config, layer array " + std::to_string (index);
    const ConfigReader reader (config, context);
    ArraySpec a;
    a.inputSize = reader.integer ("input_size", 1, limits::maxChannels);
    a.conditionSize = reader.integer ("condition_size", 1, limits::maxChannels);
    a.channels = reader.integer ("channels", 1, limits::maxChannels);
    // Without a bottleneck key, the bottleneck equals the channel count.
    a.bottleneck = reader.integerOr ("bottleneck", a.channels, 1, limits::maxChannels);

    const json& dilations = reader.get ("dilations");
    if (! dilations.is_array() || dilations.empty())
        fail (reader.describe ("dilations") + " must be a non-empty array of integers.");
    const std::size_t n = dilations.size();
    if (n > static_cast<std::size_t> (limits::maxLayers))
        fail (context + ": too many layers (" + std::to_string (n) + ").");

    const json* kernelSize = reader.find ("kernel_size");
    const json* kernelSizes = reader.find ("kernel_sizes");
    if (kernelSize == nullptr && kernelSizes == nullptr)
        fail ("Layer array " + std::to_string (index) + ": either kernel_size (int) or kernel_sizes (array) must be provided");
    if (kernelSize != nullptr && kernelSizes != nullptr)
        fail ("Layer array " + std::to_string (index) + ": only one of kernel_size (int) or kernel_sizes (array) may be provided");
    if (kernelSizes != nullptr && (! kernelSizes->is_array() || kernelSizes->size() != n))
        fail (reader.describe ("kernel_sizes") + " must be an array with one size per dilation.");

    const json& activation = reader.get ("activation");
    const json* gatingMode = reader.find ("gating_mode");
    // The legacy boolean is read only when gating_mode is absent. When both are present,
    // gating_mode wins.
    const bool legacyGated = gatingMode == nullptr && reader.booleanOr ("gated", false);
    const json* secondary = reader.find ("secondary_activation");

    for (std::size_t i = 0; i < n; ++i)
    {
        LayerSpec layer;
        layer.dilation = toInteger (dilations[i], reader.describe ("dilations"), 1, limits::maxDilation);
        layer.kernel = kernelSizes != nullptr
                           ? toInteger ((*kernelSizes)[i], reader.describe ("kernel_sizes"), 1, limits::maxKernelSize)
                           : toInteger (*kernelSize, reader.describe ("kernel_size"), 1, limits::maxKernelSize);
        // Computed in 64 bits, so a large dilation times kernel cannot overflow before the limit
        // check.
        if (std::int64_t { layer.dilation } * (layer.kernel - 1) > limits::maxConvHistory)
            fail (context + ": layer " + std::to_string (i) + " reaches too far back (dilation "
                  + std::to_string (layer.dilation) + ", kernel " + std::to_string (layer.kernel) + ").");

        if (gatingMode != nullptr)
            layer.gating = parseGating (perLayer (*gatingMode, i, n, reader.describe ("gating_mode")), reader.describe ("gating_mode"));
        else
            layer.gating = legacyGated ? Gating::gated : Gating::none;

        layer.activation = Activation::parse (perLayer (activation, i, n, reader.describe ("activation")));
        layer.activation.checkRows (a.bottleneck, context);
        // The secondary activation only matters for gated or blended layers, because only they
        // have a bottom half.
        if (layer.gating != Gating::none)
        {
            // Unset (absent, null or "") means the sigmoid; layers without gating ignore it.
            const json* s = secondary != nullptr ? &perLayer (*secondary, i, n, reader.describe ("secondary_activation")) : nullptr;
            const bool unset = s == nullptr || s->is_null() || (s->is_string() && s->get<std::string>().empty());
            layer.secondary = unset ? Activation::sigmoid() : Activation::parse (*s);
            layer.secondary.checkRows (a.bottleneck, context);
        }
        a.layers.push_back (std::move (layer));
    }

    a.groupsInput = reader.integerOr ("groups_input", 1, 1, limits::maxChannels);
    a.groupsMixin = reader.integerOr ("groups_input_mixin", 1, 1, limits::maxChannels);

    // Without this object the 1x1 stays active with one group. With it, both keys are required.
    if (const json* layer1x1 = reader.find ("layer1x1"))
    {
        const ConfigReader object (*layer1x1, reader.describe ("layer1x1"));
        a.layer1x1 = object.boolean ("active");
        a.layer1x1Groups = object.integer ("groups", 1, limits::maxChannels);
    }
    // Without the 1x1, the residual path would join bottleneck rows to channel rows, so the two
    // sizes must match.
    if (! a.layer1x1 && a.bottleneck != a.channels)
        fail ("When layer1x1.active is false, bottleneck (B) must equal channels (C)");

    if (const json* head1x1 = reader.find ("head1x1"))
    {
        const ConfigReader object (*head1x1, reader.describe ("head1x1"));
        a.head1x1 = object.boolean ("active");
        a.head1x1Out = object.integer ("out_channels", 1, limits::maxChannels);
        a.head1x1Groups = object.integer ("groups", 1, limits::maxChannels);
    }

    // The head object gives kernel, dilation and bias. The older head_size form leaves a 1x1 head
    // with dilation 1.
    if (const json* head = reader.find ("head"))
    {
        const ConfigReader object (*head, reader.describe ("head"));
        a.headOut = object.integer ("out_channels", 1, limits::maxChannels);
        a.headKernel = object.integer ("kernel_size", 1, limits::maxKernelSize);
        a.headBias = object.boolean ("bias");
        a.headDilation = object.integerOr ("head_dilation", 1, 1, limits::maxDilation);
        if (a.headHistory() > limits::maxConvHistory)
            fail (context + ": the head reaches too far back.");
    }
    else
    {
        a.headOut = reader.integer ("head_size", 1, limits::maxChannels);
        a.headBias = reader.boolean ("head_bias");
    }

    a.convPre = parseFilm (reader, "conv_pre_film");
    a.convPost = parseFilm (reader, "conv_post_film");
    a.mixinPre = parseFilm (reader, "input_mixin_pre_film");
    a.mixinPost = parseFilm (reader, "input_mixin_post_film");
    a.activationPre = parseFilm (reader, "activation_pre_film");
    a.activationPost = parseFilm (reader, "activation_post_film");
    a.layer1x1Post = parseFilm (reader, "layer1x1_post_film");
    a.head1x1Post = parseFilm (reader, "head1x1_post_film");

    // Only a missing or non-string method, or the uniform channel slicing method, is accepted.
    if (const json* slimmable = reader.find ("slimmable"))
    {
        // A host that never picks a size runs the full network: only the method is checked.
        const ConfigReader object (*slimmable, reader.describe ("slimmable"));
        const json* method = object.find ("method");
        const std::string name = method != nullptr && method->is_string() ? method->get<std::string>() : "";
        if (! name.empty() && name != "slice_channels_uniform")
            fail ("SlimmableWavenet: unsupported slimmable method '" + name + "'");
    }

    // Every product's groups must divide its sizes.
    for (const auto& layer : a.layers)
    {
        // Only z changes between layers, so the same channel, condition and FiLM checks repeat
        // with each layer's row count.
        const int z = a.rowsOf (layer);
        checkGroups (a.channels, z, a.groupsInput);
        checkGroups (a.conditionSize, z, a.groupsMixin);
        const auto checkFilm = [&] (const FilmSpec& film, int dim) {
            if (film.active)
                checkGroups (a.conditionSize, (film.shift ? 2 : 1) * dim, film.groups);
        };
        checkFilm (a.convPre, a.channels);
        checkFilm (a.convPost, z);
        checkFilm (a.mixinPre, a.conditionSize);
        checkFilm (a.mixinPost, z);
        checkFilm (a.activationPre, z);
        checkFilm (a.activationPost, a.bottleneck);
        if (a.layer1x1)
            checkFilm (a.layer1x1Post, a.channels);
        if (a.head1x1)
            checkFilm (a.head1x1Post, a.head1x1Out);
    }
    if (a.layer1x1)
        checkGroups (a.bottleneck, a.channels, a.layer1x1Groups);
    if (a.head1x1)
        checkGroups (a.bottleneck, a.head1x1Out, a.head1x1Groups);
    return a;
}

PostHeadSpec parsePostHead (const json& config, int lastHeadSize)
{
    const ConfigReader reader (config, "Invalid WaveNet config, head");
    PostHeadSpec head;
    head.channels = reader.integer ("channels", 1, limits::maxChannels);
    head.outChannels = reader.integer ("out_channels", 1, limits::maxChannels);
    // in_channels may be omitted; when present it must equal the last head size.
    if (reader.integerOr ("in_channels", lastHeadSize, 1, limits::maxChannels) != lastHeadSize)
        fail ("Invalid WaveNet config, head: in_channels must equal the last layer array's head size ("
              + std::to_string (lastHeadSize) + ").");
    const json& kernels = reader.get ("kernel_sizes");
    if (! kernels.is_array() || kernels.empty() || kernels.size() > static_cast<std::size_t> (limits::maxLayers))
        fail (reader.describe ("kernel_sizes") + " must be a non-empty array of integers.");
    for (const auto& k : kernels)
        head.kernels.push_back (toInteger (k, reader.describe ("kernel_sizes"), 1, limits::maxKernelSize));
    head.activation = Activation::parse (reader.get ("activation"));
    // The activation runs on each convolution's input, so it is checked against each input width.
    for (std::size_t i = 0; i < head.kernels.size(); ++i)
        head.activation.checkRows (head.inputsOf (i, lastHeadSize), "Invalid WaveNet config, head");
    return head;
}

// Formats through the stream's default style, used only in the rate-mismatch message.
std::string text (double value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

// ---------------------------------------------------------------------------------------------
// The running network

/** FiLM: a 1x1 product of the condition gives a scale (and a shift) per row. */
struct Film
{
    bool active = false;
    bool shift = false;
    int dim = 0;
    Gemm gemm;

    // Reads a grouped 1x1 product with bias from the condition into scale rows, then shift rows
    // when shift is on. An inactive FiLM reads no weights, matching FilmSpec::weightCount.
    void read (WeightReader& reader, const FilmSpec& spec, int dimension, int conditionSize)
    {
        active = spec.active;
        if (! active)
            return;
        shift = spec.shift;
        dim = dimension;
        gemm = Gemm::conv (ConvWeights::read (reader, conditionSize, (shift ? 2 : 1) * dimension, 1, true, spec.groups), 0, 1);
    }
};

struct Layer
{
    const LayerSpec* spec = nullptr;
    HistoryBuffer input; // what the dilated convolution reads (x, or FiLM(x) with conv_pre_film)
    std::vector<float> x; // the layer's own input when conv_pre_film moves it out of the history
    Gemm conv;            // with the input mixin folded in when nothing comes between them
    Gemm mixin;
    // True when conv holds both the dilated convolution and the input mixin as one product over
    // two sources.
    bool fused = false;
    Gemm layer1x1, head1x1;
    Film convPre, convPost, mixinPre, mixinPost, activationPre, activationPost, layer1x1Post, head1x1Post;
    kernels::ActParams activation {}, secondary {};
};

struct Array
{
    const ArraySpec* spec = nullptr;
    Gemm rechannel;
    std::vector<Layer> layers;
    // In the first array, the skip sum is zeroed each chunk. In later arrays, the previous array's
    // head writes it before any layer adds in.
    HistoryBuffer head;   // the skip sum H, with the history the head convolution reads
    Gemm headConv;
    std::vector<float> output; // the last layer's output, for the next array
};

class WaveNet final : public Model
{
public:
    // Reads every array, then the post-stack convolutions, then the head scale as the very last
    // weight. This order matches WaveNetSpec::weightCount.
    WaveNet (WaveNetSpec s, const std::vector<float>& weights, ModelPtr conditionModel)
        : Model (s.outputs()), spec (std::move (s)), condition (std::move (conditionModel))
    {
        WeightReader reader (weights);
        for (const auto& a : spec.arrays)
            arrays.push_back (readArray (reader, a));
        if (spec.postHead)
        {
            const auto& head = *spec.postHead;
            for (std::size_t i = 0; i < head.kernels.size(); ++i)
            {
                PostConv conv;
                conv.inputs = head.inputsOf (i, spec.headOutputs());
                conv.kernel = head.kernels[i];
                conv.gemm = Gemm::conv (ConvWeights::read (reader, conv.inputs, head.outputsOf (i), conv.kernel, true), 0, 1);
                postConvs.push_back (std::move (conv));
            }
            postActivation = head.activation.params();
        }
        headScale = reader.next();
        // The condition model's cost is added because it runs on every chunk too.
        work = static_cast<double> (weights.size()) + (condition ? condition->workPerSample() : 0.0);
    }

    // Mirrors the sizes onPrepare will allocate at chunkFrames, so the state can be reserved
    // before the model is built.
    static std::int64_t stateFloatsFor (const WaveNetSpec& spec)
    {
        const std::int64_t cap = limits::chunkFrames;
        std::int64_t total = 0;
        int maxRows = 1, maxCondition = 1;
        for (const auto& a : spec.arrays)
        {
            for (const auto& layer : a.layers)
            {
                total += HistoryBuffer::floatsFor (a.channels, layer.dilation * (layer.kernel - 1), limits::chunkFrames);
                total += a.convPre.active ? a.channels * cap : 0;
                maxRows = std::max ({ maxRows, 2 * a.bottleneck, a.channels, a.head1x1Out, a.conditionSize });
            }
            total += HistoryBuffer::floatsFor (a.headIn(), static_cast<int> (a.headHistory()), limits::chunkFrames);
            total += a.channels * cap;
            maxCondition = std::max (maxCondition, a.conditionSize);
        }
        if (spec.postHead)
            for (std::size_t i = 0; i < spec.postHead->kernels.size(); ++i)
                total += HistoryBuffer::floatsFor (spec.postHead->inputsOf (i, spec.headOutputs()),
                                                   spec.postHead->kernels[i] - 1, limits::chunkFrames);
        // Scratch: z, mixin, copy, FiLM (two sets of rows), condition, outputs.
        total += (6 * maxRows + 2 * maxCondition + spec.headOutputs() + (spec.postHead ? spec.postHead->channels : 1)) * cap;
        return total;
    }

    long long GetPrewarmSamples() const override
    {
        // The condition model's output must settle first, then the network's own reach. Without a
        // condition the count starts at 1.
        return (condition ? condition->GetPrewarmSamples() : 1) + spec.prewarmWithoutCondition();
    }
    // Exact settling holds only when there is no condition model, or the condition model settles
    // exactly itself.
    bool settlesExactly() const override { return ! condition || condition->settlesExactly(); }
    double workPerSample() const override { return work; }
    std::int64_t stateFloats() const override { return stateFloatsFor (spec); }

    void processChunk (const float* in, float* out, std::ptrdiff_t outStride, int n) override;

protected:
    void onPrepare (int frames) override;

private:
    struct PostConv
    {
        int inputs = 0, kernel = 1;
        HistoryBuffer input;
        Gemm gemm;
    };

    Array readArray (WeightReader& reader, const ArraySpec& a);
    void runLayer (const Array& array, Layer& layer, const float* x, std::ptrdiff_t ldx, float* next,
                   std::ptrdiff_t ldNext, float* head, std::ptrdiff_t ldHead, const Source& cond, int n);
    void applyFilm (const Film& film, float* y, std::ptrdiff_t ldy, const float* x, std::ptrdiff_t ldx,
                    const Source& cond, int n);

    WaveNetSpec spec;
    ModelPtr condition;
    std::vector<Array> arrays;
    std::vector<PostConv> postConvs;
    kernels::ActParams postActivation {};
    float headScale = 0.0f;
    double work = 0.0;

    // Scratch, each rows x capacity.
    std::ptrdiff_t cap = 0;
    std::vector<float> zBuffer, mixinBuffer, copyBuffer, filmBuffer, conditionBuffer, filmCondition, headOutput,
        postBuffer;
};

// Reads each layer in a fixed order: conv, mixin, 1x1s, then the FiLMs in declaration order. The
// two 1x1s and their FiLMs are read only when active. The head convolution comes last.
Array WaveNet::readArray (WeightReader& reader, const ArraySpec& a)
{
    Array array;
    array.spec = &a;
    array.rechannel = Gemm::conv (ConvWeights::read (reader, a.inputSize, a.channels, 1, false), 0, 1);
    const int cs = a.conditionSize;
    for (const auto& layerSpec : a.layers)
    {
        Layer layer;
        layer.spec = &layerSpec;
        const int z = a.rowsOf (layerSpec);
        const ConvWeights conv = ConvWeights::read (reader, a.channels, z, layerSpec.kernel, true, a.groupsInput);
        const ConvWeights mixin = ConvWeights::read (reader, cs, z, 1, false, a.groupsMixin);
        // Fusing is possible only when no FiLM sits between the convolution and the mixin sum and
        // neither product is grouped.
        layer.fused = ! a.convPost.active && ! a.mixinPost.active && a.groupsInput == 1 && a.groupsMixin == 1;
        if (layer.fused)
            layer.conv = Gemm::fused (conv, 0, layerSpec.dilation, mixin, 1);
        else
        {
            layer.conv = Gemm::conv (conv, 0, layerSpec.dilation);
            layer.mixin = Gemm::conv (mixin, 0, 1);
        }
        if (a.layer1x1)
            layer.layer1x1 = Gemm::conv (ConvWeights::read (reader, a.bottleneck, a.channels, 1, true, a.layer1x1Groups), 0, 1);
        if (a.head1x1)
            layer.head1x1 = Gemm::conv (ConvWeights::read (reader, a.bottleneck, a.head1x1Out, 1, true, a.head1x1Groups), 0, 1);
        layer.convPre.read (reader, a.convPre, a.channels, cs);
        layer.convPost.read (reader, a.convPost, z, cs);
        layer.mixinPre.read (reader, a.mixinPre, cs, cs);
        layer.mixinPost.read (reader, a.mixinPost, z, cs);
        layer.activationPre.read (reader, a.activationPre, z, cs);
        layer.activationPost.read (reader, a.activationPost, a.bottleneck, cs);
        if (a.layer1x1)
            layer.layer1x1Post.read (reader, a.layer1x1Post, a.channels, cs);
        if (a.head1x1)
            layer.head1x1Post.read (reader, a.head1x1Post, a.head1x1Out, cs);
        layer.activation = layerSpec.activation.params();
        layer.secondary = layerSpec.secondary.params();
        array.layers.push_back (std::move (layer));
    }
    array.headConv = Gemm::conv (ConvWeights::read (reader, a.headIn(), a.headOut, a.headKernel, a.headBias), 0, a.headDilation);
    return array;
}

// The first call sets cap and allocates every history and scratch buffer at the largest row
// counts. Later calls only clear the histories, so past frames read as silence. The condition
// model is prepared on every call.
void WaveNet::onPrepare (int frames)
{
    if (cap == 0)
    {
        cap = frames;
        int maxRows = 1, maxCondition = 1;
        for (auto& array : arrays)
        {
            const ArraySpec& a = *array.spec;
            for (auto& layer : array.layers)
            {
                // The history keeps dilation*(kernel-1) past frames. For example, dilation 4 with
                // kernel 3 keeps 8.
                layer.input.configure (a.channels, layer.spec->dilation * (layer.spec->kernel - 1), frames);
                if (a.convPre.active)
                    layer.x.assign (static_cast<std::size_t> (a.channels * cap), 0.0f);
                maxRows = std::max ({ maxRows, 2 * a.bottleneck, a.channels, a.head1x1Out, a.conditionSize });
            }
            array.head.configure (a.headIn(), static_cast<int> (a.headHistory()), frames);
            array.output.assign (static_cast<std::size_t> (a.channels * cap), 0.0f);
            maxCondition = std::max (maxCondition, a.conditionSize);
        }
        for (auto& conv : postConvs)
            conv.input.configure (conv.inputs, conv.kernel - 1, frames);
        const auto rowsOfCap = [&] (int rows) { return static_cast<std::size_t> (rows * cap); };
        zBuffer.assign (rowsOfCap (maxRows), 0.0f);
        mixinBuffer.assign (rowsOfCap (maxRows), 0.0f);
        copyBuffer.assign (rowsOfCap (maxRows), 0.0f);
        filmBuffer.assign (rowsOfCap (2 * maxRows), 0.0f);
        conditionBuffer.assign (rowsOfCap (maxCondition), 0.0f);
        filmCondition.assign (rowsOfCap (maxCondition), 0.0f);
        headOutput.assign (rowsOfCap (spec.headOutputs()), 0.0f);
        postBuffer.assign (rowsOfCap (spec.postHead ? spec.postHead->channels : 1), 0.0f);
    }
    else
    {
        for (auto& array : arrays)
        {
            for (auto& layer : array.layers)
                layer.input.clear();
            array.head.clear();
        }
        for (auto& conv : postConvs)
            conv.input.clear();
    }
    if (condition)
        condition->prepare();
}

// First computes the scale rows (and the shift rows after them) from the condition into
// filmBuffer. Then writes the modulated x into y, which may alias x.
void WaveNet::applyFilm (const Film& film, float* y, std::ptrdiff_t ldy, const float* x, std::ptrdiff_t ldx,
                         const Source& cond, int n)
{
    film.gemm.run (table, &cond, filmBuffer.data(), cap, nullptr, 0, n);
    table.film (y, ldy, x, ldx, filmBuffer.data(), cap, film.dim, n, film.shift);
}

void WaveNet::runLayer (const Array& array, Layer& layer, const float* x, std::ptrdiff_t ldx, float* next,
                        std::ptrdiff_t ldNext, float* head, std::ptrdiff_t ldHead, const Source& cond, int n)
{
    const ArraySpec& a = *array.spec;
    const LayerSpec& spec = *layer.spec;
    const int b = a.bottleneck;
    const int z = a.rowsOf (spec);
    float* zb = zBuffer.data();

    // With conv_pre_film, the history holds FiLM(x) while x itself stays in layer.x for the
    // residual path.
    if (layer.convPre.active)
        applyFilm (layer.convPre, layer.input.current(), layer.input.stride(), x, ldx, cond, n);

    // The mixin normally reads the condition directly. With mixin_pre_film it reads the modulated
    // copy in filmCondition.
    Source mixinInput = cond;
    if (layer.mixinPre.active)
    {
        applyFilm (layer.mixinPre, filmCondition.data(), cap, cond.ptr, cond.ld, cond, n);
        mixinInput = { filmCondition.data(), cap };
    }

    const Source convInput { layer.input.current(), layer.input.stride() };
    if (layer.fused)
    {
        const Source sources[2] = { convInput, mixinInput };
        layer.conv.run (table, sources, zb, cap, nullptr, 0, n);
    }
    else
    {
        layer.conv.run (table, &convInput, zb, cap, nullptr, 0, n);
        if (layer.convPost.active)
            applyFilm (layer.convPost, zb, cap, zb, cap, cond, n);
        float* mb = mixinBuffer.data();
        layer.mixin.run (table, &mixinInput, mb, cap, nullptr, 0, n);
        if (layer.mixinPost.active)
            applyFilm (layer.mixinPost, mb, cap, mb, cap, cond, n);
        // Sums the convolution and the mixin the way the fused product would.
        table.add (zb, cap, zb, cap, mb, cap, z, n);
    }
    if (layer.activationPre.active)
        applyFilm (layer.activationPre, zb, cap, zb, cap, cond, n);

    // The bottom half, rows b..2b-1, exists only in gated and blended layers.
    float* bottom = zb + b * cap;
    switch (spec.gating)
    {
        case Gating::none:
            table.activate (layer.activation, zb, cap, b, n);
            break;
        case Gating::gated:
            table.activate (layer.activation, zb, cap, b, n);
            table.activate (layer.secondary, bottom, cap, b, n);
            table.multiply (zb, cap, zb, cap, bottom, cap, b, n);
            break;
        case Gating::blended:
            // Keeps the pre-activation rows, because the blend reads them after zb has been
            // activated in place.
            std::memcpy (copyBuffer.data(), zb, static_cast<std::size_t> (b * cap) * sizeof (float));
            table.activate (layer.activation, zb, cap, b, n);
            table.activate (layer.secondary, bottom, cap, b, n);
            table.blend (zb, cap, bottom, cap, zb, cap, copyBuffer.data(), cap, b, n);
            break;
    }
    if (layer.activationPost.active)
        applyFilm (layer.activationPost, zb, cap, zb, cap, cond, n);
    const Source activated { zb, cap };

    // Residual path (not needed after the network's very last layer).
    if (next != nullptr)
    {
        if (a.layer1x1)
        {
            // Observed behaviour of the reference: this FiLM is applied only in blended layers.
            if (layer.layer1x1Post.active && spec.gating == Gating::blended)
            {
                float* mb = mixinBuffer.data();
                layer.layer1x1.run (table, &activated, mb, cap, nullptr, 0, n);
                applyFilm (layer.layer1x1Post, mb, cap, mb, cap, cond, n);
                table.add (next, ldNext, x, ldx, mb, cap, a.channels, n);
            }
            else
                layer.layer1x1.run (table, &activated, next, ldNext, x, ldx, n);
        }
        else
            for (int r = 0; r < a.channels; ++r)
                std::memcpy (next + r * ldNext, x + r * ldx, static_cast<std::size_t> (n) * sizeof (float));
    }

    // Skip path into the head sum.
    if (a.head1x1)
    {
        if (layer.head1x1Post.active)
        {
            float* mb = mixinBuffer.data();
            layer.head1x1.run (table, &activated, mb, cap, nullptr, 0, n);
            applyFilm (layer.head1x1Post, mb, cap, mb, cap, cond, n);
            table.add (head, ldHead, head, ldHead, mb, cap, a.head1x1Out, n);
        }
        else
            layer.head1x1.run (table, &activated, head, ldHead, head, ldHead, n);
    }
    else
        table.add (head, ldHead, head, ldHead, zb, cap, b, n);
}

void WaveNet::processChunk (const float* in, float* out, std::ptrdiff_t outStride, int n)
{
    // Without a condition model the raw input is the condition, which is why conditionSize must
    // then be 1.
    Source cond { in, cap };
    if (condition)
    {
        condition->processChunk (in, conditionBuffer.data(), cap, n);
        cond = { conditionBuffer.data(), cap };
    }

    Source arrayInput { in, cap };
    for (std::size_t ai = 0; ai < arrays.size(); ++ai)
    {
        Array& array = arrays[ai];
        const ArraySpec& a = *array.spec;
        const bool lastArray = ai + 1 == arrays.size();

        // Reserves this chunk's frames in the array's head history. For later arrays, the previous
        // array's head convolution has already written these frames.
        float* head = array.head.block (n);
        const std::ptrdiff_t ldHead = array.head.stride();
        if (ai == 0)
            for (int r = 0; r < a.headIn(); ++r)
                std::fill (head + r * ldHead, head + r * ldHead + n, 0.0f);

        // Where layer i reads its input x.
        const auto inputOf = [&] (Layer& layer, std::ptrdiff_t& ld) -> float* {
            if (a.convPre.active)
            {
                ld = cap;
                return layer.x.data();
            }
            ld = layer.input.stride();
            return layer.input.block (n);
        };

        std::ptrdiff_t ldx = 0;
        float* x = inputOf (array.layers[0], ldx);
        // The history block still has to be reserved so that current() points where the pre-FiLM
        // will write.
        if (a.convPre.active)
            array.layers[0].input.block (n);
        array.rechannel.run (table, &arrayInput, x, ldx, nullptr, 0, n);

        for (std::size_t li = 0; li < array.layers.size(); ++li)
        {
            Layer& layer = array.layers[li];
            const bool lastLayer = li + 1 == array.layers.size();
            float* next = nullptr;
            std::ptrdiff_t ldNext = cap;
            if (! lastLayer)
            {
                // The next layer's x is the current layer's residual output.
                next = inputOf (array.layers[li + 1], ldNext);
                if (a.convPre.active)
                    array.layers[li + 1].input.block (n);
            }
            else if (! lastArray)
                next = array.output.data();
            runLayer (array, layer, x, ldx, next, ldNext, head, ldHead, cond, n);
            // Advances only after runLayer, because the convolution read the current block.
            layer.input.advance (n);
            x = next;
            ldx = ldNext;
        }

        // Each head seeds the next array's skip sum, and the last head feeds the scaling or
        // post-stack stage.
        float* headOut = lastArray ? headOutput.data() : arrays[ai + 1].head.block (n);
        const std::ptrdiff_t ldOut = lastArray ? cap : arrays[ai + 1].head.stride();
        const Source headSum { array.head.current(), ldHead };
        array.headConv.run (table, &headSum, headOut, ldOut, nullptr, 0, n);
        array.head.advance (n);
        arrayInput = { array.output.data(), cap };
    }

    const int headRows = spec.headOutputs();
    if (postConvs.empty())
    {
        // Without a post-stack head the output is just headScale times the last head's rows.
        table.scale (out, outStride, headOutput.data(), cap, headScale, headRows, n);
        return;
    }

    // Post-stack head: each convolution reads the activation of the previous result.
    const float* h = headOutput.data();
    std::ptrdiff_t ldh = cap;
    // The head scale applies once, before the first stage's activation. Later stages use a factor
    // of 1.
    float scaleFactor = headScale;
    for (std::size_t i = 0; i < postConvs.size(); ++i)
    {
        PostConv& conv = postConvs[i];
        // Staging into the history lets a kernel wider than 1 read past frames.
        float* staged = conv.input.block (n);
        table.scale (staged, conv.input.stride(), h, ldh, scaleFactor, conv.inputs, n);
        table.activate (postActivation, staged, conv.input.stride(), conv.inputs, n);
        const bool last = i + 1 == postConvs.size();
        float* y = last ? out : postBuffer.data();
        const std::ptrdiff_t ldy = last ? outStride : cap;
        const Source source { conv.input.current(), conv.input.stride() };
        conv.gemm.run (table, &source, y, ldy, nullptr, 0, n);
        conv.input.advance (n);
        h = y;
        ldh = ldy;
        scaleFactor = 1.0f;
    }
}
} // namespace

ModelPtr buildWaveNet (const json& config, const std::vector<float>& weights, double expectedRate, BuildContext& context)
{
    const ConfigReader reader (config, "Invalid WaveNet config");
    WaveNetSpec spec;
    const json& layers = reader.get ("layers");
    if (! layers.is_array() || layers.empty())
        fail (reader.describe ("layers") + " must be a non-empty array of layer arrays.");
    if (layers.size() > static_cast<std::size_t> (limits::maxLayers))
        fail (reader.describe ("layers") + " has too many layer arrays.");
    // The key must exist, but its value is never read; the scale used is the last weight.
    reader.get ("head_scale"); // required, but the value used is the last weight
    if (reader.integerOr ("in_channels", 1, 1, limits::maxChannels) != 1)
        fail ("Invalid WaveNet config: only one input channel is supported.");

    for (std::size_t i = 0; i < layers.size(); ++i)
        spec.arrays.push_back (parseArray (layers[i], static_cast<int> (i)));

    if (spec.arrays[0].inputSize != 1)
        fail ("Invalid WaveNet config: layer array 0 has input_size " + std::to_string (spec.arrays[0].inputSize)
              + " but the model has one input channel.");
    // Each array's channels, skip-sum width and input size must line up with the preceding array's
    // head and channels.
    for (std::size_t i = 1; i < spec.arrays.size(); ++i)
    {
        const ArraySpec& previous = spec.arrays[i - 1];
        const ArraySpec& a = spec.arrays[i];
        if (a.channels != previous.headOut)
            fail ("channels of layer " + std::to_string (i) + " (" + std::to_string (a.channels)
                  + ") doesn't match head_size of preceding layer (" + std::to_string (previous.headOut) + "!\n");
        if (a.headIn() != previous.headOut)
            fail ("Invalid WaveNet config: layer array " + std::to_string (i) + " sums its skip path into "
                  + std::to_string (a.headIn()) + " channels, but the preceding head gives "
                  + std::to_string (previous.headOut) + ".");
        if (a.inputSize != previous.channels)
            fail ("Invalid WaveNet config: layer array " + std::to_string (i) + " has input_size "
                  + std::to_string (a.inputSize) + ", but the preceding array has " + std::to_string (previous.channels)
                  + " channels.");
    }

    if (const json* head = reader.find ("head"))
        spec.postHead = parsePostHead (*head, spec.headOutputs());

    // The weight count must be exact: too few or too many both fail.
    if (static_cast<std::int64_t> (weights.size()) < spec.weightCount())
        fail ("Weight mismatch: provided " + std::to_string (weights.size()) + " weights, but the model expects more.");
    if (static_cast<std::int64_t> (weights.size()) > spec.weightCount())
    {
        // The reference reports the first position holding the first unused weight's value.
        const float firstUnused = weights[static_cast<std::size_t> (spec.weightCount())];
        const auto at = std::find (weights.begin(), weights.end(), firstUnused);
        fail ("Weight mismatch: assigned " + std::to_string ((at - weights.begin()) + 1) + " weights, but "
              + std::to_string (weights.size()) + " were provided.");
    }

    ModelPtr condition;
    int conditionSize = 1;
    if (const json* conditionDsp = reader.find ("condition_dsp"))
    {
        // The nested model must run at the same expected rate, and its output count becomes the
        // condition size every array must declare.
        condition = buildNested (*conditionDsp, context);
        const double rate = condition->GetExpectedSampleRate();
        if (rate != expectedRate)
            fail ("Condition DSP expected sample rate (" + text (rate) + ") doesn't match WaveNet expected sample rate ("
                  + text (expectedRate) + "!\n");
        conditionSize = condition->numOutputs();
    }
    for (std::size_t i = 0; i < spec.arrays.size(); ++i)
        if (spec.arrays[i].conditionSize != conditionSize)
            fail ("Invalid WaveNet config: layer array " + std::to_string (i) + " has condition_size "
                  + std::to_string (spec.arrays[i].conditionSize) + ", but the condition has "
                  + std::to_string (conditionSize) + " channels.");

    // Reserves the state before building, so a model that is too large is refused before any of
    // its buffers exist.
    reserveState (context, WaveNet::stateFloatsFor (spec));
    return std::make_unique<WaveNet> (std::move (spec), weights, std::move (condition));
}
} // namespace nam::detail
