/*
 * Building blocks shared by the model architectures. WeightReader hands out consecutive slices of
 * a weight vector, and ConvWeights::read copies one convolution's weights and biases from it in
 * file order. Gemm turns weights into blocks of packed weights described by terms; each term names
 * a source, a first column, an inner width and a frame offset. After every addBlock, finish builds
 * the plan of views into that storage, which run passes to the kernel table. HistoryBuffer keeps
 * each row's recent frames before the block being computed and moves them to the front when the
 * room behind them runs out.
 */
#include "Blocks.h"

#include "Config.h"

#include <algorithm>
#include <cstring>

namespace nam::detail
{
const float* WeightReader::take (std::size_t n)
{
    // Comparing against the remaining count avoids overflowing pos + n; pos never passes size, so
    // the subtraction cannot wrap. With 10 weights, pos 8 and n 3, this fails.
    if (n > weights.size() - pos)
        fail ("Internal error: the model read more weights than its file holds.");
    const float* p = weights.data() + pos;
    pos += n;
    return p;
}

void checkGroups (int inChannels, int outChannels, int groups)
{
    if (groups < 1)
        fail ("numGroups must be at least 1 (found " + std::to_string (groups) + ")");
    if (inChannels % groups != 0)
        fail ("in_channels (" + std::to_string (inChannels) + ") must be divisible by numGroups ("
              + std::to_string (groups) + ")");
    if (outChannels % groups != 0)
        fail ("out_channels (" + std::to_string (outChannels) + ") must be divisible by numGroups ("
              + std::to_string (groups) + ")");
}

// The count is computed in 64 bits so large channel counts cannot overflow. For in 16, out 8,
// kernel 3, 2 groups and a bias: 8 * 8 * 3 + 8 = 200.
std::int64_t ConvWeights::count (int inChannels, int outChannels, int kernel, bool bias, int groups)
{
    return std::int64_t { outChannels } * (inChannels / groups) * kernel + (bias ? outChannels : 0);
}

ConvWeights ConvWeights::read (WeightReader& reader, int inChannels, int outChannels, int kernel, bool bias, int groups)
{
    checkGroups (inChannels, outChannels, groups);
    ConvWeights c;
    c.inChannels = inChannels;
    c.outChannels = outChannels;
    c.kernel = kernel;
    c.groups = groups;
    // This is the same product as count without the bias term, so read consumes exactly what count
    // predicted.
    const std::size_t n = static_cast<std::size_t> (outChannels) * static_cast<std::size_t> (inChannels / groups)
                          * static_cast<std::size_t> (kernel);
    const float* w = reader.take (n);
    c.w.assign (w, w + n);
    if (bias)
    {
        const float* b = reader.take (static_cast<std::size_t> (outChannels));
        c.bias.assign (b, b + outChannels);
    }
    return c;
}

float ConvWeights::at (int tap, int row, int j) const
{
    // Rows of all groups follow each other, so the row index alone finds the stored row.
    const std::size_t columns = static_cast<std::size_t> (inChannels / groups);
    // The index is (row * columns + j) * kernel + tap. With 8 columns and kernel 3, row 2, column
    // 1 and tap 0 sit at (16 + 1) * 3 = 51.
    return w[(static_cast<std::size_t> (row) * columns + static_cast<std::size_t> (j)) * static_cast<std::size_t> (kernel)
             + static_cast<std::size_t> (tap)];
}

Gemm Gemm::conv (const ConvWeights& c, int source, int dilation)
{
    Gemm g;
    const int rowsPerGroup = c.outChannels / c.groups;
    const int columnsPerGroup = c.inChannels / c.groups;
    // Each group becomes its own block over its own slice of rows and input columns, so weights
    // across groups, which are zero by definition, are never packed.
    for (int group = 0; group < c.groups; ++group)
    {
        std::vector<kernels::Term> terms;
        for (int k = 0; k < c.kernel; ++k)
            terms.push_back ({ source, group * columnsPerGroup, columnsPerGroup, -dilation * (c.kernel - 1 - k) });
        const int row0 = group * rowsPerGroup;
        // The lambda receives block-local rows, so row0 is added to reach the stored row, and the
        // bias pointer is offset by the same amount.
        g.addBlock (row0, rowsPerGroup, std::move (terms),
                    [&] (int term, int row, int j) { return c.at (term, row0 + row, j); },
                    c.bias.empty() ? nullptr : c.bias.data() + row0);
    }
    g.numRows = c.outChannels;
    g.finish();
    return g;
}

Gemm Gemm::fused (const ConvWeights& c, int source, int dilation, const ConvWeights& extra, int extraSource)
{
    Gemm g;
    std::vector<kernels::Term> terms;
    for (int k = 0; k < c.kernel; ++k)
        terms.push_back ({ source, 0, c.inChannels, -dilation * (c.kernel - 1 - k) });
    // The extra 1x1 input becomes one more term at offset 0 in the same block. Term indices at or
    // past taps therefore read the extra weights at tap 0.
    terms.push_back ({ extraSource, 0, extra.inChannels, 0 });
    const int taps = c.kernel;
    g.addBlock (0, c.outChannels, std::move (terms),
                [&] (int term, int row, int j) { return term < taps ? c.at (term, row, j) : extra.at (0, row, j); },
                c.bias.empty() ? nullptr : c.bias.data());
    g.numRows = c.outChannels;
    g.finish();
    return g;
}

Gemm Gemm::custom (int rows, std::vector<kernels::Term> terms, const std::function<float (int, int, int)>& weight,
                   const std::vector<float>& bias)
{
    Gemm g;
    g.addBlock (0, rows, std::move (terms), weight, bias.empty() ? nullptr : bias.data());
    g.numRows = rows;
    g.finish();
    return g;
}

void Gemm::addBlock (int row0, int rows, std::vector<kernels::Term> terms,
                     const std::function<float (int, int, int)>& weight, const float* bias)
{
    BlockData b;
    b.row0 = row0;
    b.rows = rows;
    for (const auto& t : terms)
        b.totalInner += t.inner;
    b.terms = std::move (terms);
    b.packed.reserve (static_cast<std::size_t> (rows) * static_cast<std::size_t> (b.totalInner));
    // Rows are packed in slices of 4: within a slice, each term and then each inner column stores
    // the slice's rows next to each other. With 6 rows, slice 1 holds rows 4 and 5 in pairs, and
    // the total is exactly rows * totalInner floats.
    for (int slice = 0; slice * 4 < rows; ++slice)
    {
        const int sliceRows = std::min (4, rows - slice * 4);
        for (int t = 0; t < static_cast<int> (b.terms.size()); ++t)
            for (int j = 0; j < b.terms[static_cast<std::size_t> (t)].inner; ++j)
                for (int i = 0; i < sliceRows; ++i)
                    b.packed.push_back (weight (t, slice * 4 + i, j));
    }
    if (bias != nullptr)
        b.bias.assign (bias, bias + rows);
    data.push_back (std::move (b));
}

void Gemm::finish()
{
    blocks.clear();
    for (const auto& b : data)
        blocks.push_back ({ b.row0, b.rows, b.terms.data(), static_cast<int> (b.terms.size()), b.totalInner,
                            b.packed.data(), b.bias.empty() ? nullptr : b.bias.data() });
    // The plan covers only the blocks present when finish last ran, so it must be called after the
    // final addBlock.
    plan = { blocks.data(), static_cast<int> (blocks.size()) };
}

std::int64_t HistoryBuffer::floatsFor (int rows, int history, int capacity)
{
    // This is an upper bound on what configure allocates per row, since history + max(4 *
    // capacity, history) never exceeds 2 * history + 4 * capacity. With history 8 and capacity 64,
    // configure uses 264 floats and this counts 272.
    return std::int64_t { rows } * (2 * std::int64_t { history } + 4 * std::int64_t { capacity });
}

void HistoryBuffer::configure (int rows, int history, int capacity)
{
    numRows = rows;
    hist = history;
    // Room for several blocks behind the history, so that moving the history to the front costs
    // well under one copy of each frame.
    length = history + std::max (4 * capacity, history);
    data.assign (static_cast<std::size_t> (rows) * static_cast<std::size_t> (length), 0.0f);
    // The block position starts right after a zeroed history, so the first block's taps read
    // silence.
    pos = hist;
}

void HistoryBuffer::clear()
{
    std::fill (data.begin(), data.end(), 0.0f);
    pos = hist;
}

float* HistoryBuffer::block (int n)
{
    // Length is at least history + 4 * capacity, so after the move there is always room for n <=
    // capacity frames.
    if (pos + n > length)
    {
        for (int r = 0; r < numRows; ++r)
        {
            float* row = data.data() + static_cast<std::ptrdiff_t> (r) * length;
            // Only the hist frames just before pos are kept. memmove is needed because the source
            // and destination overlap when pos - hist < hist. With hist 8, pos 260 and n 64
            // against length 264, frames 252–259 move to 0–7 and pos becomes 8.
            std::memmove (row, row + pos - hist, static_cast<std::size_t> (hist) * sizeof (float));
        }
        pos = hist;
    }
    // Only row 0's pointer is returned; the other rows follow at stride length. pos is not
    // advanced here, so the caller advances after writing.
    return data.data() + pos;
}
} // namespace nam::detail
