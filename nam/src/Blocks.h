#pragma once

// Building blocks shared by the architectures: reading weights in file order, packed matrix
// products, and signal histories for dilated convolutions.

#include "kernels/Kernels.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace nam::detail
{
/** Hands out a model's weights in file order. The count is checked against the configuration
    before a model is built; this check only guards against a mistake in that arithmetic. */
class WeightReader
{
public:
    explicit WeightReader (const std::vector<float>& w) : weights (w) {}

    const float* take (std::size_t n);
    float next() { return *take (1); }
    std::size_t position() const { return pos; }

private:
    const std::vector<float>& weights;
    std::size_t pos = 0;
};

/** "in_channels (a) must be divisible by numGroups (g)" and the like. */
void checkGroups (int inChannels, int outChannels, int groups);

/** Weights of a grouped, dilated convolution as stored: for each group, output row, input column
    and tap (oldest first), then one bias per output row. A 1x1 convolution has one tap. */
struct ConvWeights
{
    int inChannels = 0, outChannels = 0, kernel = 1, groups = 1;
    std::vector<float> w;
    std::vector<float> bias;

    static std::int64_t count (int inChannels, int outChannels, int kernel, bool bias, int groups);
    static ConvWeights read (WeightReader& reader, int inChannels, int outChannels, int kernel, bool bias,
                             int groups = 1);

    /** Weight of tap k from input column j of the row's group to output row `row`. */
    float at (int tap, int row, int j) const;
};

/** y = sum of products + bias (+ init), computed by the selected kernels from packed weights. */
class Gemm
{
public:
    Gemm() = default;
    Gemm (Gemm&&) = default;
    Gemm& operator= (Gemm&&) = default;
    Gemm (const Gemm&) = delete;
    Gemm& operator= (const Gemm&) = delete;

    /** A convolution reading `source`; tap k looks dilation * (kernel - 1 - k) frames back. */
    static Gemm conv (const ConvWeights& c, int source, int dilation);

    /** A convolution and a 1x1 from a second source summed into the same rows (both ungrouped). */
    static Gemm fused (const ConvWeights& c, int source, int dilation, const ConvWeights& extra, int extraSource);

    /** Any product: `weight(term, row, j)` for the rows [0, rows). */
    static Gemm custom (int rows, std::vector<kernels::Term> terms, const std::function<float (int, int, int)>& weight,
                        const std::vector<float>& bias);

    int rows() const { return numRows; }

    void run (const kernels::Table& table, const kernels::Source* sources, float* y, std::ptrdiff_t ldy,
              const float* init, std::ptrdiff_t ldInit, int n) const
    {
        table.gemm (plan, sources, y, ldy, init, ldInit, n);
    }

private:
    struct BlockData
    {
        int row0 = 0, rows = 0, totalInner = 0;
        std::vector<kernels::Term> terms;
        std::vector<float> packed;
        std::vector<float> bias;
    };

    void addBlock (int row0, int rows, std::vector<kernels::Term> terms,
                   const std::function<float (int, int, int)>& weight, const float* bias);
    void finish();

    std::vector<BlockData> data;
    std::vector<kernels::GemmBlock> blocks;
    kernels::GemmPlan plan {};
    int numRows = 0;
};

/** A signal of `rows` channels that keeps `history` frames before the block being computed.
    Rows are contiguous in time; the block is written at the current position and the history is
    moved to the front when the room behind it runs out. */
class HistoryBuffer
{
public:
    static std::int64_t floatsFor (int rows, int history, int capacity);

    void configure (int rows, int history, int capacity);
    void clear();

    /** Makes room for n frames (n <= capacity) and returns row 0 at the block's first frame. */
    float* block (int n);
    float* current() { return data.data() + pos; }
    const float* current() const { return data.data() + pos; }
    std::ptrdiff_t stride() const { return length; }
    void advance (int n) { pos += n; }

    int rows() const { return numRows; }
    int history() const { return hist; }

private:
    std::vector<float> data;
    int numRows = 0, hist = 0, length = 0, pos = 0;
};
} // namespace nam::detail
