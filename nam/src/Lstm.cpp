// LSTM: stacked cells run sample by sample, with a dense head on the last hidden state.

#include "Blocks.h"
#include "Build.h"
#include "Limits.h"

#include <cmath>

namespace nam::detail
{
namespace
{
// Holds each layer's weights re-laid for the kernel, plus its hidden state h, cell state c and
// gate scratch. One LstmNet points at all of them, and every chunk is handed whole to table.lstm.
// Because h and c persist between chunks, each sample continues from the state the previous one
// left.
class Lstm final : public Model
{
public:
    // Reads the weights strictly in file order, layer by layer: W, the bias, the initial h and the
    // initial c. After the layers come the head weights and one final value. buildLstm has already
    // checked that the vector is long enough for all of these.
    Lstm (int numLayers, int hidden, const std::vector<float>& weights, double expectedRate)
        : Model (1), prewarmLength (prewarmFor (expectedRate))
    {
        const int lanes = table.lanes;
        // Rounds hidden up to whole vectors. For example, hidden 20 with 8 lanes gives hp 24. Each
        // gate then starts on a vector boundary.
        const int hp = (hidden + lanes - 1) / lanes * lanes;
        // Both vectors are sized before the loop and never resized afterwards. This keeps the
        // pointers stored in views, and views.data() stored in net, valid.
        layers.resize (static_cast<std::size_t> (numLayers));
        views.resize (static_cast<std::size_t> (numLayers));
        WeightReader reader (weights);
        for (int l = 0; l < numLayers; ++l)
        {
            Layer& layer = layers[static_cast<std::size_t> (l)];
            // The first layer sees only the input sample; every later layer is fed the previous
            // layer's hidden state.
            const int inputs = l == 0 ? 1 : hidden;
            const int columns = inputs + hidden;
            const int rows = 4 * hp;
            // The file holds W row by row (rows in gate order i, f, g, o; columns input, then the
            // previous hidden state); the kernel wants columns, each gate padded to whole vectors.
            layer.weights.assign (static_cast<std::size_t> (rows) * static_cast<std::size_t> (columns), 0.0f);
            // The file row gate*hidden+h goes to row gate*hp+h, and file column j becomes kernel
            // column j. With hidden 3 and hp 8, gate 1 unit 2 lands in row 10. Rows 3..7 of each
            // gate stay zero, so the padding lanes contribute nothing.
            const float* w = reader.take (static_cast<std::size_t> (4 * hidden) * static_cast<std::size_t> (columns));
            for (int gate = 0; gate < 4; ++gate)
                for (int h = 0; h < hidden; ++h)
                    for (int j = 0; j < columns; ++j)
                        layer.weights[static_cast<std::size_t> (j) * static_cast<std::size_t> (rows)
                                      + static_cast<std::size_t> (gate * hp + h)]
                            = w[static_cast<std::size_t> (gate * hidden + h) * static_cast<std::size_t> (columns)
                                + static_cast<std::size_t> (j)];
            // The bias gets the same per-gate padding, with zeros in the padding rows.
            layer.bias.assign (static_cast<std::size_t> (rows), 0.0f);
            const float* b = reader.take (static_cast<std::size_t> (4 * hidden));
            for (int gate = 0; gate < 4; ++gate)
                for (int h = 0; h < hidden; ++h)
                    layer.bias[static_cast<std::size_t> (gate * hp + h)] = b[gate * hidden + h];
            // The states are padded to hp and start from the file's initial values; the padding
            // lanes stay zero.
            layer.h.assign (static_cast<std::size_t> (hp), 0.0f);
            layer.c.assign (static_cast<std::size_t> (hp), 0.0f);
            const float* h0 = reader.take (static_cast<std::size_t> (hidden));
            const float* c0 = reader.take (static_cast<std::size_t> (hidden));
            std::copy (h0, h0 + hidden, layer.h.begin());
            std::copy (c0, c0 + hidden, layer.c.begin());
            layer.gates.assign (static_cast<std::size_t> (rows), 0.0f);

            // Raw pointers into this layer's vectors; they stay valid because those vectors are
            // never reallocated after this point.
            views[static_cast<std::size_t> (l)] = { inputs,         hidden,         hp,
                                                    layer.weights.data(), layer.bias.data(), layer.h.data(),
                                                    layer.c.data(), layer.gates.data() };
        }
        const float* head = reader.take (static_cast<std::size_t> (hidden));
        headWeights.assign (head, head + hidden);
        // The value taken after the head weights is the last one read. Any surplus weights beyond
        // it are left unread.
        net = { numLayers, views.data(), headWeights.data(), reader.next() };
        // The cost estimate is one multiply-add per weight per sample.
        work = static_cast<double> (weights.size());
    }

    // For example, 48000 Hz gives 24000 samples. The negated comparison also sends NaN and rates
    // below 2 Hz to 1.
    static long long prewarmFor (double expectedRate)
    {
        // Half a second at the capture's rate; one block when the rate is unknown.
        const double half = 0.5 * expectedRate;
        if (! (half >= 1.0))
            return 1;
        if (half > static_cast<double> (limits::maxPrewarmSamples))
            return limits::maxPrewarmSamples + 1; // refused by the loader
        return static_cast<long long> (half);
    }

    long long GetPrewarmSamples() const override { return prewarmLength; }
    // The recurrent state keeps drifting under silence, so the prewarm runs its full rounded-up
    // length of blocks.
    bool settlesExactly() const override { return false; }
    double workPerSample() const override { return work; }
    std::int64_t stateFloats() const override { return 0; }

    // The stride is unused because the model has a single output row.
    void processChunk (const float* in, float* out, std::ptrdiff_t, int n) override { table.lstm (net, in, out, n); }

protected:
    // The state starts from the file's and is never reset: Reset only runs the prewarm from it.
    void onPrepare (int) override {}

private:
    struct Layer
    {
        std::vector<float> weights, bias, h, c, gates;
    };

    long long prewarmLength;
    double work = 0.0;
    std::vector<Layer> layers;
    std::vector<kernels::LstmLayer> views;
    std::vector<float> headWeights;
    kernels::LstmNet net {};
};
} // namespace

// Checks the config, then requires at least as many weights as the constructor will read.
ModelPtr buildLstm (const json& config, const std::vector<float>& weights, double expectedRate, BuildContext&)
{
    const ConfigReader reader (config, "Invalid LSTM config");
    const int numLayers = reader.integer ("num_layers", 1, limits::maxLayers);
    const int inputSize = reader.integer ("input_size", 1, limits::maxChannels);
    const int hidden = reader.integer ("hidden_size", 1, limits::maxChannels);
    if (inputSize != 1 || reader.integerOr ("in_channels", 1, 1, limits::maxChannels) != 1
        || reader.integerOr ("out_channels", 1, 1, limits::maxChannels) != 1)
        fail ("Invalid LSTM config: only one input and one output channel are supported.");

    // Counts in 64 bits so large sizes cannot overflow. The head needs hidden weights plus one
    // value. Each layer needs 4*hidden*(inputs+hidden) for W, and 6*hidden for the bias (four
    // gates), h0 and c0. For one layer with hidden 16: 1088 + 96 + 17 = 1201.
    std::int64_t expected = std::int64_t { hidden } + 1;
    for (int l = 0; l < numLayers; ++l)
    {
        const std::int64_t inputs = l == 0 ? inputSize : hidden;
        expected += 4 * std::int64_t { hidden } * (inputs + hidden) + 6 * std::int64_t { hidden };
    }
    // Surplus weights are ignored, as the reference runtime does; too few cannot make a model.
    if (static_cast<std::int64_t> (weights.size()) < expected)
        fail ("Weight mismatch: provided " + std::to_string (weights.size()) + " weights, but the model expects "
              + std::to_string (expected) + ".");

    return std::make_unique<Lstm> (numLayers, hidden, weights, expectedRate);
}
} // namespace nam::detail
