// The kernels against the formulas they implement, on every instruction set this processor
// offers: activations element by element, and the products against a plain loop.

#include "kernels/Kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace nam::test
{
namespace
{
using kernels::Act;

// Distance in representable floats between a and b; two NaNs count as equal, one NaN as infinitely
// far.
std::int64_t ulpDistance (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) ? 0 : std::numeric_limits<std::int64_t>::max();
    std::int32_t ia, ib;
    std::memcpy (&ia, &a, 4);
    std::memcpy (&ib, &b, 4);
    // Map to a monotonic integer line.
    const std::int64_t la = ia < 0 ? std::int64_t { INT32_MIN } - ia : ia;
    const std::int64_t lb = ib < 0 ? std::int64_t { INT32_MIN } - ib : ib;
    return la > lb ? la - lb : lb - la;
}

// Fixed edge values, a geometric sweep of both signs and seeded uniform values in [-12, 12].
std::vector<float> sweep()
{
    std::vector<float> values { 0.0f, -0.0f, 1e-38f, -1e-38f, 1e-45f, 3.0f, -3.0f, 9.0f, 9.02f, -9.02f, 88.0f, -88.0f,
                                88.8f, -88.8f, 104.0f, -104.0f, 1e30f, -1e30f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // Steps of 0.07% from 1e-30 to 200 give about 106,000 magnitudes, each with both signs, so
    // with the 300,000 uniform values the sweep holds about 512,600 inputs.
    for (double m = 1e-30; m < 200.0; m *= 1.0007)
    {
        values.push_back (static_cast<float> (m));
        values.push_back (static_cast<float> (-m));
    }
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-12.0f, 12.0f);
    for (int i = 0; i < 300000; ++i)
        values.push_back (uniform (random));
    return values;
}

float sigmoidReference (float x) { return 1.0f / (1.0f + std::exp (-x)); }

// An activation, its scalar reference, the largest distance allowed in ulps and the share of
// inputs allowed to differ at all.
struct ActCase
{
    Act kind;
    float (*reference) (float);
    std::int64_t maxUlps;
    double maxInexact; // fraction of the values that may differ from the C library's
};

// The shared parameters below hold the 0.01, -1 and 1 constants that these references hard-code.
const ActCase actCases[] = {
    // The exponentials are rounded correctly and the float steps around them follow the C
    // library's; its own expm1 and exp are not always correctly rounded, hence rare differences.
    { Act::tanh, [] (float x) { return std::tanh (x); }, 3, 0.01 },
    { Act::sigmoid, sigmoidReference, 2, 0.001 },
    { Act::silu, [] (float x) { return x * sigmoidReference (x); }, 3, 0.001 },
    // The rest are exact float formulas.
    { Act::hardtanh, [] (float x) { return x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x; }, 0, 0.0 },
    { Act::relu, [] (float x) { return x > 0.0f ? x : 0.0f; }, 0, 0.0 },
    { Act::leakyRelu, [] (float x) { return x > 0.0f ? x : 0.01f * x; }, 0, 0.0 },
    { Act::softsign, [] (float x) { return x / (1.0f + std::fabs (x)); }, 0, 0.0 },
    { Act::hardswish,
      [] (float x) {
          const float s = x + 3.0f;
          // Clamps x + 3 to [0, 6] before scaling, so below -3 the result is 0 and above 3 it is
          // x.
          return x * (s < 0.0f ? 0.0f : s > 6.0f ? 6.0f : s) * (1.0f / 6.0f);
      },
      0, 0.0 },
    { Act::leakyHardtanh,
      [] (float x) { return x < -1.0f ? (x + 1.0f) * 0.01f - 1.0f : x > 1.0f ? (x - 1.0f) * 0.01f + 1.0f : x; }, 0, 0.0 },
    { Act::fasttanh,
      [] (float x) {
          const float a = std::fabs (x), x2 = x * x;
          // With a budget of 0 ulps, the kernel must evaluate this same float expression in the
          // same order.
          return x * (2.45550750702956f + 2.45550750702956f * a + (0.893229853513558f + 0.821226666969744f * a) * x2)
                 / (2.44506634652299f + (2.44506634652299f + x2) * std::fabs (x + 0.814642734961073f * x * a));
      },
      0, 0.0 },
};

// The parameter is an index into the kernel tables this processor offers.
class KernelTables : public testing::TestWithParam<int>
{
protected:
    const kernels::Table& table() const { return kernels::tableAt (GetParam()); }
};

TEST_P (KernelTables, activationsMatchTheirFormulas)
{
    const auto input = sweep();
    for (const auto& c : actCases)
    {
        std::vector<float> values = input;
        const kernels::ActParams params { c.kind, 0.01f, nullptr, -1.0f, 1.0f, 0.01f, 0.01f };
        // Odd lengths and an offset start exercise the vector body and the one-lane tail.
        table().activate (params, values.data() + 1, 0, 1, static_cast<int> (values.size()) - 1);
        std::int64_t worst = 0;
        std::size_t worstAt = 1, inexact = 0;
        for (std::size_t i = 1; i < values.size(); ++i)
        {
            // input is the untouched copy, so each kernel result is compared with the reference at
            // the same x.
            const std::int64_t d = ulpDistance (values[i], c.reference (input[i]));
            inexact += d != 0 ? 1 : 0;
            if (d > worst)
            {
                worst = d;
                worstAt = i;
            }
        }
        // Reports the worst input with both results so a failure can be reproduced.
        EXPECT_LE (worst, c.maxUlps) << "activation " << static_cast<int> (c.kind) << " at x = " << input[worstAt]
                                     << ": " << values[worstAt] << " vs " << c.reference (input[worstAt]);
        // For tanh, 0.01 of about 512,600 inputs allows roughly 5,100 inexact values; the bound
        // counts the skipped element 0 too.
        EXPECT_LE (static_cast<double> (inexact), c.maxInexact * static_cast<double> (input.size()))
            << "activation " << static_cast<int> (c.kind);
    }
}

TEST_P (KernelTables, transcendentalsKeepNaNAndTheirLimits)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, both infinities, values deep in saturation, a tiny value and negative zero.
    std::vector<float> x { std::nanf (""), inf, -inf, 50.0f, -50.0f, 1e-20f, -0.0f };
    std::vector<float> t = x, s = x;
    table().activate ({ Act::tanh, 0, nullptr, 0, 0, 0, 0 }, t.data(), 0, 1, static_cast<int> (t.size()));
    table().activate ({ Act::sigmoid, 0, nullptr, 0, 0, 0, 0 }, s.data(), 0, 1, static_cast<int> (s.size()));
    EXPECT_TRUE (std::isnan (t[0]));
    EXPECT_TRUE (std::isnan (s[0]));
    EXPECT_EQ (t[1], 1.0f);
    EXPECT_EQ (t[2], -1.0f);
    EXPECT_EQ (t[3], 1.0f);
    EXPECT_EQ (t[4], -1.0f);
    // tanh of a tiny value returns it unchanged.
    EXPECT_EQ (t[5], 1e-20f);
    // The sign of -0.0 must survive.
    EXPECT_TRUE (t[6] == 0.0f && std::signbit (t[6]));
    EXPECT_EQ (s[1], 1.0f);
    EXPECT_EQ (s[2], 0.0f);
    EXPECT_EQ (s[3], 1.0f);
    // About 1.9e-22, a normal float, must come out as the reference computes it and not be flushed
    // to zero.
    EXPECT_EQ (s[4], sigmoidReference (-50.0f));
}

TEST_P (KernelTables, preluTakesOneSlopePerRow)
{
    std::vector<float> x { -1.0f, -2.0f, 3.0f, -1.0f, -2.0f, 3.0f };
    const float slopes[] = { 0.5f, 0.25f };
    // A row stride of 3, 2 rows and 3 columns: row 0 takes slope 0.5 (-1 becomes -0.5, -2 becomes
    // -1), row 1 takes 0.25 (-2 becomes -0.5), and positives pass unchanged.
    table().activate ({ Act::prelu, 0.01f, slopes, 0, 0, 0, 0 }, x.data(), 3, 2, 3);
    EXPECT_EQ (x, (std::vector<float> { -0.5f, -1.0f, 3.0f, -0.25f, -0.5f, 3.0f }));
}

TEST_P (KernelTables, productsMatchAPlainLoop)
{
    // Three terms with different sources, strides and delays (one stride negative, as the
    // impulse response uses), every row count from 1 to 9, lengths around the vector widths.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    // 40 rows of 400 frames each, enough for every offset and stride used below.
    std::vector<float> a (40 * 400), b (40 * 400);
    for (auto& v : a)
        v = uniform (random);
    for (auto& v : b)
        v = uniform (random);

    // Row counts 1 to 9 cover full and partial slices of 4 rows.
    for (int rows = 1; rows <= 9; ++rows)
        for (int n : { 1, 3, 8, 17, 67, 256 })
        {
            // The inner sizes of the terms, 5, 5 and 3, add up to inner = 13.
            const std::vector<kernels::Term> terms { { 0, 2, 5, -7 }, { 0, 0, 5, 0 }, { 1, 0, 3, 0 } };
            const int inner = 13;
            std::vector<float> w (static_cast<std::size_t> (rows * inner)), bias (static_cast<std::size_t> (rows));
            for (auto& v : w)
                v = uniform (random);
            for (auto& v : bias)
                v = uniform (random);
            // Pack as the kernels read: slices of 4 rows, then terms, inner rows, slice rows.
            std::vector<float> packed;
            // For 6 rows, slice 0 stores rows 0 to 3 for each of the 13 inner columns (52 values),
            // then slice 1 stores rows 4 and 5 (26 values), 78 in all.
            for (int s = 0; s * 4 < rows; ++s)
                for (int j = 0; j < inner; ++j)
                    for (int i = 0; i < std::min (4, rows - s * 4); ++i)
                        packed.push_back (w[static_cast<std::size_t> ((s * 4 + i) * inner + j)]);
            const kernels::GemmBlock block { 0, rows, terms.data(), 3, inner, packed.data(), bias.data() };
            const kernels::GemmPlan plan { &block, 1 };
            // ldb of -1 walks b backwards by one frame per row, starting 200 into b so those reads
            // stay in the buffer.
            const std::ptrdiff_t lda = 400, ldb = -1;
            const kernels::Source sources[2] = { { a.data() + 20, lda }, { b.data() + 200, ldb } };
            std::vector<float> init (static_cast<std::size_t> (rows * 300)), y (init.size());
            for (auto& v : init)
                v = uniform (random);
            // y and init both use a row stride of 300; each output is init plus bias plus the sum
            // of the terms.
            table().gemm (plan, sources, y.data(), 300, init.data(), 300, n);

            double worst = 0.0;
            for (int r = 0; r < rows; ++r)
                for (int t = 0; t < n; ++t)
                {
                    // The reference accumulates in double from the unpacked weights, consuming
                    // inner columns term after term in the same order as the packing.
                    double sum = 0.0;
                    int j = 0;
                    for (const auto& term : terms)
                        for (int k = 0; k < term.inner; ++k, ++j)
                            sum += static_cast<double> (w[static_cast<std::size_t> (r * inner + j)])
                                   * sources[term.source].ptr[(term.rowOffset + k) * sources[term.source].ld + term.timeOffset + t];
                    sum += bias[static_cast<std::size_t> (r)] + init[static_cast<std::size_t> (r * 300 + t)];
                    worst = std::max (worst, std::fabs (sum - y[static_cast<std::size_t> (r * 300 + t)]));
                }
            // The float kernel may differ from the double sum only by rounding.
            EXPECT_LT (worst, 5e-6) << rows << " rows, " << n << " frames";
        }
}

// One instantiation per table, each named by its table.
INSTANTIATE_TEST_SUITE_P (Available, KernelTables, testing::Range (0, kernels::numTables()),
                          [] (const testing::TestParamInfo<int>& info) { return std::string (kernels::tableAt (info.param).name); });
} // namespace
} // namespace nam::test
