#pragma once

// The arithmetic that runs on the audio thread, compiled once per instruction set and picked at
// run time. This header is shared by translation units built with different code-generation
// flags, so it holds plain data only: an inline function or template defined here could be
// emitted by an AVX2 unit and then chosen by the linker for every caller.

#include <cstddef>

namespace nam::kernels
{
/** A matrix with rows at stride `ld` (which may be negative); `ptr` is row 0 at the first frame
    of the block being computed. Frames within a row are contiguous. */
struct Source
{
    const float* ptr;
    std::ptrdiff_t ld;
};

/** One product term: `inner` rows of a source, starting at `rowOffset`, read `timeOffset` frames
    away from the output frame (negative: the past). */
struct Term
{
    int source;
    int rowOffset;
    int inner;
    int timeOffset;
};

/** Output rows [row0, row0 + rows) computed from their own terms:
    y = (sum of the terms' products) + bias, then + init when the caller passes one.
    `packed` holds the weights slice by slice (4 rows; the last slice may be smaller): for each
    term, for each inner row j, the slice's weights for j, so that they are read in order. */
struct GemmBlock
{
    int row0;
    int rows;
    const Term* terms;
    int numTerms;
    int totalInner;
    const float* packed;
    const float* bias;
};

struct GemmPlan
{
    const GemmBlock* blocks;
    int numBlocks;
};

enum class Act : int
{
    identity,
    tanh,
    hardtanh,
    fasttanh,
    relu,
    leakyRelu,
    prelu,
    sigmoid,
    silu,
    hardswish,
    leakyHardtanh,
    softsign
};

struct ActParams
{
    Act kind;
    float slope;        // LeakyReLU, and PReLU with one slope
    const float* slopes; // PReLU with one slope per row, else null
    float lo, hi, loSlope, hiSlope; // LeakyHardtanh
};

/** One LSTM layer. Gate rows are stored in four blocks (i, f, g, o) of `paddedHidden` rows each,
    the padding rows having zero weights, so whole vectors can be computed. */
struct LstmLayer
{
    int inputs;
    int hidden;
    int paddedHidden;
    const float* weights; // (inputs + hidden) columns of 4 * paddedHidden rows
    const float* bias;    // 4 * paddedHidden
    float* h;             // paddedHidden
    float* c;             // paddedHidden
    float* gates;         // 4 * paddedHidden scratch
};

struct LstmNet
{
    int numLayers;
    LstmLayer* layers;
    const float* headWeights; // hidden of the last layer
    float headBias;
};

struct Table
{
    const char* name;
    int lanes; // floats per vector: LSTM weights are padded to it

    void (*gemm) (const GemmPlan& plan, const Source* sources, float* y, std::ptrdiff_t ldy,
                  const float* init, std::ptrdiff_t ldInit, int n);

    /** In place on rows x n. */
    void (*activate) (const ActParams& act, float* x, std::ptrdiff_t ld, int rows, int n);

    /** y = x * s[0..rows) (+ s[rows..2 rows) when shift). y may be x. */
    void (*film) (float* y, std::ptrdiff_t ldy, const float* x, std::ptrdiff_t ldx, const float* s,
                  std::ptrdiff_t lds, int rows, int n, bool shift);

    /** y = a * b. */
    void (*multiply) (float* y, std::ptrdiff_t ldy, const float* a, std::ptrdiff_t lda, const float* b,
                      std::ptrdiff_t ldb, int rows, int n);

    /** y = alpha * a + (1 - alpha) * b. */
    void (*blend) (float* y, std::ptrdiff_t ldy, const float* alpha, std::ptrdiff_t ldAlpha, const float* a,
                   std::ptrdiff_t lda, const float* b, std::ptrdiff_t ldb, int rows, int n);

    /** y = a + b. */
    void (*add) (float* y, std::ptrdiff_t ldy, const float* a, std::ptrdiff_t lda, const float* b,
                 std::ptrdiff_t ldb, int rows, int n);

    /** x = x * scale[row] + offset[row]. */
    void (*affine) (float* x, std::ptrdiff_t ld, const float* scale, const float* offset, int rows, int n);

    /** y = s * x. */
    void (*scale) (float* y, std::ptrdiff_t ldy, const float* x, std::ptrdiff_t ldx, float s, int rows, int n);

    /** Runs the network over n samples of one channel. */
    void (*lstm) (const LstmNet& net, const float* in, float* out, int n);
};

/** The best table this processor supports; chosen once. */
const Table& bestTable();

/** Every table that runs on this processor, the best first (for tests and benchmarks). */
int numTables();
const Table& tableAt (int index);

/** The table that models built from now on use (tests compare the instruction sets). */
const Table& currentTable();
void useTable (const Table* table); // null: back to the best
} // namespace nam::kernels
