// A portable one-lane policy for processors without a hand-written one. Included inside an unnamed
// namespace, like the x86 policies. Mirrors their semantics, including min/max returning the
// second operand when the first comparison fails (so NaN passes through where they let it).

// The including unit includes <cmath>, <cstdint> and <cstring> first, outside any namespace.

struct IsaOne
{
    using F = float;
    using M = bool;
    using D = double;

    static constexpr int W = 1;
    static F load (const float* p) { return *p; }
    static void store (float* p, F v) { *p = v; }
    static F set1 (float v) { return v; }
    static F bcast (const float* p) { return *p; }
    static F zero() { return 0.0f; }
    static F add (F a, F b) { return a + b; }
    static F sub (F a, F b) { return a - b; }
    static F mul (F a, F b) { return a * b; }
    static F div (F a, F b) { return a / b; }
    static F fma (F a, F b, F c)
    {
        const F product = a * b;
        return product + c;
    }
    static F min (F a, F b) { return a < b ? a : b; }
    static M lt (F a, F b) { return a < b; }
    static M gt (F a, F b) { return a > b; }
    static F select (M m, F a, F b) { return m ? a : b; }
    static F abs (F x) { return std::fabs (x); }
    static F copySign (F magnitude, F signSource) { return std::copysign (magnitude, signSource); }
    static void toDouble (F x, D& lo, D& hi) { lo = hi = static_cast<double> (x); }
    static F fromDouble (D lo, D) { return static_cast<float> (lo); }

    static D dset1 (double v) { return v; }
    static D dadd (D a, D b) { return a + b; }
    static D dsub (D a, D b) { return a - b; }
    static D dmul (D a, D b) { return a * b; }
    static D ddiv (D a, D b) { return a / b; }
    static D dfma (D a, D b, D c)
    {
        const D product = a * b;
        return product + c;
    }
    static D dmin (D a, D b) { return a < b ? a : b; }
    static D dmax (D a, D b) { return a > b ? a : b; }
    static D dabs (D x) { return std::fabs (x); }
    static D dselectLess (D a, D b, D ifLess, D otherwise) { return a < b ? ifLess : otherwise; }
    static D pow2FromShifted (D s, D shifter)
    {
        std::int64_t sBits, shifterBits;
        std::memcpy (&sBits, &s, sizeof s);
        std::memcpy (&shifterBits, &shifter, sizeof shifter);
        const std::uint64_t bits = static_cast<std::uint64_t> (sBits - shifterBits + 1023) << 52;
        double result;
        std::memcpy (&result, &bits, sizeof bits);
        return result;
    }
};

struct IsaVec : IsaOne
{
};
