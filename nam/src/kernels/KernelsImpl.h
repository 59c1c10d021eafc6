// The kernels, written once over an instruction-set policy (IsaVec for whole vectors, IsaOne for
// the frames left over). Included inside an unnamed namespace after the policies, once per
// instruction set. It must not use any template or inline function from a library: those could
// be compiled here with wider instructions and then shared with every other caller.

using std::ptrdiff_t;

// Unrolled early, the register tiles' arrays become plain registers (otherwise GCC keeps a copy
// in memory and stores every accumulator on every step).
#if defined(__GNUC__) && ! defined(__clang__)
#define NAM_UNROLL _Pragma ("GCC unroll 16")
#else
#define NAM_UNROLL
#endif

// ---------------------------------------------------------------------------------------------
// Transcendentals. tanh and exp are evaluated in double precision and rounded once to float, so
// they give the correctly rounded result (what a good libm gives) except in rare ties; the
// formulas around them (the sigmoid's 1 / (1 + e)) then run in float exactly as written.

/** expm1 and exp share one reduction: y = k ln2 + r with |r| <= ln2 / 2, e^r - 1 = q(r), and
    2^k from the exponent bits. A degree-10 series leaves a relative error near 2e-13, far below
    what rounding to float can see. */
template <class I>
struct ExpParts
{
    typename I::D q;     // e^r - 1
    typename I::D scale; // 2^k
};

template <class I>
inline ExpParts<I> expParts (typename I::D y)
{
    using D = typename I::D;
    const D shifter = I::dset1 (6755399441055744.0); // 1.5 * 2^52: adding it rounds to an integer
    const D s = I::dfma (y, I::dset1 (1.4426950408889634), shifter);
    const D k = I::dsub (s, shifter);
    // One step suffices: |k| stays below 160 (the callers clamp y), so k ln2 is off by less than
    // 1e-14, far below what float rounding can see.
    const D r = I::dfma (k, I::dset1 (-0.6931471805599453), y);
    // q = r + r^2 (1/2 + r/6 + ... + r^8/10!), in Estrin's form to keep the dependency chain short.
    const D r2 = I::dmul (r, r);
    const D r4 = I::dmul (r2, r2);
    const D p01 = I::dfma (r, I::dset1 (1.0 / 6.0), I::dset1 (0.5));
    const D p23 = I::dfma (r, I::dset1 (1.0 / 120.0), I::dset1 (1.0 / 24.0));
    const D p45 = I::dfma (r, I::dset1 (1.0 / 5040.0), I::dset1 (1.0 / 720.0));
    const D p67 = I::dfma (r, I::dset1 (1.0 / 362880.0), I::dset1 (1.0 / 40320.0));
    const D p8 = I::dset1 (1.0 / 3628800.0);
    const D p03 = I::dfma (r2, p23, p01);
    const D p47 = I::dfma (r2, p67, p45);
    const D p48 = I::dfma (r4, p8, p47);
    const D p = I::dfma (r4, p48, p03);
    return { I::dfma (r2, p, r), I::pow2FromShifted (s, shifter) };
}

template <class I>
inline typename I::D expDouble (typename I::D y)
{
    const ExpParts<I> e = expParts<I> (y);
    return I::dfma (e.scale, e.q, e.scale);
}

template <class I>
inline typename I::D expm1Double (typename I::D y)
{
    // 2^k (e^r - 1) + (2^k - 1): exact near zero (k = 0), and without cancellation elsewhere.
    const ExpParts<I> e = expParts<I> (y);
    return I::dfma (e.scale, e.q, I::dsub (e.scale, I::dset1 (1.0)));
}

// Widens the lanes to double, applies fn to each half, and rounds once back to float.
template <class I, class Fn>
inline typename I::F throughDouble (typename I::F x, Fn fn)
{
    typename I::D lo, hi;
    I::toDouble (x, lo, hi);
    return I::fromDouble (fn (lo), fn (hi));
}

template <class I>
inline typename I::F expm1F (typename I::F x)
{
    return throughDouble<I> (x, [] (typename I::D d) { return expm1Double<I> (d); });
}

// tanh as the C library computes it in single precision, from expm1 of twice the magnitude:
// with the exponential rounded correctly, the float steps after it give the library's own
// results (which are up to two units in the last place from the true value).
template <class I>
inline typename I::F tanhF (typename I::F x)
{
    using F = typename I::F;
    const F one = I::set1 (1.0f), two = I::set1 (2.0f);
    const F a = I::abs (x);
    const auto large = I::lt (I::set1 (0.99999994f), a); // |x| >= 1
    const F twice = I::add (a, a);
    // Beyond 22 the result is 1; clamping keeps the exponential finite (NaN passes).
    const F argument = I::select (large, I::min (I::set1 (50.0f), twice), I::sub (I::zero(), twice));
    const F t = expm1F<I> (argument);
    const F q = I::div (I::select (large, two, I::sub (I::zero(), t)), I::add (t, two));
    F z = I::select (large, I::sub (one, q), q);
    z = I::select (I::lt (I::set1 (21.999998f), a), one, z);
    return I::copySign (z, x);
}

template <class I>
inline typename I::D clampedExp (typename I::D y)
{
    // Below -110 the float result is 0 and above 100 it is infinite; clamping keeps the scaling
    // exponent in range (NaN passes: min/max return their second operand).
    return expDouble<I> (I::dmin (I::dset1 (100.0), I::dmax (I::dset1 (-110.0), y)));
}

template <class I>
inline typename I::F expF (typename I::F x)
{
    return throughDouble<I> (x, [] (typename I::D d) { return clampedExp<I> (d); });
}

template <class I>
inline typename I::F sigmoidF (typename I::F x)
{
    const typename I::F one = I::set1 (1.0f);
    return I::div (one, I::add (one, expF<I> (I::sub (I::zero(), x))));
}

template <class I>
inline typename I::F fastTanhF (typename I::F x)
{
    using F = typename I::F;
    const F a = I::abs (x);
    const F x2 = I::mul (x, x);
    const F c0 = I::set1 (2.45550750702956f);
    const F numerator = I::add (I::add (c0, I::mul (c0, a)),
                                I::mul (I::add (I::set1 (0.893229853513558f), I::mul (I::set1 (0.821226666969744f), a)), x2));
    const F c1 = I::set1 (2.44506634652299f);
    const F inner = I::add (x, I::mul (I::mul (I::set1 (0.814642734961073f), x), a));
    const F denominator = I::add (c1, I::mul (I::add (c1, x2), I::abs (inner)));
    return I::div (I::mul (x, numerator), denominator);
}

// ---------------------------------------------------------------------------------------------
// Activations

template <class I>
inline typename I::F activateOne (const ActParams& p, float rowSlope, typename I::F x)
{
    using F = typename I::F;
    switch (p.kind)
    {
        case Act::identity:
            return x;
        case Act::tanh:
            return tanhF<I> (x);
        case Act::hardtanh:
        {
            const F lo = I::set1 (-1.0f), hi = I::set1 (1.0f);
            return I::select (I::lt (x, lo), lo, I::select (I::gt (x, hi), hi, x));
        }
        case Act::fasttanh:
            return fastTanhF<I> (x);
        case Act::relu:
            return I::select (I::gt (x, I::zero()), x, I::zero());
        case Act::leakyRelu:
        case Act::prelu:
            return I::select (I::gt (x, I::zero()), x, I::mul (I::set1 (rowSlope), x));
        case Act::sigmoid:
            return sigmoidF<I> (x);
        case Act::silu:
            return I::mul (x, sigmoidF<I> (x));
        case Act::hardswish:
        {
            const F shifted = I::add (x, I::set1 (3.0f));
            const F clamped = I::select (I::lt (shifted, I::zero()), I::zero(),
                                         I::select (I::gt (shifted, I::set1 (6.0f)), I::set1 (6.0f), shifted));
            return I::mul (I::mul (x, clamped), I::set1 (1.0f / 6.0f));
        }
        case Act::leakyHardtanh:
        {
            const F lo = I::set1 (p.lo), hi = I::set1 (p.hi);
            const F below = I::add (I::mul (I::sub (x, lo), I::set1 (p.loSlope)), lo);
            const F above = I::add (I::mul (I::sub (x, hi), I::set1 (p.hiSlope)), hi);
            return I::select (I::lt (x, lo), below, I::select (I::gt (x, hi), above, x));
        }
        case Act::softsign:
            return I::div (x, I::add (I::set1 (1.0f), I::abs (x)));
    }
    return x;
}

// The switch above is resolved once per row: the loop below is instantiated per kind.
template <class V, class S, Act kind>
void activateRows (const ActParams& p, float* x, ptrdiff_t ld, int rows, int n)
{
    ActParams local = p;
    local.kind = kind;
    for (int r = 0; r < rows; ++r)
    {
        float* row = x + r * ld;
        const float slope = p.slopes != nullptr ? p.slopes[r] : p.slope;
        int t = 0;
        for (; t + V::W <= n; t += V::W)
            V::store (row + t, activateOne<V> (local, slope, V::load (row + t)));
        for (; t < n; ++t)
            S::store (row + t, activateOne<S> (local, slope, S::load (row + t)));
    }
}

template <class V, class S>
void activate (const ActParams& p, float* x, ptrdiff_t ld, int rows, int n)
{
    switch (p.kind)
    {
        case Act::identity: return;
        case Act::tanh: activateRows<V, S, Act::tanh> (p, x, ld, rows, n); return;
        case Act::hardtanh: activateRows<V, S, Act::hardtanh> (p, x, ld, rows, n); return;
        case Act::fasttanh: activateRows<V, S, Act::fasttanh> (p, x, ld, rows, n); return;
        case Act::relu: activateRows<V, S, Act::relu> (p, x, ld, rows, n); return;
        case Act::leakyRelu: activateRows<V, S, Act::leakyRelu> (p, x, ld, rows, n); return;
        case Act::prelu: activateRows<V, S, Act::prelu> (p, x, ld, rows, n); return;
        case Act::sigmoid: activateRows<V, S, Act::sigmoid> (p, x, ld, rows, n); return;
        case Act::silu: activateRows<V, S, Act::silu> (p, x, ld, rows, n); return;
        case Act::hardswish: activateRows<V, S, Act::hardswish> (p, x, ld, rows, n); return;
        case Act::leakyHardtanh: activateRows<V, S, Act::leakyHardtanh> (p, x, ld, rows, n); return;
        case Act::softsign: activateRows<V, S, Act::softsign> (p, x, ld, rows, n); return;
    }
}

// ---------------------------------------------------------------------------------------------
// Matrix products. A tile is RB output rows by TV vectors of frames, held in registers while every
// term's weights stream past; the weights of a slice are packed in exactly the order read here.

template <class I, int RB, int TV>
inline void gemmTile (const GemmBlock& block, const float* packed, const float* bias, int row0,
                      const Source* sources, float* y, ptrdiff_t ldy, const float* init, ptrdiff_t ldInit, int t0)
{
    using F = typename I::F;
    F acc[RB][TV];
NAM_UNROLL
    for (int i = 0; i < RB; ++i)
        NAM_UNROLL
        for (int v = 0; v < TV; ++v)
            acc[i][v] = I::zero();

    const float* w = packed;
    const int numTerms = block.numTerms;
    for (int termIndex = 0; termIndex < numTerms; ++termIndex)
    {
        // Locals, so that the compiler keeps the accumulators in registers across the loop.
        const Term term = block.terms[termIndex];
        const Source source = sources[term.source];
        const ptrdiff_t ld = source.ld;
        const int inner = term.inner;
        const float* x = source.ptr + term.rowOffset * ld + term.timeOffset + t0;
        for (int j = 0; j < inner; ++j, x += ld, w += RB)
        {
            F xs[TV];
            NAM_UNROLL
            for (int v = 0; v < TV; ++v)
                xs[v] = I::load (x + v * I::W);
            NAM_UNROLL
            for (int i = 0; i < RB; ++i)
            {
                const F wi = I::bcast (w + i);
                NAM_UNROLL
                for (int v = 0; v < TV; ++v)
                    acc[i][v] = I::fma (wi, xs[v], acc[i][v]);
            }
        }
    }

    NAM_UNROLL
    for (int i = 0; i < RB; ++i)
    {
        const int row = row0 + i;
        float* out = y + row * ldy + t0;
        if (bias != nullptr)
        {
            const F b = I::bcast (bias + i);
            for (int v = 0; v < TV; ++v)
                acc[i][v] = I::add (acc[i][v], b);
        }
        if (init != nullptr)
        {
            const float* in = init + row * ldInit + t0;
            for (int v = 0; v < TV; ++v)
                acc[i][v] = I::add (acc[i][v], I::load (in + v * I::W));
        }
        for (int v = 0; v < TV; ++v)
            I::store (out + v * I::W, acc[i][v]);
    }
}

template <class V, class S, int RB>
void gemmSlice (const GemmBlock& block, int slice, const Source* sources, float* y, ptrdiff_t ldy,
                const float* init, ptrdiff_t ldInit, int n)
{
    // Enough accumulators to hide the latency of the multiply-adds without spilling registers.
    constexpr int TV = RB == 1 ? 6 : RB == 2 ? 4 : RB == 3 ? 3 : 3;
    const float* packed = block.packed + static_cast<ptrdiff_t> (slice) * 4 * block.totalInner;
    const float* bias = block.bias != nullptr ? block.bias + slice * 4 : nullptr;
    const int row0 = block.row0 + slice * 4;
    int t = 0;
    for (; t + TV * V::W <= n; t += TV * V::W)
        gemmTile<V, RB, TV> (block, packed, bias, row0, sources, y, ldy, init, ldInit, t);
    if constexpr (TV > 2)
        for (; t + 2 * V::W <= n; t += 2 * V::W)
            gemmTile<V, RB, 2> (block, packed, bias, row0, sources, y, ldy, init, ldInit, t);
    for (; t + V::W <= n; t += V::W)
        gemmTile<V, RB, 1> (block, packed, bias, row0, sources, y, ldy, init, ldInit, t);
    for (; t < n; ++t)
        gemmTile<S, RB, 1> (block, packed, bias, row0, sources, y, ldy, init, ldInit, t);
}

template <class V, class S>
void gemm (const GemmPlan& plan, const Source* sources, float* y, ptrdiff_t ldy, const float* init,
           ptrdiff_t ldInit, int n)
{
    for (int b = 0; b < plan.numBlocks; ++b)
    {
        const GemmBlock& block = plan.blocks[b];
        const int fullSlices = block.rows / 4;
        for (int s = 0; s < fullSlices; ++s)
            gemmSlice<V, S, 4> (block, s, sources, y, ldy, init, ldInit, n);
        switch (block.rows - fullSlices * 4)
        {
            case 1: gemmSlice<V, S, 1> (block, fullSlices, sources, y, ldy, init, ldInit, n); break;
            case 2: gemmSlice<V, S, 2> (block, fullSlices, sources, y, ldy, init, ldInit, n); break;
            case 3: gemmSlice<V, S, 3> (block, fullSlices, sources, y, ldy, init, ldInit, n); break;
            default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Element-wise operations

template <class V, class S>
void film (float* y, ptrdiff_t ldy, const float* x, ptrdiff_t ldx, const float* s, ptrdiff_t lds, int rows, int n,
           bool shift)
{
    for (int r = 0; r < rows; ++r)
    {
        float* out = y + r * ldy;
        const float* in = x + r * ldx;
        const float* scale = s + r * lds;
        const float* offset = s + (r + rows) * lds;
        int t = 0;
        if (shift)
        {
            for (; t + V::W <= n; t += V::W)
                V::store (out + t, V::add (V::mul (V::load (in + t), V::load (scale + t)), V::load (offset + t)));
            for (; t < n; ++t)
                S::store (out + t, S::add (S::mul (S::load (in + t), S::load (scale + t)), S::load (offset + t)));
        }
        else
        {
            for (; t + V::W <= n; t += V::W)
                V::store (out + t, V::mul (V::load (in + t), V::load (scale + t)));
            for (; t < n; ++t)
                S::store (out + t, S::mul (S::load (in + t), S::load (scale + t)));
        }
    }
}

template <class V, class S>
void multiply (float* y, ptrdiff_t ldy, const float* a, ptrdiff_t lda, const float* b, ptrdiff_t ldb, int rows, int n)
{
    for (int r = 0; r < rows; ++r)
    {
        float* out = y + r * ldy;
        const float* pa = a + r * lda;
        const float* pb = b + r * ldb;
        int t = 0;
        for (; t + V::W <= n; t += V::W)
            V::store (out + t, V::mul (V::load (pa + t), V::load (pb + t)));
        for (; t < n; ++t)
            S::store (out + t, S::mul (S::load (pa + t), S::load (pb + t)));
    }
}

template <class I>
inline typename I::F blendOne (typename I::F alpha, typename I::F a, typename I::F b)
{
    return I::add (I::mul (alpha, a), I::mul (I::sub (I::set1 (1.0f), alpha), b));
}

template <class V, class S>
void blend (float* y, ptrdiff_t ldy, const float* alpha, ptrdiff_t ldAlpha, const float* a, ptrdiff_t lda,
            const float* b, ptrdiff_t ldb, int rows, int n)
{
    for (int r = 0; r < rows; ++r)
    {
        float* out = y + r * ldy;
        const float* pw = alpha + r * ldAlpha;
        const float* pa = a + r * lda;
        const float* pb = b + r * ldb;
        int t = 0;
        for (; t + V::W <= n; t += V::W)
            V::store (out + t, blendOne<V> (V::load (pw + t), V::load (pa + t), V::load (pb + t)));
        for (; t < n; ++t)
            S::store (out + t, blendOne<S> (S::load (pw + t), S::load (pa + t), S::load (pb + t)));
    }
}

template <class V, class S>
void add (float* y, ptrdiff_t ldy, const float* a, ptrdiff_t lda, const float* b, ptrdiff_t ldb, int rows, int n)
{
    for (int r = 0; r < rows; ++r)
    {
        float* out = y + r * ldy;
        const float* pa = a + r * lda;
        const float* pb = b + r * ldb;
        int t = 0;
        for (; t + V::W <= n; t += V::W)
            V::store (out + t, V::add (V::load (pa + t), V::load (pb + t)));
        for (; t < n; ++t)
            S::store (out + t, S::add (S::load (pa + t), S::load (pb + t)));
    }
}

template <class V, class S>
void affine (float* x, ptrdiff_t ld, const float* scale, const float* offset, int rows, int n)
{
    for (int r = 0; r < rows; ++r)
    {
        float* row = x + r * ld;
        const typename V::F sv = V::bcast (scale + r), ov = V::bcast (offset + r);
        const typename S::F ss = S::bcast (scale + r), os = S::bcast (offset + r);
        int t = 0;
        for (; t + V::W <= n; t += V::W)
            V::store (row + t, V::add (V::mul (V::load (row + t), sv), ov));
        for (; t < n; ++t)
            S::store (row + t, S::add (S::mul (S::load (row + t), ss), os));
    }
}

template <class V, class S>
void scale (float* y, ptrdiff_t ldy, const float* x, ptrdiff_t ldx, float s, int rows, int n)
{
    const typename V::F sv = V::set1 (s);
    const typename S::F ss = S::set1 (s);
    for (int r = 0; r < rows; ++r)
    {
        float* out = y + r * ldy;
        const float* in = x + r * ldx;
        int t = 0;
        for (; t + V::W <= n; t += V::W)
            V::store (out + t, V::mul (sv, V::load (in + t)));
        for (; t < n; ++t)
            S::store (out + t, S::mul (ss, S::load (in + t)));
    }
}

// ---------------------------------------------------------------------------------------------
// LSTM: one sample at a time (the recurrence allows nothing else), each step vectorised over the
// gate rows. Gate arithmetic follows the usual cell: c = f c + i g, h = o tanh(c).

template <class V>
void lstm (const LstmNet& net, const float* in, float* out, int n)
{
    using F = typename V::F;
    constexpr int W = V::W;
    for (int t = 0; t < n; ++t)
    {
        const float* input = in + t;
        for (int l = 0; l < net.numLayers; ++l)
        {
            const LstmLayer& layer = net.layers[l];
            const int hp = layer.paddedHidden;
            const int rows = 4 * hp;

            // Columns: the layer's inputs, then its own previous hidden state.
            const float* values[2] = { input, layer.h };
            const int counts[2] = { layer.inputs, layer.hidden };
            int r = 0;
            for (; r + 4 * W <= rows; r += 4 * W)
            {
                F a0 = V::zero(), a1 = V::zero(), a2 = V::zero(), a3 = V::zero();
                const float* w = layer.weights + r;
                for (int part = 0; part < 2; ++part)
                    for (int j = 0; j < counts[part]; ++j, w += rows)
                    {
                        const F v = V::bcast (values[part] + j);
                        a0 = V::fma (V::load (w), v, a0);
                        a1 = V::fma (V::load (w + W), v, a1);
                        a2 = V::fma (V::load (w + 2 * W), v, a2);
                        a3 = V::fma (V::load (w + 3 * W), v, a3);
                    }
                V::store (layer.gates + r, V::add (a0, V::load (layer.bias + r)));
                V::store (layer.gates + r + W, V::add (a1, V::load (layer.bias + r + W)));
                V::store (layer.gates + r + 2 * W, V::add (a2, V::load (layer.bias + r + 2 * W)));
                V::store (layer.gates + r + 3 * W, V::add (a3, V::load (layer.bias + r + 3 * W)));
            }
            for (; r < rows; r += W)
            {
                F a0 = V::zero();
                const float* w = layer.weights + r;
                for (int part = 0; part < 2; ++part)
                    for (int j = 0; j < counts[part]; ++j, w += rows)
                        a0 = V::fma (V::load (w), V::bcast (values[part] + j), a0);
                V::store (layer.gates + r, V::add (a0, V::load (layer.bias + r)));
            }

            for (int k = 0; k < hp; k += W)
            {
                const F i = sigmoidF<V> (V::load (layer.gates + k));
                const F f = sigmoidF<V> (V::load (layer.gates + hp + k));
                const F g = tanhF<V> (V::load (layer.gates + 2 * hp + k));
                const F o = sigmoidF<V> (V::load (layer.gates + 3 * hp + k));
                const F c = V::add (V::mul (f, V::load (layer.c + k)), V::mul (i, g));
                V::store (layer.c + k, c);
                V::store (layer.h + k, V::mul (o, tanhF<V> (c)));
            }
            input = layer.h;
        }

        const LstmLayer& last = net.layers[net.numLayers - 1];
        float sum = 0.0f;
        for (int j = 0; j < last.hidden; ++j)
            sum += net.headWeights[j] * last.h[j];
        out[t] = sum + net.headBias;
    }
}

template <class V, class S>
constexpr Table makeTable (const char* name)
{
    return Table { name,
                   V::W,
                   &gemm<V, S>,
                   &activate<V, S>,
                   &film<V, S>,
                   &multiply<V, S>,
                   &blend<V, S>,
                   &add<V, S>,
                   &affine<V, S>,
                   &scale<V, S>,
                   &lstm<V> };
}
