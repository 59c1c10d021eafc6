// Instruction-set policies for the lane kernels. Included inside an unnamed namespace of a
// translation unit, after its intrinsics header: everything here has internal linkage, so units
// built for different instruction sets never share a compiled function.
//
// The including unit brings <cstring> beside its intrinsics header.
//
// Every policy offers the same operations on a float vector F of W lanes and a mask M. There is
// no fused multiply-add anywhere: each lane rounds exactly as the portable policy's float does,
// so every policy gives the same numbers.
//
// min (a, b) is a < b ? a : b and max (a, b) is a > b ? a : b, as the x86 instructions are: with
// a NaN the second operand comes out, which the kernels rely on to keep NaN out of the tables.

// The kernels' helpers must melt into their loops: a call in the middle of a stage's step hands
// its vectors over through memory, on the stage's per-sample chain, and the compiler's own
// weighing keeps the larger helpers out of line.
#if defined(__GNUC__)
#define ZEQGRIT_LANES_INLINE inline __attribute__ ((always_inline))
#else
#define ZEQGRIT_LANES_INLINE inline
#endif

constexpr int cellRowStride = 768;   // floats per table row

// Cell indices are never negative; read as unsigned they form an address without a sign extension.

struct IsaPortable
{
    using F = float;
    using M = bool;
    static constexpr int W = 1;
    static constexpr bool pairedHalves = false;

    static F load (const float* p) { return *p; }
    static void store (float* p, F v) { *p = v; }
    static F set1 (float v) { return v; }
    /** Lane t reads p[t / 4]. */
    static F expandBase (const float* p) { return *p; }
    static F add (F a, F b) { return a + b; }
    static F sub (F a, F b) { return a - b; }
    static F mul (F a, F b) { return a * b; }
    static F div (F a, F b) { return a / b; }
    static F min (F a, F b) { return a < b ? a : b; }
    static F max (F a, F b) { return a > b ? a : b; }
    static M lt (F a, F b) { return a < b; }
    static M gt (F a, F b) { return a > b; }
    static M ge (F a, F b) { return a >= b; }
    static M maskAnd (M a, M b) { return a && b; }
    static M maskXor (M a, M b) { return a != b; }
    static F select (M m, F a, F b) { return m ? a : b; }
    static F abs (F x) { return x < 0.0f ? -x : (x == 0.0f ? 0.0f : x); }
    static bool any (M m) { return m; }
    static bool all (M m) { return m; }
    static int laneBits (M m) { return m ? 1 : 0; }

    using I = int;
    /** Truncated towards zero, as a cast. */
    static I toIndex (F x) { return (int) x; }
    static F toFloat (I i) { return (float) i; }
    /** toFloat (toIndex (x)), for x within the int range. */
    static F truncated (F x) { return toFloat (toIndex (x)); }
    static I addIndex (I a, I b) { return a + b; }
    static I rowStart (I row) { return row * cellRowStride; }

    /** The cell at index k of each lane's table (low where its bit in lowBits is set): t0, t1 on
        its row, t2, t3 on the next. */
    ZEQGRIT_LANES_INLINE static void fetchCell (const float* low, const float* high, int lowBits, I k, F& t0, F& t1, F& t2, F& t3)
    {
        const auto* p = ((lowBits & 1) != 0 ? low : high) + k;
        t0 = p[0];
        t1 = p[1];
        t2 = p[cellRowStride];
        t3 = p[cellRowStride + 1];
    }
};

#if defined(ZEQGRIT_LANES_X86)

struct IsaSse2
{
    using F = __m128;
    using M = __m128;
    static constexpr int W = 4;
    static constexpr bool pairedHalves = false;

    static F load (const float* p) { return _mm_loadu_ps (p); }
    static void store (float* p, F v) { _mm_storeu_ps (p, v); }
    static F set1 (float v) { return _mm_set1_ps (v); }
    static F expandBase (const float* p) { return _mm_set1_ps (*p); }
    static F add (F a, F b) { return _mm_add_ps (a, b); }
    static F sub (F a, F b) { return _mm_sub_ps (a, b); }
    static F mul (F a, F b) { return _mm_mul_ps (a, b); }
    static F div (F a, F b) { return _mm_div_ps (a, b); }
    static F min (F a, F b) { return _mm_min_ps (a, b); }
    static F max (F a, F b) { return _mm_max_ps (a, b); }
    static M lt (F a, F b) { return _mm_cmplt_ps (a, b); }
    static M gt (F a, F b) { return _mm_cmpgt_ps (a, b); }
    static M ge (F a, F b) { return _mm_cmpge_ps (a, b); }
    static M maskAnd (M a, M b) { return _mm_and_ps (a, b); }
    static M maskXor (M a, M b) { return _mm_xor_ps (a, b); }
#if defined(ZEQGRIT_LANES_AVX2)
    // Written out: where one comparison picks between several pairs, the compiler re-derives the
    // mask with an integer compare first, a step on the stage's chain for every choice.
    static F select (M m, F a, F b)
    {
        F r;
        __asm__ ("vblendvps %3, %1, %2, %0" : "=x" (r) : "xm" (a), "x" (b), "x" (m));
        return r;
    }
#else
    static F select (M m, F a, F b) { return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b)); }
#endif
    static F abs (F x) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
    static bool any (M m) { return _mm_movemask_ps (m) != 0; }
    static bool all (M m) { return _mm_movemask_ps (m) == 0xf; }
    static int laneBits (M m) { return _mm_movemask_ps (m); }

    using I = __m128i;
    static I toIndex (F x) { return _mm_cvttps_epi32 (x); }
    static F toFloat (I i) { return _mm_cvtepi32_ps (i); }
#if defined(ZEQGRIT_LANES_AVX2)
    static F truncated (F x) { return _mm_round_ps (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
#else
    static F truncated (F x) { return toFloat (toIndex (x)); }
#endif
    static I addIndex (I a, I b) { return _mm_add_epi32 (a, b); }
    static I rowStart (I row) { return _mm_add_epi32 (_mm_slli_epi32 (row, 9), _mm_slli_epi32 (row, 8)); }

    /** The two floats at p in the low lanes, in one load. p is only as aligned as a float, and
        the floats are no double: they are copied as bytes, which the compiler makes the same
        single load, defined for any address. */
    static __m128 pairAt (const float* p)
    {
        double pair;
        std::memcpy (&pair, p, sizeof (pair));
        return _mm_castpd_ps (_mm_set_sd (pair));
    }

    /** Both rows' pairs of four cells: t0, t1 from the pairs at p[l], t2, t3 from p[l] + one row. */
    ZEQGRIT_LANES_INLINE static void gatherPairs (const float* const* p, F& t0, F& t1, F& t2, F& t3)
    {
        const auto a = _mm_unpacklo_ps (pairAt (p[0]), pairAt (p[1]));   // t0 of 0 and 1, t1 of 0 and 1
        const auto b = _mm_unpacklo_ps (pairAt (p[2]), pairAt (p[3]));
        t0 = _mm_movelh_ps (a, b);
        t1 = _mm_movehl_ps (b, a);

        const auto c = _mm_unpacklo_ps (pairAt (p[0] + cellRowStride), pairAt (p[1] + cellRowStride));
        const auto d = _mm_unpacklo_ps (pairAt (p[2] + cellRowStride), pairAt (p[3] + cellRowStride));
        t2 = _mm_movelh_ps (c, d);
        t3 = _mm_movehl_ps (d, c);
    }

    ZEQGRIT_LANES_INLINE static void fetchCell (const float* low, const float* high, int lowBits, I k, F& t0, F& t1, F& t2, F& t3)
    {
        const float* p[4];
        p[0] = ((lowBits & 1) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (k);
        p[1] = ((lowBits & 2) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (k, 0x55));
        p[2] = ((lowBits & 4) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (k, 0xaa));
        p[3] = ((lowBits & 8) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (k, 0xff));
        gatherPairs (p, t0, t1, t2, t3);
    }
};

/** Four lanes of which only the first two are in use (the two channels of the single band): the
    cells of lanes 2 and 3 are not fetched, they repeat lanes 0 and 1. */
struct IsaSse2TwoLanes : IsaSse2
{
    /** Lanes 2 and 3 are free to carry a second set of the two stages' values: lowHalves puts
        lanes 0-1 of a and of b side by side, upperHalf brings lanes 2-3 down to 0-1. */
    static constexpr bool pairedHalves = true;
    static F lowHalves (F a, F b) { return _mm_movelh_ps (a, b); }
    static F upperHalf (F a) { return _mm_movehl_ps (a, a); }
    static I upperHalf (I a) { return _mm_shuffle_epi32 (a, 0xee); }

    ZEQGRIT_LANES_INLINE static void fetchCell (const float* low, const float* high, int lowBits, I k, F& t0, F& t1, F& t2, F& t3)
    {
        const auto* p0 = ((lowBits & 1) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (k);
        const auto* p1 = ((lowBits & 2) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (k, 0x55));
        const auto a = _mm_unpacklo_ps (pairAt (p0), pairAt (p1));   // t0 of 0 and 1, t1 of 0 and 1
        const auto c = _mm_unpacklo_ps (pairAt (p0 + cellRowStride), pairAt (p1 + cellRowStride));
        t0 = _mm_movelh_ps (a, a);
        t1 = _mm_movehl_ps (a, a);
        t2 = _mm_movelh_ps (c, c);
        t3 = _mm_movehl_ps (c, c);
    }
};

#if defined(ZEQGRIT_LANES_AVX2)

struct IsaAvx2
{
    using F = __m256;
    using M = __m256;
    static constexpr int W = 8;
    static constexpr bool pairedHalves = false;

    static F load (const float* p) { return _mm256_loadu_ps (p); }
    static void store (float* p, F v) { _mm256_storeu_ps (p, v); }
    static F set1 (float v) { return _mm256_set1_ps (v); }
    static F expandBase (const float* p) { return _mm256_set_m128 (_mm_set1_ps (p[1]), _mm_set1_ps (p[0])); }
    static F add (F a, F b) { return _mm256_add_ps (a, b); }
    static F sub (F a, F b) { return _mm256_sub_ps (a, b); }
    static F mul (F a, F b) { return _mm256_mul_ps (a, b); }
    static F div (F a, F b) { return _mm256_div_ps (a, b); }
    static F min (F a, F b) { return _mm256_min_ps (a, b); }
    static F max (F a, F b) { return _mm256_max_ps (a, b); }
    static M lt (F a, F b) { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static M gt (F a, F b) { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    static M ge (F a, F b) { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    static M maskAnd (M a, M b) { return _mm256_and_ps (a, b); }
    static M maskXor (M a, M b) { return _mm256_xor_ps (a, b); }
    static F select (M m, F a, F b) { return _mm256_blendv_ps (b, a, m); }
    static F abs (F x) { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
    static bool any (M m) { return _mm256_movemask_ps (m) != 0; }
    static bool all (M m) { return _mm256_movemask_ps (m) == 0xff; }
    static int laneBits (M m) { return _mm256_movemask_ps (m); }

    using I = __m256i;
    static I toIndex (F x) { return _mm256_cvttps_epi32 (x); }
    static F toFloat (I i) { return _mm256_cvtepi32_ps (i); }
    static F truncated (F x) { return _mm256_round_ps (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static I addIndex (I a, I b) { return _mm256_add_epi32 (a, b); }
    static I rowStart (I row) { return _mm256_add_epi32 (_mm256_slli_epi32 (row, 9), _mm256_slli_epi32 (row, 8)); }

    ZEQGRIT_LANES_INLINE static void fetchCell (const float* low, const float* high, int lowBits, I k, F& t0, F& t1, F& t2, F& t3)
    {
        const auto kLow = _mm256_castsi256_si128 (k);
        const auto kHigh = _mm256_extracti128_si256 (k, 1);
        const float* p[8];
        p[0] = ((lowBits & 1) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (kLow);
        p[1] = ((lowBits & 2) != 0 ? low : high) + (unsigned) _mm_extract_epi32 (kLow, 1);
        p[2] = ((lowBits & 4) != 0 ? low : high) + (unsigned) _mm_extract_epi32 (kLow, 2);
        p[3] = ((lowBits & 8) != 0 ? low : high) + (unsigned) _mm_extract_epi32 (kLow, 3);
        p[4] = ((lowBits & 16) != 0 ? low : high) + (unsigned) _mm_cvtsi128_si32 (kHigh);
        p[5] = ((lowBits & 32) != 0 ? low : high) + (unsigned) _mm_extract_epi32 (kHigh, 1);
        p[6] = ((lowBits & 64) != 0 ? low : high) + (unsigned) _mm_extract_epi32 (kHigh, 2);
        p[7] = ((lowBits & 128) != 0 ? low : high) + (unsigned) _mm_extract_epi32 (kHigh, 3);

        __m128 a0, a1, a2, a3, b0, b1, b2, b3;
        IsaSse2::gatherPairs (p, a0, a1, a2, a3);
        IsaSse2::gatherPairs (p + 4, b0, b1, b2, b3);
        t0 = _mm256_set_m128 (b0, a0);
        t1 = _mm256_set_m128 (b1, a1);
        t2 = _mm256_set_m128 (b2, a2);
        t3 = _mm256_set_m128 (b3, a3);
    }
};

#endif
#endif
