// The lane kernels, written once over an instruction-set policy (TriodeLanesIsa.h). Included
// inside an unnamed namespace after the policy, once per instruction set. Uses nothing from the
// standard library: a library template instantiated here could be emitted with this unit's
// instructions and then picked by the linker for code that runs anywhere.
//
// Every lane computes exactly the scalar twin-triode step and golden-ratio tanh of the shapers,
// operation for operation, so that every instruction set gives the same samples.

/** R vectors of one policy side by side: up to eight lanes on policies narrower than eight. */
template <class Isa, int R>
struct Pack
{
    using F = typename Isa::F;
    using M = typename Isa::M;
    static constexpr int lanes = Isa::W * R;
    static constexpr auto size = static_cast<decltype (sizeof (0))> (R);

    struct Mask
    {
        M m[size];
    };

    F v[size];

    static Pack load (const float* p)
    {
        Pack x;
        for (int r = 0; r < R; ++r)
            x.v[r] = Isa::load (p + r * Isa::W);
        return x;
    }

    void store (float* p) const
    {
        for (int r = 0; r < R; ++r)
            Isa::store (p + r * Isa::W, v[r]);
    }

    static Pack set1 (float value)
    {
        Pack x;
        for (int r = 0; r < R; ++r)
            x.v[r] = Isa::set1 (value);
        return x;
    }

#define ZEQGRIT_PACK_BINARY(name, op)                        \
    friend Pack name (const Pack& a, const Pack& b)          \
    {                                                        \
        Pack x;                                              \
        for (int r = 0; r < R; ++r)                          \
            x.v[r] = Isa::op (a.v[r], b.v[r]);               \
        return x;                                            \
    }
    ZEQGRIT_PACK_BINARY (operator+, add)
    ZEQGRIT_PACK_BINARY (operator-, sub)
    ZEQGRIT_PACK_BINARY (operator*, mul)
    ZEQGRIT_PACK_BINARY (operator/, div)
    ZEQGRIT_PACK_BINARY (lanesMin, min)
    ZEQGRIT_PACK_BINARY (lanesMax, max)
#undef ZEQGRIT_PACK_BINARY

#define ZEQGRIT_PACK_COMPARE(name, op)                       \
    friend Mask name (const Pack& a, const Pack& b)          \
    {                                                        \
        Mask x;                                              \
        for (int r = 0; r < R; ++r)                          \
            x.m[r] = Isa::op (a.v[r], b.v[r]);               \
        return x;                                            \
    }
    ZEQGRIT_PACK_COMPARE (lanesLess, lt)
    ZEQGRIT_PACK_COMPARE (lanesGreater, gt)
    ZEQGRIT_PACK_COMPARE (lanesGreaterOrEqual, ge)
#undef ZEQGRIT_PACK_COMPARE

    friend Pack select (const Mask& m, const Pack& a, const Pack& b)
    {
        Pack x;
        for (int r = 0; r < R; ++r)
            x.v[r] = Isa::select (m.m[r], a.v[r], b.v[r]);
        return x;
    }

    friend Mask maskAnd (const Mask& a, const Mask& b)
    {
        Mask x;
        for (int r = 0; r < R; ++r)
            x.m[r] = Isa::maskAnd (a.m[r], b.m[r]);
        return x;
    }

    friend Mask maskXor (const Mask& a, const Mask& b)
    {
        Mask x;
        for (int r = 0; r < R; ++r)
            x.m[r] = Isa::maskXor (a.m[r], b.m[r]);
        return x;
    }

    friend bool anyLane (const Mask& a)
    {
        bool result = false;
        for (int r = 0; r < R; ++r)
            result = result || Isa::any (a.m[r]);
        return result;
    }

    friend bool allLanes (const Mask& a)
    {
        bool result = true;
        for (int r = 0; r < R; ++r)
            result = result && Isa::all (a.m[r]);
        return result;
    }

    friend Pack lanesAbs (const Pack& a)
    {
        Pack x;
        for (int r = 0; r < R; ++r)
            x.v[r] = Isa::abs (a.v[r]);
        return x;
    }

    /** Whole numbers, one per lane. */
    struct Index
    {
        typename Isa::I i[size];
    };

    friend Index lanesIndex (const Pack& a)
    {
        Index x;
        for (int r = 0; r < R; ++r)
            x.i[r] = Isa::toIndex (a.v[r]);
        return x;
    }

    static Pack fromIndex (const Index& a)
    {
        Pack x;
        for (int r = 0; r < R; ++r)
            x.v[r] = Isa::toFloat (a.i[r]);
        return x;
    }
};

// The constants of the scalar step, repeated here because the shapers' header holds inline code
// that must not be compiled into this unit. The lane tests hold both to the same samples.
constexpr float lanePhi = 1.618034f;
constexpr float lanePhiInverse = 0.618034f;
constexpr float laneSagSupplyDepth = 0.35f;
constexpr float laneSagDriveDepth = 0.25f;
constexpr float laneSagBiasBoost = 0.5f;
constexpr float laneTriodeASupplyRatio = 1.000021f;
// Just below the last column and row: truncated, they give the last cell's start (766, 39), as
// the scalar lookup's clamp does, and they keep the clamp off the index's path.
constexpr float laneColumnsBelowLast = 766.99994f;
constexpr float laneRowsBelowLast = 39.999996f;

template <class P>
struct LaneTriode
{
    P quiescentPlate, normalisation, gridBias, inputGain, gridKneeInverse;
    P lastPlate, lastGrid, lastSupply;

    void loadFrom (const zeqgrit::lanes::TriodeLaneModel& m)
    {
        quiescentPlate = P::load (m.quiescentPlate);
        normalisation = P::load (m.normalisation);
        gridBias = P::load (m.gridBias);
        inputGain = P::load (m.inputGain);
        gridKneeInverse = P::load (m.gridKneeInverse);
        lastPlate = P::load (m.lastPlate);
        lastGrid = P::load (m.lastGrid);
        lastSupply = P::load (m.lastSupply);
    }

    void storeTo (zeqgrit::lanes::TriodeLaneModel& m) const
    {
        lastPlate.store (m.lastPlate);
        lastGrid.store (m.lastGrid);
        lastSupply.store (m.lastSupply);
    }
};

template <class Isa, int R>
struct TableLookup
{
    using P = Pack<Isa, R>;

    const float* low;
    const float* high;
    P gridMin, gridMax, columnsPerVolt;
    P lowSupplyMin, lowSupplyMax, lowRowsPerVolt;
    P highSupplyMin, highSupplyMax, highRowsPerVolt;
    P columnsBelowLast, rowsBelowLast;

    explicit TableLookup (const zeqgrit::lanes::TriodeLaneTables& t)
        : low (t.low), high (t.high),
          gridMin (P::set1 (t.gridMin)), gridMax (P::set1 (t.gridMax)), columnsPerVolt (P::set1 (t.columnsPerVolt)),
          lowSupplyMin (P::set1 (t.lowSupplyMin)), lowSupplyMax (P::set1 (t.lowSupplyMax)), lowRowsPerVolt (P::set1 (t.lowRowsPerVolt)),
          highSupplyMin (P::set1 (t.highSupplyMin)), highSupplyMax (P::set1 (t.highSupplyMax)), highRowsPerVolt (P::set1 (t.highRowsPerVolt)),
          columnsBelowLast (P::set1 (laneColumnsBelowLast)), rowsBelowLast (P::set1 (laneRowsBelowLast))
    {
    }

    /** The bilinear plate voltage of the table that the supply picks, or the supply in cut-off. */
    P plate (const P& grid, const P& supply) const
    {
        // Cut-off lanes (NaN among them) still compute an index, held to column 0; their value
        // is replaced by the supply below. Cut-off is rare: when no lane is in it, both steps
        // stay off the stage's per-sample chain.
        const auto live = lanesGreater (grid, gridMin);
        const bool allLive = allLanes (live);
        const auto g = allLive ? lanesMin (grid, gridMax) : lanesMax (lanesMin (grid, gridMax), gridMin);
        const auto c = (g - gridMin) * columnsPerVolt;
        const auto ci = lanesIndex (lanesMin (c, columnsBelowLast));

        const auto useLow = lanesLess (supply, lowSupplyMax);
        const auto sMin = select (useLow, lowSupplyMin, highSupplyMin);
        const auto sMax = select (useLow, lowSupplyMax, highSupplyMax);
        const auto rowsPerVolt = select (useLow, lowRowsPerVolt, highRowsPerVolt);

        // The operand order makes a NaN supply read the lowest row, as the scalar lookup does.
        const auto s = lanesMax (lanesMin (sMax, supply), sMin);
        const auto r = (s - sMin) * rowsPerVolt;
        const auto ri = lanesIndex (lanesMin (r, rowsBelowLast));

        P t0, t1, t2, t3;

        for (int q = 0; q < R; ++q)
            Isa::fetchCell (low, high, Isa::laneBits (useLow.m[q]), Isa::addIndex (Isa::rowStart (ri.i[q]), ci.i[q]),
                            t0.v[q], t1.v[q], t2.v[q], t3.v[q]);

        const auto fc = c - P::fromIndex (ci);
        const auto fr = r - P::fromIndex (ri);
        const auto top = t0 + (t1 - t0) * fc;
        const auto bottom = t2 + (t3 - t2) * fc;
        const auto plate = top + (bottom - top) * fr;
        return allLive ? plate : select (live, plate, supply);
    }
};

/** One triode's sample: half-wave gain, grid with its conduction knee, plate from the table,
    normalised swing. */
template <class P, class Lookup>
P triodeLanes (LaneTriode<P>& t, const Lookup& lookup, const P& x, bool withOffset, const P& biasOffset,
               bool unitInputGain, const P& supply, const P& gainPositive, const P& gainNegative, const P& zero, const P& one)
{
    // Both half-wave products, then the choice: the comparison runs beside the multiplications.
    // Adding an offset of 0 and scaling by an input gain of 1 change no value that reaches the
    // table (a -0 on the grid becomes the bias either way), so both are skipped when they do
    // nothing, which shortens the stage's per-sample chain.
    const auto gx = select (lanesGreaterOrEqual (x, zero), gainPositive * x, gainNegative * x);
    const auto offset = withOffset ? gx + biasOffset : gx;
    auto grid = (unitInputGain ? offset : offset * t.inputGain) + t.gridBias;

    // Grid conduction is rare at sensible drive: skipping the division when no lane conducts
    // takes it off the stage's per-sample chain, with the same result.
    if (const auto conducting = lanesGreater (grid, zero); anyLane (conducting))
        grid = select (conducting, grid / (grid * t.gridKneeInverse + one), grid);

    const auto plate = lookup.plate (grid, supply);
    t.lastPlate = plate;
    t.lastGrid = grid;
    t.lastSupply = supply;
    return (plate - t.quiescentPlate) * t.normalisation;
}

template <class Isa, int R>
void twinTriodeRun (zeqgrit::lanes::TriodeLaneStages& stages, const zeqgrit::lanes::TriodeLaneTables& tables,
                    const zeqgrit::lanes::TriodeLaneRun& run)
{
    using P = Pack<Isa, R>;
    constexpr int stride = zeqgrit::lanes::maxLanes;

    const TableLookup<Isa, R> lookup (tables);
    LaneTriode<P> a, b;
    a.loadFrom (stages.triodeA);
    b.loadFrom (stages.triodeB);

    const auto toneCoef = P::load (stages.toneCoef);
    const auto sagAttack = P::load (stages.sagAttack);
    const auto sagRelease = P::load (stages.sagRelease);
    const auto attackKeep = P::set1 (1.0f) - sagAttack;
    const auto releaseKeep = P::set1 (1.0f) - sagRelease;
    auto tone = P::load (stages.toneState);
    auto sagState = P::load (stages.sagState);
    auto sagDepth = P::load (stages.sagDepth);

    const auto zero = P::set1 (0.0f);
    const auto one = P::set1 (1.0f);
    const auto phiGain = P::set1 (lanePhi);
    const auto phiInverse = P::set1 (lanePhiInverse);
    const auto sagSupplyDepth = P::set1 (laneSagSupplyDepth);
    const auto sagDriveDepth = P::set1 (laneSagDriveDepth);
    const auto sagBiasBoost = P::set1 (laneSagBiasBoost);
    const auto supplyRatioA = P::set1 (laneTriodeASupplyRatio);
    const auto drift = P::set1 (run.driftOffset);
    const bool withDrift = run.driftOffset != 0.0f;
    bool unitInputGain = true;

    for (int l = 0; l < zeqgrit::lanes::maxLanes; ++l)
        unitInputGain = unitInputGain && stages.triodeA.inputGain[l] == 1.0f && stages.triodeB.inputGain[l] == 1.0f;

    for (int base = 0; base < run.numBase; ++base)
    {
        const int first = 4 * base;
        const int last = base == run.numBase - 1 ? run.numSamples : (first + 4 < run.numSamples ? first + 4 : run.numSamples);

        const auto supplyBase = P::set1 (run.supplyBase[base]);
        const auto bias = P::set1 (run.bias[base]);
        const auto stage2Gain = P::set1 (run.stage2Gain[base]);
        const auto sag = P::set1 (run.sag[base]);
        const auto gainPositiveB = P::set1 (run.gainPositiveB[base]);
        const auto gainNegativeB = P::set1 (run.gainNegativeB[base]);
        const float kneeValue = run.knee[base];
        const auto knee = P::set1 (kneeValue);
        const auto drive = P::load (run.drive + base * stride);
        const auto envelope = P::load (run.envelope + base * stride);

        for (int i = first; i < last; ++i)
        {
            const auto v = P::load (run.in + i * stride);
            const auto sigma = sagDepth;
            const auto supply = supplyBase * (one - sagSupplyDepth * sigma);
            const auto delta = (sagBiasBoost * sigma + one) * bias * envelope * phiInverse;

            // A knee of 0 passes the sample unchanged (the single-band path), as the scalar step.
            const auto limitedV = kneeValue == 0.0f ? v : v / (lanesAbs (v) * knee + one);
            const auto yA = triodeLanes (a, lookup, (limitedV + delta) * ((one - sagDriveDepth * sigma) * drive),
                                         withDrift, drift, unitInputGain, supply * supplyRatioA, phiGain, one, zero, one);

            tone = (yA - tone) * toneCoef + tone;

            const auto limitedT = kneeValue == 0.0f ? tone : tone / (lanesAbs (tone) * knee + one);
            const auto yB = triodeLanes (b, lookup, (limitedT - delta) * stage2Gain, false, zero, unitInputGain, supply,
                                         gainPositiveB, gainNegativeB, zero, one);

            // Attack and release both computed, then the choice, which keeps the comparison off
            // the follower's chain.
            const auto level = lanesAbs (yB);
            sagState = select (lanesGreater (level, sagState), attackKeep * level + sagAttack * sagState,
                               releaseKeep * level + sagRelease * sagState);

            // NaN clamps to 0 (the operand order sees to it), so a NaN never reaches the supply.
            const auto depth = sag * sagState;
            sagDepth = lanesMax (lanesMin (one, depth), zero);

            yB.store (run.out + i * stride);
        }
    }

    a.storeTo (stages.triodeA);
    b.storeTo (stages.triodeB);
    tone.store (stages.toneState);
    sagState.store (stages.sagState);
    sagDepth.store (stages.sagDepth);
}

/** The shapers' rational tanh, lane by lane. */
template <class Isa>
typename Isa::F fastTanhLanes (typename Isa::F x)
{
    const auto clamp = Isa::set1 (7.90531110763549805f);
    const auto small = Isa::maskAnd (Isa::gt (x, Isa::set1 (-0.0004f)), Isa::lt (x, Isa::set1 (0.0004f)));
    const auto c = Isa::max (Isa::min (x, clamp), Isa::sub (Isa::set1 (0.0f), clamp));
    const auto c2 = Isa::mul (c, c);

    auto p = Isa::add (Isa::mul (c2, Isa::set1 (-2.76076847742355e-16f)), Isa::set1 (2.00018790482477e-13f));
    p = Isa::add (Isa::mul (c2, p), Isa::set1 (-8.60467152213735e-11f));
    p = Isa::add (Isa::mul (c2, p), Isa::set1 (5.12229709037114e-08f));
    p = Isa::add (Isa::mul (c2, p), Isa::set1 (1.48572235717979e-05f));
    p = Isa::add (Isa::mul (c2, p), Isa::set1 (6.37261928875436e-04f));
    p = Isa::add (Isa::mul (c2, p), Isa::set1 (4.89352455891786e-03f));
    p = Isa::mul (c, p);

    auto q = Isa::add (Isa::mul (c2, Isa::set1 (1.19825839466702e-06f)), Isa::set1 (1.18534705686654e-04f));
    q = Isa::add (Isa::mul (c2, q), Isa::set1 (2.26843463243900e-03f));
    q = Isa::add (Isa::mul (c2, q), Isa::set1 (4.89352518554385e-03f));

    return Isa::select (small, x, Isa::div (p, q));
}

/** Golden-ratio tanh of the samples [first, last), all of whose base samples lie in [0, numBase);
    Isa::W samples at a time. */
template <class Isa>
void goldenTanhSpan (const zeqgrit::lanes::TanhRun& run, int first, int last)
{
    const auto zero = Isa::set1 (0.0f);
    const auto half = Isa::set1 (0.5f);

    for (int i = first; i < last; i += Isa::W)
    {
        int base = i >> 2;

        if (base > run.numBase - 1)
            base = run.numBase - 1;

        const auto u = Isa::add (Isa::expandBase (run.offset + base), Isa::load (run.samples + i));
        const auto pushPositive = Isa::gt (Isa::expandBase (run.pushPositive + base), half);
        const auto gentle = Isa::maskXor (Isa::ge (u, zero), pushPositive);
        const auto pushArgument = Isa::mul (Isa::expandBase (run.pushDrive + base), u);
        const auto gentleArgument = Isa::mul (Isa::expandBase (run.gentleDrive + base),
                                              Isa::div (u, Isa::expandBase (run.gentleWidth + base)));
        const auto shaped = fastTanhLanes<Isa> (Isa::select (gentle, gentleArgument, pushArgument));
        Isa::store (run.samples + i, Isa::select (gentle, Isa::mul (shaped, Isa::expandBase (run.gentleScale + base)), shaped));
    }
}

template <class Isa>
void goldenTanhRun (const zeqgrit::lanes::TanhRun& run)
{
    if (run.numBase <= 0)
        return;

    const int covered = run.numSamples < 4 * run.numBase ? run.numSamples : 4 * run.numBase;
    const int body = covered - covered % Isa::W;
    goldenTanhSpan<Isa> (run, 0, body);
    goldenTanhSpan<IsaPortable> (run, body, run.numSamples);
}
