// The lane kernels, written once over an instruction-set policy (TriodeLanesIsa.h). Included
// inside an unnamed namespace after the policy, once per instruction set. Uses nothing from the
// standard library: a library template instantiated here could be emitted with this unit's
// instructions and then picked by the linker for code that runs anywhere.
//
// Every instruction set runs the same operations in the same order on each lane, so all of them
// give the same samples: the golden-ratio tanh exactly the scalar kernel's, the twin-triode step
// the scalar step's to within rounding (see twinTriodeRun).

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

    friend Pack lanesTruncated (const Pack& a)
    {
        Pack x;
        for (int r = 0; r < R; ++r)
            x.v[r] = Isa::truncated (a.v[r]);
        return x;
    }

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
// that must not be compiled into this unit.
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

/** The two plate-voltage tables, read in table coordinates: a grid voltage is a column
    coordinate (gridMin at 0), a supply a row coordinate of the table it falls in. */
template <class Isa, int R>
struct TableLookup
{
    using P = Pack<Isa, R>;
    using Mask = typename P::Mask;
    using Index = typename P::Index;

    /** One triode's supply over a base sample as lines in the sag depth: the supply and its row
        coordinate in either table, each `value + slope x depth`. */
    struct SupplyLine
    {
        P supply, supplySlope, lowRow, lowRowSlope, highRow, highRowSlope;
    };

    /** Where one sample's supply falls: the table, the start of its cell row and the fraction. */
    struct Row
    {
        P supply;
        Mask useLow;
        Index start;
        P fraction, rest;   // the weights of the cell's lower and upper row: fraction and 1 - fraction
    };

    const float* low;
    const float* high;
    P gridMin, columnsPerVolt, columnsTop, columnsBelowLast;
    P lowSupplyMin, lowSupplyMax, lowRowsPerVolt, lowRowsTop;
    P highSupplyMin, highRowsPerVolt, highRowsTop, rowsBelowLast;
    P sagSupplyDepth, zero;

    explicit TableLookup (const zeqgrit::lanes::TriodeLaneTables& t)
        : low (t.low), high (t.high),
          gridMin (P::set1 (t.gridMin)), columnsPerVolt (P::set1 (t.columnsPerVolt)),
          columnsTop (P::set1 ((t.gridMax - t.gridMin) * t.columnsPerVolt)), columnsBelowLast (P::set1 (laneColumnsBelowLast)),
          lowSupplyMin (P::set1 (t.lowSupplyMin)), lowSupplyMax (P::set1 (t.lowSupplyMax)), lowRowsPerVolt (P::set1 (t.lowRowsPerVolt)),
          lowRowsTop (P::set1 ((t.lowSupplyMax - t.lowSupplyMin) * t.lowRowsPerVolt)),
          highSupplyMin (P::set1 (t.highSupplyMin)), highRowsPerVolt (P::set1 (t.highRowsPerVolt)),
          highRowsTop (P::set1 ((t.highSupplyMax - t.highSupplyMin) * t.highRowsPerVolt)), rowsBelowLast (P::set1 (laneRowsBelowLast)),
          sagSupplyDepth (P::set1 (laneSagSupplyDepth)), zero (P::set1 (0.0f))
    {
    }

    /** The lines of a supply that is `supply` at no sag. */
    ZEQGRIT_LANES_INLINE SupplyLine supplyLine (const P& supply) const
    {
        SupplyLine line;
        line.supply = supply;
        line.supplySlope = zero - supply * sagSupplyDepth;
        line.lowRow = (supply - lowSupplyMin) * lowRowsPerVolt;
        line.lowRowSlope = line.supplySlope * lowRowsPerVolt;
        line.highRow = (supply - highSupplyMin) * highRowsPerVolt;
        line.highRowSlope = line.supplySlope * highRowsPerVolt;
        return line;
    }

    /** Where lanes 2-3 are free (Isa::pairedHalves): a's lanes 0-1 beside b's, so that one row
        computation serves both triodes. */
    ZEQGRIT_LANES_INLINE SupplyLine pairedLine (const SupplyLine& a, const SupplyLine& b) const
    {
        if constexpr (Isa::pairedHalves && R == 1)
        {
            const auto pair = [] (const P& x, const P& y) { return P { { Isa::lowHalves (x.v[0], y.v[0]) } }; };
            return { pair (a.supply, b.supply), pair (a.supplySlope, b.supplySlope), pair (a.lowRow, b.lowRow),
                     pair (a.lowRowSlope, b.lowRowSlope), pair (a.highRow, b.highRow), pair (a.highRowSlope, b.highRowSlope) };
        }
        else
            return a;
    }

    /** The row of the pair's second half (see pairedLine). */
    ZEQGRIT_LANES_INLINE Row upperHalf (const Row& r) const
    {
        if constexpr (Isa::pairedHalves && R == 1)
            return { P { { Isa::upperHalf (r.supply.v[0]) } }, Mask { { Isa::upperHalf (r.useLow.m[0]) } },
                     Index { { Isa::upperHalf (r.start.i[0]) } }, P { { Isa::upperHalf (r.fraction.v[0]) } },
                     P { { Isa::upperHalf (r.rest.v[0]) } } };
        else
            return r;
    }

    /** highOnly: every supply of the run is known to stay in the high table. */
    template <bool highOnly>
    ZEQGRIT_LANES_INLINE Row row (const SupplyLine& line, const P& sagDepth) const
    {
        Row result;
        result.supply = line.supply + line.supplySlope * sagDepth;
        P r, top;

        if constexpr (highOnly)
        {
            result.useLow = lanesLess (zero, zero);
            r = line.highRow + line.highRowSlope * sagDepth;
            top = highRowsTop;
        }
        else
        {
            result.useLow = lanesLess (result.supply, lowSupplyMax);
            r = select (result.useLow, line.lowRow + line.lowRowSlope * sagDepth, line.highRow + line.highRowSlope * sagDepth);
            top = select (result.useLow, lowRowsTop, highRowsTop);
        }

        // Held to the table's rows; the operand order sends a NaN to the lowest row, as the
        // scalar lookup does.
        const auto held = lanesMax (lanesMin (top, r), zero);
        const auto ri = lanesIndex (lanesMin (held, rowsBelowLast));

        for (int q = 0; q < R; ++q)
            result.start.i[q] = Isa::rowStart (ri.i[q]);

        result.fraction = held - P::fromIndex (ri);
        result.rest = P::set1 (1.0f) - result.fraction;
        return result;
    }

    /** The bilinear plate voltage at a column coordinate, or the supply where the column is not
        above 0: the grid is at or below gridMin, cut off (NaN among it). `inside`: every column
        is known to lie below the last column when it is above 0. */
    template <bool highOnly>
    ZEQGRIT_LANES_INLINE P plate (const P& column, const Row& row, bool inside) const
    {
        // Cut-off lanes still compute an index, held inside the table; their value is replaced
        // by the supply below. Cut-off is rare: when no lane is in it and the columns are known
        // to be inside, the index comes straight from the column.
        const auto live = lanesGreater (column, zero);
        const bool direct = inside && allLanes (live);
        const auto c = direct ? column : lanesMax (lanesMin (column, columnsTop), zero);
        const auto ci = lanesIndex (direct ? column : lanesMax (lanesMin (column, columnsBelowLast), zero));
        P t0, t1, t2, t3;

        for (int q = 0; q < R; ++q)
        {
            if constexpr (highOnly)
                Isa::fetchCell (high, high, 0, Isa::addIndex (row.start.i[q], ci.i[q]), t0.v[q], t1.v[q], t2.v[q], t3.v[q]);
            else
                Isa::fetchCell (low, high, Isa::laneBits (row.useLow.m[q]), Isa::addIndex (row.start.i[q], ci.i[q]),
                                t0.v[q], t1.v[q], t2.v[q], t3.v[q]);
        }

        // The four corners' weights are ready before the cell arrives, which leaves a multiply
        // and two adds after it.
        const auto fc = c - (direct ? lanesTruncated (c) : P::fromIndex (ci));
        const auto rc = P::set1 (1.0f) - fc;
        const auto plate = (t0 * (row.rest * rc) + t1 * (row.rest * fc)) + (t2 * (row.fraction * rc) + t3 * (row.fraction * fc));
        return direct || allLanes (live) ? plate : select (live, plate, row.supply);
    }
};

/** A value as a line in a triode's input w, with slope and offset picked by w's half-wave. */
template <class P>
struct HalfWaveLine
{
    P slopePositive, slopeNegative, offsetPositive, offsetNegative;

    ZEQGRIT_LANES_INLINE P at (const P& w, const typename P::Mask& positive) const
    {
        return w * select (positive, slopePositive, slopeNegative) + select (positive, offsetPositive, offsetNegative);
    }

    /** The same value as a line in y, where w = y x slope + offset. */
    ZEQGRIT_LANES_INLINE HalfWaveLine through (const P& slope, const P& offset) const
    {
        return { slopePositive * slope, slopeNegative * slope, slopePositive * offset + offsetPositive,
                 slopeNegative * offset + offsetNegative };
    }
};

/** Grid conduction in table columns. A positive grid g conducts and becomes g / (g / knee + 1),
    which approaches the knee but never reaches it and so stays inside the tables; its column is
    then atKnee - perDenominator / (g / knee + 1), one division away from the triode's input. */
template <class P>
struct Conduction
{
    P atZeroGrid, atKnee, perDenominator;

    /** The column of the grid whose plain column is `column`; `denominator` gives g / knee + 1,
        worked out only when a lane conducts. Conduction puts a division on the stage's chain. */
    template <class Denominator>
    ZEQGRIT_LANES_INLINE P column (const P& column, Denominator&& denominator) const
    {
        if (const auto conducting = lanesGreater (column, atZeroGrid); anyLane (conducting))
            return select (conducting, atKnee - perDenominator / denominator(), column);

        return column;
    }
};

// A stage's step is one long chain through its own sag: the sag depth of one sample sets the next
// sample's supply, drive and bias. The step works each triode's table column out in few steps
// from the chain's last value (triode A's as a product of two lines in the sag depth, triode B's
// as a line in triode A's plate when no knee sits between them), with the coefficients taken once
// per base sample, and the supply's table row as a line in the sag depth beside it. The grid
// voltages are kept as table columns, the last one turned back into volts when the run ends. The
// results match the scalar step's to within rounding.
template <class Isa, int R, bool highOnly>
void twinTriodeSteps (zeqgrit::lanes::TriodeLaneStages& stages, const zeqgrit::lanes::TriodeLaneTables& tables,
                      const zeqgrit::lanes::TriodeLaneRun& run)
{
    using P = Pack<Isa, R>;
    constexpr int stride = zeqgrit::lanes::maxLanes;

    const TableLookup<Isa, R> lookup (tables);
    LaneTriode<P> a, b;
    a.loadFrom (stages.triodeA);
    b.loadFrom (stages.triodeB);

    const auto zero = P::set1 (0.0f);
    const auto one = P::set1 (1.0f);
    const auto columnsPerVolt = lookup.columnsPerVolt;
    const auto phiInverse = P::set1 (lanePhiInverse);
    const auto sagDriveDepth = P::set1 (laneSagDriveDepth);
    const auto sagBiasBoost = P::set1 (laneSagBiasBoost);
    const auto supplyRatioA = P::set1 (laneTriodeASupplyRatio);
    const auto atZeroGrid = (zero - lookup.gridMin) * columnsPerVolt;

    const auto conductionOf = [&] (const LaneTriode<P>& t)
    {
        const auto knee = one / t.gridKneeInverse;
        return Conduction<P> { atZeroGrid, (knee - lookup.gridMin) * columnsPerVolt, knee * columnsPerVolt };
    };

    const auto conductionA = conductionOf (a);
    const auto conductionB = conductionOf (b);

    // A column above 0 is either at most that of grid 0 or, conducting, below that of the knee:
    // when the knee lies inside the tables, so do all such columns.
    const bool inside = allLanes (lanesLess (atZeroGrid, lookup.columnsBelowLast))
                     && allLanes (lanesLess (conductionA.atKnee, lookup.columnsBelowLast))
                     && allLanes (lanesLess (conductionB.atKnee, lookup.columnsBelowLast));
    auto lastColumnA = (a.lastGrid - lookup.gridMin) * columnsPerVolt;
    auto lastColumnB = (b.lastGrid - lookup.gridMin) * columnsPerVolt;

    // Triode A's grid is x g + offset for its input x, with g = phi x the input gain on the
    // positive half-wave and the input gain on the negative one; the offset holds the drift.
    const auto gridOffsetA = P::set1 (run.driftOffset) * a.inputGain + a.gridBias;
    const auto columnPositiveA = P::set1 (lanePhi) * a.inputGain * columnsPerVolt;
    const auto columnNegativeA = a.inputGain * columnsPerVolt;
    const auto columnOffsetA = (gridOffsetA - lookup.gridMin) * columnsPerVolt;
    const auto denominatorPositiveA = P::set1 (lanePhi) * a.inputGain * a.gridKneeInverse;
    const auto denominatorNegativeA = a.inputGain * a.gridKneeInverse;
    const auto denominatorOffsetA = gridOffsetA * a.gridKneeInverse + one;

    // The tone filter's next state is plateA x toneSlope + (tone x toneKeep - toneShift).
    const auto toneCoef = P::load (stages.toneCoef);
    const auto toneSlope = a.normalisation * toneCoef;
    const auto toneKeep = one - toneCoef;
    const auto toneShift = a.quiescentPlate * toneSlope;
    const auto toneSlopeNegativeInverse = zero - one / toneSlope;

    const auto sagAttack = P::load (stages.sagAttack);
    const auto sagRelease = P::load (stages.sagRelease);
    const auto attackKeep = one - sagAttack;
    const auto releaseKeep = one - sagRelease;
    auto tone = P::load (stages.toneState);
    auto sagState = P::load (stages.sagState);
    auto sagDepth = P::load (stages.sagDepth);

    for (int base = 0; base < run.numBase; ++base)
    {
        const int first = 4 * base;
        const int last = base == run.numBase - 1 ? run.numSamples : (first + 4 < run.numSamples ? first + 4 : run.numSamples);

        const auto supplyBase = P::set1 (run.supplyBase[base]);
        const auto bias = P::set1 (run.bias[base]);
        const auto stage2Gain = P::set1 (run.stage2Gain[base]);
        const auto sag = P::set1 (run.sag[base]);
        const bool kneeless = run.knee[base] == 0.0f;
        const auto knee = P::set1 (run.knee[base]);
        const auto drive = P::load (run.drive + base * stride);
        const auto envelope = P::load (run.envelope + base * stride);

        const auto supplyA = lookup.supplyLine (supplyBase * supplyRatioA);
        const auto supplyB = lookup.supplyLine (supplyBase);
        const auto supplyAB = lookup.pairedLine (supplyA, supplyB);

        // The bias shift and the drive as lines in the sag depth.
        const auto delta0 = bias * envelope * phiInverse;
        const auto deltaSlope = delta0 * sagBiasBoost;
        const auto driveSlope = zero - drive * sagDriveDepth;
        const auto quadraticPositiveA = deltaSlope * driveSlope * denominatorPositiveA;
        const auto quadraticNegativeA = deltaSlope * driveSlope * denominatorNegativeA;

        // Triode B's column and conduction denominator as lines in its input w (the tone,
        // soft-limited, less the bias shift), the stage-2 gain and the polarity's half-wave gains
        // included; with no knee, w is itself a line in triode A's plate.
        const auto gridPositiveB = stage2Gain * P::set1 (run.gainPositiveB[base]) * b.inputGain;
        const auto gridNegativeB = stage2Gain * P::set1 (run.gainNegativeB[base]) * b.inputGain;
        const auto columnOffsetB = (b.gridBias - lookup.gridMin) * columnsPerVolt;
        const auto denominatorOffsetB = b.gridBias * b.gridKneeInverse + one;
        const HalfWaveLine<P> columnB { gridPositiveB * columnsPerVolt, gridNegativeB * columnsPerVolt, columnOffsetB, columnOffsetB };
        const HalfWaveLine<P> denominatorB { gridPositiveB * b.gridKneeInverse, gridNegativeB * b.gridKneeInverse,
                                             denominatorOffsetB, denominatorOffsetB };
        const auto plateColumnPositiveB = columnB.slopePositive * toneSlope;
        const auto plateColumnNegativeB = columnB.slopeNegative * toneSlope;

        const auto depthAttackSwing = sag * attackKeep * b.normalisation;
        const auto depthAttackState = sag * sagAttack;
        const auto depthReleaseSwing = sag * releaseKeep * b.normalisation;
        const auto depthReleaseState = sag * sagRelease;

        for (int i = first; i < last; ++i)
        {
            const auto v = P::load (run.in + i * stride);
            const auto sigma = sagDepth;
            typename TableLookup<Isa, R>::Row rowA, rowB;

            if constexpr (Isa::pairedHalves && R == 1)
            {
                rowA = lookup.template row<highOnly> (supplyAB, P { { Isa::lowHalves (sigma.v[0], sigma.v[0]) } });
                rowB = lookup.upperHalf (rowA);
            }
            else
            {
                rowA = lookup.template row<highOnly> (supplyA, sigma);
                rowB = lookup.template row<highOnly> (supplyB, sigma);
            }

            // A knee of 0 passes the sample unchanged (the single-band path), as the scalar step.
            // The drive is positive, so u's sign is the half-wave of triode A's input u x drive.
            const auto limitedV = kneeless ? v : v / (lanesAbs (v) * knee + one);
            const auto u0 = limitedV + delta0;
            const auto u = u0 + deltaSlope * sigma;
            const auto x = u * (drive + driveSlope * sigma);
            const auto positiveA = lanesGreaterOrEqual (u, zero);
            const auto columnA = select (positiveA, x * columnPositiveA + columnOffsetA, x * columnNegativeA + columnOffsetA);

            // The conduction denominator x k + offset written out as a quadratic in the sag depth,
            // so that the division starts three steps after it.
            lastColumnA = conductionA.column (columnA, [&]
            {
                const auto sigmaSquared = sigma * sigma;
                const auto linear = u0 * driveSlope + deltaSlope * drive;
                const auto constant = u0 * drive;
                return select (positiveA,
                               quadraticPositiveA * sigmaSquared + (linear * denominatorPositiveA * sigma + (constant * denominatorPositiveA + denominatorOffsetA)),
                               quadraticNegativeA * sigmaSquared + (linear * denominatorNegativeA * sigma + (constant * denominatorNegativeA + denominatorOffsetA)));
            });
            const auto plateA = lookup.template plate<highOnly> (lastColumnA, rowA, inside);

            const auto delta = delta0 + deltaSlope * sigma;
            const auto toneBefore = tone;
            tone = ((plateA - a.quiescentPlate) * a.normalisation - tone) * toneCoef + tone;

            if (kneeless)
            {
                // w = plateA x toneSlope + shift, at or above 0 from plateA = -shift / toneSlope.
                const auto shift = toneBefore * toneKeep - toneShift - delta;
                const auto positive = lanesGreaterOrEqual (plateA, shift * toneSlopeNegativeInverse);
                const auto column = select (positive, plateA * plateColumnPositiveB + (shift * columnB.slopePositive + columnOffsetB),
                                            plateA * plateColumnNegativeB + (shift * columnB.slopeNegative + columnOffsetB));
                lastColumnB = conductionB.column (column,
                                                  [&] { return denominatorB.through (toneSlope, shift).at (plateA, positive); });
            }
            else
            {
                const auto w = tone / (lanesAbs (tone) * knee + one) - delta;
                const auto positive = lanesGreaterOrEqual (w, zero);
                lastColumnB = conductionB.column (columnB.at (w, positive), [&] { return denominatorB.at (w, positive); });
            }

            const auto plateB = lookup.template plate<highOnly> (lastColumnB, rowB, inside);
            const auto swingB = plateB - b.quiescentPlate;
            const auto yB = swingB * b.normalisation;

            // Attack and release both worked out, then the choice; the next depth, sag x the
            // follower's state, straight from the swing. NaN clamps to 0 (the operand order sees
            // to it), so a NaN never reaches the supply.
            const auto level = lanesAbs (yB);
            const auto swing = lanesAbs (swingB);
            const auto attack = lanesGreater (level, sagState);
            const auto depth = select (attack, depthAttackSwing * swing + depthAttackState * sagState,
                                       depthReleaseSwing * swing + depthReleaseState * sagState);
            sagState = select (attack, attackKeep * level + sagAttack * sagState, releaseKeep * level + sagRelease * sagState);
            sagDepth = lanesMax (lanesMin (one, depth), zero);

            a.lastPlate = plateA;
            a.lastSupply = rowA.supply;
            b.lastPlate = plateB;
            b.lastSupply = rowB.supply;
            yB.store (run.out + i * stride);
        }
    }

    const auto voltsPerColumn = one / columnsPerVolt;
    a.lastGrid = lastColumnA * voltsPerColumn + lookup.gridMin;
    b.lastGrid = lastColumnB * voltsPerColumn + lookup.gridMin;
    a.storeTo (stages.triodeA);
    b.storeTo (stages.triodeB);
    tone.store (stages.toneState);
    sagState.store (stages.sagState);
    sagDepth.store (stages.sagDepth);
}

/** Whether every supply of the run stays in the high table at any sag depth. The supply falls as
    the depth rises, so it is enough that it does at full depth, worked out as the kernel does:
    then no lane ever picks the low table. (Starve leaves the supply high, as by default, or not.) */
inline bool suppliesStayHigh (const zeqgrit::lanes::TriodeLaneTables& tables, const zeqgrit::lanes::TriodeLaneRun& run)
{
    const auto staysHigh = [&] (float supply) { return ! (supply + (0.0f - supply * laneSagSupplyDepth) * 1.0f < tables.lowSupplyMax); };

    for (int base = 0; base < run.numBase; ++base)
        if (! staysHigh (run.supplyBase[base] * laneTriodeASupplyRatio) || ! staysHigh (run.supplyBase[base]))
            return false;

    return true;
}

template <class Isa, int R>
void twinTriodeRun (zeqgrit::lanes::TriodeLaneStages& stages, const zeqgrit::lanes::TriodeLaneTables& tables,
                    const zeqgrit::lanes::TriodeLaneRun& run)
{
    if (suppliesStayHigh (tables, run))
        twinTriodeSteps<Isa, R, true> (stages, tables, run);
    else
        twinTriodeSteps<Isa, R, false> (stages, tables, run);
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
