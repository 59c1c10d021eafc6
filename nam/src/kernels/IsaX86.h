// Instruction-set policies for the kernels on x86-64. Included inside an unnamed namespace of a
// translation unit: everything here has internal linkage, so the SSE2 and AVX2 units never share
// a compiled function.
//
// Every policy offers the same operations on a float vector F (W lanes), a mask M and a double
// vector D. `fma` is a single rounding where the hardware has it and a product plus a sum where it
// has not; each policy's scalar twin rounds exactly like its vector lanes, so the tail of a block
// gives the same numbers as its body.

// The including unit includes <immintrin.h> first, outside any namespace.

#ifndef NAM_ISA_AVX2

struct IsaSse2Base
{
    using F = __m128;
    using M = __m128;
    using D = __m128d;

    static F set1 (float v) { return _mm_set1_ps (v); }
    static F bcast (const float* p) { return _mm_set1_ps (*p); }
    static F zero() { return _mm_setzero_ps(); }
    static F add (F a, F b) { return _mm_add_ps (a, b); }
    static F sub (F a, F b) { return _mm_sub_ps (a, b); }
    static F mul (F a, F b) { return _mm_mul_ps (a, b); }
    static F div (F a, F b) { return _mm_div_ps (a, b); }
    // SSE2 has no fused multiply-add, so the product and the sum are rounded separately; IsaOne
    // inherits this, so a block's tail rounds like its body.
    static F fma (F a, F b, F c) { return _mm_add_ps (_mm_mul_ps (a, b), c); }
    // The same NaN rule as dmin applies per lane: if either input is NaN, b is returned.
    static F min (F a, F b) { return _mm_min_ps (a, b); }
    // Each lane of the mask is all ones where the comparison holds and all zeros otherwise; a NaN
    // in either input gives zeros.
    static M lt (F a, F b) { return _mm_cmplt_ps (a, b); }
    static M gt (F a, F b) { return _mm_cmpgt_ps (a, b); }
    // This bitwise blend is only a clean pick when every mask lane is all ones or all zeros, as lt
    // and gt produce: a where set, b where clear.
    static F select (M m, F a, F b) { return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b)); }
    // -0.0f has only the sign bit set, so andnot clears the sign and keeps the rest, e.g. -2.5
    // becomes 2.5.
    static F abs (F x) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
    static F copySign (F magnitude, F signSource)
    {
        // The magnitude's bits without their sign are ORed with the sign bit of signSource, e.g.
        // copySign(3, -0.0) gives -3.
        const F signMask = _mm_set1_ps (-0.0f);
        return _mm_or_ps (_mm_andnot_ps (signMask, magnitude), _mm_and_ps (signMask, signSource));
    }

    static D dset1 (double v) { return _mm_set1_pd (v); }
    static D dadd (D a, D b) { return _mm_add_pd (a, b); }
    static D dsub (D a, D b) { return _mm_sub_pd (a, b); }
    static D dmul (D a, D b) { return _mm_mul_pd (a, b); }
    static D ddiv (D a, D b) { return _mm_div_pd (a, b); }
    static D dfma (D a, D b, D c) { return _mm_add_pd (_mm_mul_pd (a, b), c); }
    // x86 min/max return the second operand when either is NaN: callers put the value second.
    static D dmin (D a, D b) { return _mm_min_pd (a, b); }
    static D dmax (D a, D b) { return _mm_max_pd (a, b); }
    // This is the same sign-bit clearing as abs, on doubles.
    static D dabs (D x) { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }
    static D dselectLess (D a, D b, D ifLess, D otherwise)
    {
        // The comparison is false for NaN, so a NaN in a or b selects otherwise.
        const D m = _mm_cmplt_pd (a, b);
        return _mm_or_pd (_mm_and_pd (m, ifLess), _mm_andnot_pd (m, otherwise));
    }
    /** 2^k for s = k + 1.5 * 2^52 (k a small integer held in the low mantissa bits). */
    static D pow2FromShifted (D s, D shifter)
    {
        // Because s and shifter share one exponent, their bit patterns differ by k in the
        // mantissa. For k = 3, adding 1023 gives 1026, and shifting by 52 puts that in the
        // exponent field with a zero mantissa, giving 8.0. k must stay within -1022..1023 for a
        // normal result.
        const __m128i k = _mm_sub_epi64 (_mm_castpd_si128 (s), _mm_castpd_si128 (shifter));
        return _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (k, _mm_set1_epi64x (1023)), 52));
    }
};

// Four float lanes; loads and stores are unaligned, so pointers need no 16-byte alignment.
struct IsaVec : IsaSse2Base
{
    static constexpr int W = 4;
    static F load (const float* p) { return _mm_loadu_ps (p); }
    static void store (float* p, F v) { _mm_storeu_ps (p, v); }
    static void toDouble (F x, D& lo, D& hi)
    {
        // Lanes 0-1 widen into lo; movehl moves lanes 2-3 down so they widen into hi.
        lo = _mm_cvtps_pd (x);
        hi = _mm_cvtps_pd (_mm_movehl_ps (x, x));
    }
    static F fromDouble (D lo, D hi) { return _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi)); }
};

// This scalar twin keeps data only in lane 0. load_ss zeroes the upper lanes and store_ss writes
// one float, so the inherited full-register arithmetic never touches memory beyond p[0].
struct IsaOne : IsaSse2Base
{
    static constexpr int W = 1;
    static F load (const float* p) { return _mm_load_ss (p); }
    static void store (float* p, F v) { _mm_store_ss (p, v); }
    // With one live lane, lo and hi are the same widened value; fromDouble reads only lo.
    static void toDouble (F x, D& lo, D& hi) { lo = hi = _mm_cvtps_pd (x); }
    static F fromDouble (D lo, D) { return _mm_cvtpd_ps (lo); }
};

#else

// Shared by the 8-lane policy and its scalar twin: 128-bit forms with the same rounding.
struct IsaAvx2Narrow
{
    using F = __m128;
    using M = __m128;
    using D = __m128d;

    // One lane is live: load_ss and store_ss move lane 0 only, and the other lanes carry no data.
    static constexpr int W = 1;
    static F load (const float* p) { return _mm_load_ss (p); }
    static void store (float* p, F v) { _mm_store_ss (p, v); }
    static F set1 (float v) { return _mm_set1_ps (v); }
    // The single float at p is replicated into all four lanes.
    static F bcast (const float* p) { return _mm_broadcast_ss (p); }
    static F zero() { return _mm_setzero_ps(); }
    static F add (F a, F b) { return _mm_add_ps (a, b); }
    static F sub (F a, F b) { return _mm_sub_ps (a, b); }
    static F mul (F a, F b) { return _mm_mul_ps (a, b); }
    static F div (F a, F b) { return _mm_div_ps (a, b); }
    // This is a fused multiply-add with one rounding, the same operation the 8-lane fma performs
    // per lane.
    static F fma (F a, F b, F c) { return _mm_fmadd_ps (a, b, c); }
    static F min (F a, F b) { return _mm_min_ps (a, b); }
    // _CMP_LT_OQ is ordered and quiet: false when either input is NaN, without signalling on a
    // quiet NaN.
    static M lt (F a, F b) { return _mm_cmp_ps (a, b, _CMP_LT_OQ); }
    static M gt (F a, F b) { return _mm_cmp_ps (a, b, _CMP_GT_OQ); }
    // blendv takes its second operand where the mask lane's sign bit is set, hence the order (b,
    // a, m).
    static F select (M m, F a, F b) { return _mm_blendv_ps (b, a, m); }
    static F abs (F x) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
    static F copySign (F magnitude, F signSource)
    {
        const F signMask = _mm_set1_ps (-0.0f);
        return _mm_or_ps (_mm_andnot_ps (signMask, magnitude), _mm_and_ps (signMask, signSource));
    }
    static void toDouble (F x, D& lo, D& hi) { lo = hi = _mm_cvtps_pd (x); }
    static F fromDouble (D lo, D) { return _mm_cvtpd_ps (lo); }

    static D dset1 (double v) { return _mm_set1_pd (v); }
    static D dadd (D a, D b) { return _mm_add_pd (a, b); }
    static D dsub (D a, D b) { return _mm_sub_pd (a, b); }
    static D dmul (D a, D b) { return _mm_mul_pd (a, b); }
    static D ddiv (D a, D b) { return _mm_div_pd (a, b); }
    static D dfma (D a, D b, D c) { return _mm_fmadd_pd (a, b, c); }
    static D dmin (D a, D b) { return _mm_min_pd (a, b); }
    static D dmax (D a, D b) { return _mm_max_pd (a, b); }
    static D dabs (D x) { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }
    static D dselectLess (D a, D b, D ifLess, D otherwise)
    {
        // The mask comes from an ordered compare, so NaN inputs select otherwise.
        return _mm_blendv_pd (otherwise, ifLess, _mm_cmp_pd (a, b, _CMP_LT_OQ));
    }
    static D pow2FromShifted (D s, D shifter)
    {
        const __m128i k = _mm_sub_epi64 (_mm_castpd_si128 (s), _mm_castpd_si128 (shifter));
        return _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (k, _mm_set1_epi64x (1023)), 52));
    }
};

// The scalar twin adds nothing; it rounds like the 8-lane policy because both use fused FMA and
// the same compare predicates.
struct IsaOne : IsaAvx2Narrow
{
};

// Eight float lanes in a 256-bit register, and four double lanes per D.
struct IsaVec
{
    using F = __m256;
    using M = __m256;
    using D = __m256d;

    static constexpr int W = 8;
    static F load (const float* p) { return _mm256_loadu_ps (p); }
    static void store (float* p, F v) { _mm256_storeu_ps (p, v); }
    static F set1 (float v) { return _mm256_set1_ps (v); }
    // One float from p fills all eight lanes.
    static F bcast (const float* p) { return _mm256_broadcast_ss (p); }
    static F zero() { return _mm256_setzero_ps(); }
    static F add (F a, F b) { return _mm256_add_ps (a, b); }
    static F sub (F a, F b) { return _mm256_sub_ps (a, b); }
    static F mul (F a, F b) { return _mm256_mul_ps (a, b); }
    static F div (F a, F b) { return _mm256_div_ps (a, b); }
    static F fma (F a, F b, F c) { return _mm256_fmadd_ps (a, b, c); }
    static F min (F a, F b) { return _mm256_min_ps (a, b); }
    static M lt (F a, F b) { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static M gt (F a, F b) { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    static F select (M m, F a, F b) { return _mm256_blendv_ps (b, a, m); }
    static F abs (F x) { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
    static F copySign (F magnitude, F signSource)
    {
        const F signMask = _mm256_set1_ps (-0.0f);
        return _mm256_or_ps (_mm256_andnot_ps (signMask, magnitude), _mm256_and_ps (signMask, signSource));
    }
    static void toDouble (F x, D& lo, D& hi)
    {
        // Lanes 0-3 widen into lo and lanes 4-7 widen into hi.
        lo = _mm256_cvtps_pd (_mm256_castps256_ps128 (x));
        hi = _mm256_cvtps_pd (_mm256_extractf128_ps (x, 1));
    }
    // _mm256_set_m128 takes the high half first, so hi's floats land in lanes 4-7.
    static F fromDouble (D lo, D hi) { return _mm256_set_m128 (_mm256_cvtpd_ps (hi), _mm256_cvtpd_ps (lo)); }

    static D dset1 (double v) { return _mm256_set1_pd (v); }
    static D dadd (D a, D b) { return _mm256_add_pd (a, b); }
    static D dsub (D a, D b) { return _mm256_sub_pd (a, b); }
    static D dmul (D a, D b) { return _mm256_mul_pd (a, b); }
    static D ddiv (D a, D b) { return _mm256_div_pd (a, b); }
    static D dfma (D a, D b, D c) { return _mm256_fmadd_pd (a, b, c); }
    // As with the SSE2 form, a NaN in either input yields b.
    static D dmin (D a, D b) { return _mm256_min_pd (a, b); }
    static D dmax (D a, D b) { return _mm256_max_pd (a, b); }
    static D dabs (D x) { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), x); }
    static D dselectLess (D a, D b, D ifLess, D otherwise)
    {
        return _mm256_blendv_pd (otherwise, ifLess, _mm256_cmp_pd (a, b, _CMP_LT_OQ));
    }
    static D pow2FromShifted (D s, D shifter)
    {
        // The 64-bit integer subtract, add and shift across 256 bits need AVX2; per lane this is
        // the same exponent construction as the 128-bit form.
        const __m256i k = _mm256_sub_epi64 (_mm256_castpd_si256 (s), _mm256_castpd_si256 (shifter));
        return _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_add_epi64 (k, _mm256_set1_epi64x (1023)), 52));
    }
};

#endif
