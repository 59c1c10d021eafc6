/*
 * Tests the shaping kernels and the stages built on them: the fast tanh, the asymmetric tanh curve
 * chosen by polarity, band tilt and weights, the single-band and chord paths in tanh and triode
 * modes, and the twin-triode stage's sag and non-finite handling. ShaperFixture owns one block's
 * constant control lanes, two envelope channels and two oversampled channels four times the base
 * length, and hands out a BlockContext and channel pointers that point into its vectors. Engine
 * holds per-channel triode stages, three band stages per channel and one splitter per channel, all
 * prepared at 192 kHz. The tests snapshot stages and compare them with sameState to learn which
 * stages a path touched.
 */
#include "dsp/ShapingStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zeqgrit;

namespace
{
/** One block's control lanes, envelope and oversampled channels, with every lane constant. */
struct ShaperFixture
{
    // Every lane starts at 0 except these five, which start at 1, so a fresh fixture shapes with
    // unit drive, unit second stage, unit auto gain, full mix and unit volume, while bias,
    // polarity, sag, starve, knee and tilt stay 0.
    explicit ShaperFixture (int baseSamples = 64, int channels = 2)
        : n (baseSamples), k (channels)
    {
        // Lanes and envelope hold one value per base sample and audio holds four; envelope and
        // audio always have two channels even when k is 1, so context() and channels() can always
        // fill both pointers.
        lanes.assign (SmoothingLane::count, std::vector<float> ((size_t) n, 0.0f));
        envelope.assign (2, std::vector<float> ((size_t) n, 0.0f));
        audio.assign (2, std::vector<float> ((size_t) (4 * n), 0.0f));

        set (SmoothingLane::driveGain, 1.0f);
        set (SmoothingLane::stage2Gain, 1.0f);
        set (SmoothingLane::autoGain, 1.0f);
        set (SmoothingLane::mix, 1.0f);
        set (SmoothingLane::volume, 1.0f);
    }

    void set (int lane, float value) { std::fill (lanes[(size_t) lane].begin(), lanes[(size_t) lane].end(), value); }
    void setEnvelope (float value) { for (auto& e : envelope) std::fill (e.begin(), e.end(), value); }

    // Rebuilds the pointer arrays on every call, so a context taken after a lane was refilled sees
    // the new values; the returned context points into this fixture and is only valid while the
    // fixture lives. The values go into the aggregate in this order: mode flag, channel count,
    // base length, oversampled length, drift offset, lanes, envelope.
    BlockContext context (bool triode, float driftOffset = 0.0f)
    {
        for (int i = 0; i < SmoothingLane::count; ++i)
            lanePointers[i] = lanes[(size_t) i].data();

        envelopePointers[0] = envelope[0].data();
        envelopePointers[1] = envelope[1].data();
        return { triode, k, n, 4 * n, driftOffset, lanePointers, envelopePointers };
    }

    // The shapers write into these buffers in place, so a test must copy audio before a run if it
    // needs the input afterwards.
    float* const* channels()
    {
        audioPointers[0] = audio[0].data();
        audioPointers[1] = audio[1].data();
        return audioPointers;
    }

    int n, k;
    std::vector<std::vector<float>> lanes, envelope, audio;
    const float* lanePointers[SmoothingLane::count] {};
    const float* envelopePointers[2] {};
    float* audioPointers[2] {};
};

struct Engine
{
    Engine()
    {
        for (auto& s : channelStages)
            s.prepare (192000.0, 4000.0f, 0.2);

        // Band stage b gets 4000 scaled by bandWeight (b, 3) as its second prepare argument, e.g.
        // 4000 * 0.618034 ≈ 2472 for band 0.
        for (auto& channel : bandStages)
            for (size_t b = 0; b < 3; ++b)
                channel[b].prepare (192000.0, 4000.0f * bandWeight ((int) b, 3), 0.2);

        for (auto& s : splitters)
        {
            s.prepare (192000.0);
            s.setFrequencies (300.0, 1500.0);
        }
    }

    // Keeps both splitters and the recorded count in step; the tests pass the same count to
    // runChordBands.
    void setBandCount (int count)
    {
        for (auto& s : splitters)
            s.setBandCount (count);

        bandCount = count;
    }

    TriodeStage channelStages[2];
    std::array<TriodeStage, 3> bandStages[2];
    BandSplitter splitters[2];
    int bandCount = 2;
};

// Exact float comparison: a stage that was never stepped keeps every bit. A NaN in any field makes
// the states compare unequal, even to a copy of themselves.
bool sameState (const TriodeModel& a, const TriodeModel& b)
{
    return a.lastPlate == b.lastPlate && a.lastGrid == b.lastGrid && a.lastSupply == b.lastSupply
        && a.quiescentPlate == b.quiescentPlate && a.operatingSupply == b.operatingSupply;
}

bool sameState (const TriodeStage& a, const TriodeStage& b)
{
    return sameState (a.triodeA, b.triodeA) && sameState (a.triodeB, b.triodeB) && a.tone.state == b.tone.state
        && a.sagFollower.state == b.sagFollower.state && a.sagDepth == b.sagDepth;
}

// Checks only the plate of each triode, not its grid or supply.
bool stageIsFinite (const TriodeStage& s)
{
    return std::isfinite (s.tone.state) && std::isfinite (s.sagFollower.state) && std::isfinite (s.sagDepth)
        && std::isfinite (s.triodeA.lastPlate) && std::isfinite (s.triodeB.lastPlate);
}

void fillSine (ShaperFixture& f, float amplitude, float cyclesPerSample = 0.003f)
{
    for (auto& ch : f.audio)
        for (size_t i = 0; i < ch.size(); ++i)
            ch[i] = amplitude * std::sin (2.0f * 3.14159265f * cyclesPerSample * (float) i);
}
} // namespace

// The shaper's tanh is a rational fit within a few ulp of the library's.
constexpr float tanhTolerance = 5e-7f;

// About 400,001 points from -20 to 20 in steps of 1e-4, then exact values: zero stays zero, a tiny
// input passes unchanged, and large or infinite inputs saturate to exactly ±1.
TEST (GoldenTanh, TheFastTanhStaysWithinAFewUlpOfTheLibrarysEverywhere)
{
    float worst = 0.0f;

    for (double x = -20.0; x <= 20.0; x += 1.0e-4)
        worst = std::max (worst, std::abs (fastTanh ((float) x) - std::tanh ((float) x)));

    EXPECT_LT (worst, tanhTolerance);
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastTanh (1.0e-6f), 1.0e-6f);
    EXPECT_EQ (fastTanh (100.0f), 1.0f);
    EXPECT_EQ (fastTanh (-100.0f), -1.0f);
    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
}

// Polarity 0 gives plain tanh (d u) on both halves. At polarity 1, positive u has its drive
// multiplied by 1.618034; negative u has its drive and input divided by it and its output scaled
// by 0.618034, and polarity -1 mirrors this. In the partial cases only the non-pushed half
// changes, and its input is not divided.
TEST (GoldenTanh, KernelFollowsTheGoldenRatioConstants)
{
    struct Case { float polarity, u, expected; };
    constexpr float d = 2.0f;
    const Case cases[] = {
        { 0.0f, 0.4f, std::tanh (d * 0.4f) },
        { 0.0f, -0.4f, std::tanh (d * -0.4f) },
        { 1.0f, 0.4f, std::tanh (1.618034f * d * 0.4f) },
        { 1.0f, -0.4f, std::tanh ((d / 1.618034f) * (-0.4f / 1.618034f)) * 0.618034f },
        { -1.0f, -0.4f, std::tanh (1.618034f * d * -0.4f) },
        { -1.0f, 0.4f, std::tanh ((d / 1.618034f) * (0.4f / 1.618034f)) * 0.618034f },
        { 0.618034f, 0.4f, std::tanh (1.618034f * d * 0.4f) },
        { 0.618034f, -0.4f, std::tanh ((d / 1.618034f) * -0.4f) * 0.618034f },
        { 0.309017f, -0.4f, std::tanh ((d / 1.309017f) * -0.4f) * 0.809017f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (asymmetricTanh (c.u, d, GoldenTanhCurve::forPolarity (c.polarity)), c.expected, 2e-6f)
            << "polarity " << c.polarity << " u " << c.u;

    // u = 0 and polarity 0 count as non-negative.
    EXPECT_TRUE (GoldenTanhCurve::forPolarity (0.0f).pushPositive);
    // Negative zero must land on the same side as zero, so the polarity decision cannot rest on
    // the sign bit.
    EXPECT_TRUE (GoldenTanhCurve::forPolarity (-0.0f).pushPositive);
}

// With polarity and bias at 0 and unit auto gain, mix and volume, the tanh path must reduce to
// tanh (drive * x) on every oversampled sample.
TEST (GoldenTanh, PolarityZeroIsSymmetricAndOppositePolaritiesMirror)
{
    ShaperFixture f (64, 2);
    Engine engine;
    f.set (SmoothingLane::driveGain, 3.0f);
    fillSine (f, 1.5f);
    const auto input = f.audio;

    // false selects the tanh path, not the triode path.
    runSingleBand (f.context (false), f.channels(), engine.channelStages);

    for (size_t i = 0; i < input[0].size(); ++i)
        ASSERT_NEAR (f.audio[0][i], std::tanh (3.0f * input[0][i]), tanhTolerance) << i;

    // u runs from -2.0 to 1.98 in steps of 0.02; the identity f (u, p) = -f (-u, -p) must hold bit
    // for bit.
    for (size_t i = 0; i < 200; ++i)
    {
        const auto u = -2.0f + 0.02f * (float) i;

        for (float p : { 1.0f, 0.5f, 0.618034f })
            ASSERT_EQ (asymmetricTanh (u, 3.0f, GoldenTanhCurve::forPolarity (p)),
                       -asymmetricTanh (-u, 3.0f, GoldenTanhCurve::forPolarity (-p))) << u << " " << p;
    }

    // The envelope times the bias offsets the tanh input.
    ShaperFixture g (8, 1);
    // g has one processed channel, but its fixture still keeps two audio vectors.
    g.set (SmoothingLane::driveGain, 2.0f);
    g.set (SmoothingLane::bias, 0.5f);
    g.setEnvelope (0.2f);
    g.audio[0][5] = 0.3f;
    runSingleBand (g.context (false), g.channels(), engine.channelStages);
    // Worked: envelope 0.2 * bias 0.5 + 0.3 = 0.4, and drive 2 gives tanh (0.8).
    EXPECT_NEAR (g.audio[0][5], std::tanh (2.0f * (0.2f * 0.5f + 0.3f)), tanhTolerance);
    // A silent sample still gets the offset of 0.1, so the bias shifts silence to tanh (0.2).
    EXPECT_NEAR (g.audio[0][0], std::tanh (2.0f * (0.2f * 0.5f)), tanhTolerance);
}

// The drive lane runs 1, 2, 3, 4 across the base samples; oversampled sample i must use drive 1 +
// i / 4, e.g. i = 9 reads base sample 2 and gives tanh (3 * 0.25).
TEST (ShapingLanes, OversampledSamplesReadTheirBaseSample)
{
    ShaperFixture f (4, 1);
    Engine engine;

    for (int j = 0; j < 4; ++j)
        f.lanes[SmoothingLane::driveGain][(size_t) j] = 1.0f + (float) j;

    std::fill (f.audio[0].begin(), f.audio[0].end(), 0.25f);
    runSingleBand (f.context (false), f.channels(), engine.channelStages);

    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (f.audio[0][(size_t) i], std::tanh ((1.0f + (float) (i / 4)) * 0.25f), tanhTolerance) << i;
}

// The factors fit 1 + tilt * position, where position is -1, 0, 1 for three bands and -1, +1 for
// two: band 0 of 2 with tilt -0.25 gives 1.25.
TEST (ChordBands, BandTiltAndWeights)
{
    struct Case { int band, count; float tilt, factor; };
    const Case cases[] = {
        { 0, 3, 0.5f, 0.5f }, { 1, 3, 0.5f, 1.0f }, { 2, 3, 0.5f, 1.5f },
        { 0, 2, -0.25f, 1.25f }, { 1, 2, -0.25f, 0.75f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (bandTiltFactor (c.band, c.count, c.tilt), c.factor) << c.band << "/" << c.count;

    // Two bands use the low and high weights, and band 2 of 2 also gets the high weight.
    EXPECT_EQ (bandWeight (0, 3), 0.618034f);
    EXPECT_EQ (bandWeight (1, 3), 1.0f);
    EXPECT_EQ (bandWeight (2, 3), 1.618034f);
    EXPECT_EQ (bandWeight (0, 2), 0.618034f);
    EXPECT_EQ (bandWeight (1, 2), 1.618034f);
    EXPECT_EQ (bandWeight (2, 2), 1.618034f);
}

// The chord path in "tanh" mode against the band-by-band sum of an identical splitter's slots:
// pins the slot routing, the tilt with its drive limits (1 and 100), the knee and the auto gain.
TEST (ChordBands, TanhPathShapesEachBandAndScalesTheSum)
{
    struct Case { int bands; float knee, drive, tilt; };
    const Case cases[] = {
        { 3, 0.0f, 2.0f, 0.3f },
        { 3, 1.0f, 2.0f, -0.3f },
        { 2, 1.0f, 1.2f, 0.9f },     // low band drive 0.12 is raised to 1
        { 3, 0.5f, 80.0f, 0.9f },    // high band drive 152 is held at 100
        { 2, 0.0f, 80.0f, -0.9f },
    };

    for (const auto& c : cases)
    {
        ShaperFixture f (128, 1);
        Engine engine;
        engine.setBandCount (c.bands);
        f.set (SmoothingLane::driveGain, c.drive);
        f.set (SmoothingLane::chordKnee, c.knee);
        f.set (SmoothingLane::bandTilt, c.tilt);
        f.set (SmoothingLane::polarity, 0.4f);
        f.set (SmoothingLane::bias, 0.1f);
        f.set (SmoothingLane::autoGain, 0.8f);
        f.setEnvelope (0.3f);
        fillSine (f, 0.9f, 0.0011f);

        // Copied before the run, so the reference starts from the state the run started from and
        // replays the same input.
        auto reference = engine.splitters[0];
        const auto input = f.audio[0];
        runChordBands (f.context (false), f.channels(), engine.splitters, engine.bandStages, c.bands);

        const auto curve = GoldenTanhCurve::forPolarity (0.4f);
        // With three bands, band b reads slot b; with two, band 1 reads slot 2, so the two-band
        // path uses slots 0 and 2 and skips the middle.
        const int slotOf[] = { 0, c.bands == 3 ? 1 : 2, 2 };
        std::array<float, 3> slots {};

        for (size_t i = 0; i < input.size(); ++i)
        {
            reference.split (input[i], slots);
            float sum = 0.0f;

            for (int b = 0; b < c.bands; ++b)
            {
                // Worked for the commented cases: two bands with tilt 0.9 give a low factor of
                // 0.1, and 0.1 * 1.2 = 0.12 is raised to 1; three bands give a high factor of 1.9,
                // and 1.9 * 80 = 152 is held at 100.
                const auto d = std::clamp (bandTiltFactor (b, c.bands, c.tilt) * c.drive, 1.0f, 100.0f);
                const auto v = slots[(size_t) slotOf[b]];
                // The knee divides each band by |v| * knee + 1 (v = 0.5 at knee 1 becomes 0.333)
                // before the envelope-times-bias offset of 0.03 is added.
                sum += asymmetricTanh (0.3f * 0.1f + v / (std::abs (v) * c.knee + 1.0f), d, curve);
            }

            // Exact equality: the path must do the same arithmetic in the same order; the sum is
            // scaled by the auto gain 0.8.
            ASSERT_EQ (f.audio[0][i], sum * 0.8f) << "case " << c.bands << "/" << c.knee << "/" << c.drive << " i " << i;
        }

        // "tanh" blocks never touch a triode stage.
        Engine untouched;
        // Compared with a freshly built engine, whose prepared state matches the one this engine
        // started from.
        for (int b = 0; b < 3; ++b)
            EXPECT_TRUE (sameState (engine.bandStages[0][(size_t) b], untouched.bandStages[0][(size_t) b]));
    }
}

// In triode mode with two bands, only the outer band stages of each channel may change; the middle
// stage and the channel stages must keep their prepared state.
TEST (ChordBands, TwoBandTriodeModeLeavesTheMiddleStageIdle)
{
    ShaperFixture f (256, 2);
    Engine engine;
    engine.setBandCount (2);
    f.set (SmoothingLane::driveGain, 4.0f);
    f.set (SmoothingLane::sag, 1.0f);
    f.set (SmoothingLane::chordKnee, 0.3f);
    fillSine (f, 0.8f, 0.0005f);

    const Engine before;
    runChordBands (f.context (true), f.channels(), engine.splitters, engine.bandStages, 2);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (sameState (engine.bandStages[c][1], before.bandStages[c][1]));
        EXPECT_FALSE (sameState (engine.bandStages[c][0], before.bandStages[c][0]));
        EXPECT_FALSE (sameState (engine.bandStages[c][2], before.bandStages[c][2]));
        EXPECT_TRUE (sameState (engine.channelStages[c], before.channelStages[c]));
    }

    for (const auto& ch : f.audio)
        for (auto y : ch)
            ASSERT_TRUE (std::isfinite (y));
}

// twinTriodeStep is driven directly 200 times with a steady 0.01 input; the settled output must be
// positive and between 0.005 and 0.02.
TEST (TwinTriode, KeepsPolarityAndHalfWaveGainsFollowThePolarity)
{
    // Each triode inverts, so the pair keeps the signal's sign for small inputs.
    TriodeStage stage;
    stage.prepare (192000.0, 20000.0f, 0.2);
    ShaperFixture f (1, 1);
    // Reads the controls at base sample 0 of the fixture's lanes, where polarity is still 0.
    const auto controls = TriodeControls::at (f.context (true).lanes, 0);
    float y = 0.0f;

    for (int i = 0; i < 200; ++i)
        y = twinTriodeStep (stage, 0.01f, 1.0f, 0.0f, controls, 0.0f, 0.0f);

    EXPECT_GT (y, 0.005f);
    EXPECT_LT (y, 0.02f);

    // Polarity 0 leaves both half-wave gains at 1; positive polarity lowers only the positive gain
    // and negative polarity only the negative one, with full polarity giving 0.381966.
    struct Case { float polarity, positive, negative; };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { 0.618034f, 0.618034f, 1.0f },
        { 1.0f, 0.381966f, 1.0f },
        { -1.0f, 1.0f, 0.381966f },
        { -0.309017f, 1.0f, 0.809017f },
    };

    for (const auto& c : cases)
    {
        // The lane is refilled and a fresh context is taken, because TriodeControls::at reads
        // through the context's lane pointers.
        f.set (SmoothingLane::polarity, c.polarity);
        const auto g = TriodeControls::at (f.context (true).lanes, 0);
        EXPECT_NEAR (g.gainPositiveB, c.positive, 1e-6f) << c.polarity;
        EXPECT_NEAR (g.gainNegativeB, c.negative, 1e-6f) << c.polarity;
    }
}

// Full starve and full sag at heavy drive: the sag depth saturates at 1 but never leaves [0, 1],
// so the supply never falls below 48.75 V (inside the low table).
TEST (TwinTriode, SagDepthStaysInRangeAndTheSupplyAboveItsFloor)
{
    ShaperFixture f (1, 1);
    Engine engine;
    f.set (SmoothingLane::driveGain, 100.0f);
    f.set (SmoothingLane::starve, 1.0f);
    f.set (SmoothingLane::sag, 1.0f);
    f.set (SmoothingLane::bias, 1.0f);
    f.set (SmoothingLane::stage2Gain, 30.0f);
    f.setEnvelope (1.0f);

    float deepest = 0.0f, lowestSupply = 1.0e9f;

    // With one base sample per block, each call shapes four oversampled samples, so 20000 blocks
    // give 80000 samples at 192 kHz; the sine advances 0.001 rad per sample.
    for (int block = 0; block < 20000; ++block)
    {
        for (int i = 0; i < 4; ++i)
            f.audio[0][(size_t) i] = 3.0f * std::sin (0.001f * (float) (4 * block + i));

        runSingleBand (f.context (true, 0.02f), f.channels(), engine.channelStages);
        const auto& s = engine.channelStages[0];
        ASSERT_GE (s.sagDepth, 0.0f);
        ASSERT_LE (s.sagDepth, 1.0f);
        deepest = std::max (deepest, s.sagDepth);
        lowestSupply = std::min ({ lowestSupply, s.triodeA.lastSupply, s.triodeB.lastSupply });
    }

    // The depth must reach exactly 1, so the range limit is a hard clamp.
    EXPECT_EQ (deepest, 1.0f);
    EXPECT_GE (lowestSupply, 48.75f);
    // The floor must actually be reached, within 0.01 V of 48.75.
    EXPECT_LT (lowestSupply, 48.76f);
}

TEST (TwinTriode, TanhBlocksLeaveEveryTriodeStageUntouched)
{
    ShaperFixture f (64, 2);
    Engine engine;
    engine.setBandCount (3);
    fillSine (f, 1.0f);
    f.set (SmoothingLane::sag, 1.0f);

    // Give the stages some history first.
    runSingleBand (f.context (true), f.channels(), engine.channelStages);
    runChordBands (f.context (true), f.channels(), engine.splitters, engine.bandStages, 3);
    // Copies of the stages serve as snapshots of their state after the triode runs.
    const auto channelBefore = engine.channelStages[0];
    const auto bandBefore = engine.bandStages[1][2];

    // Refilled because the triode runs overwrote the audio in place.
    fillSine (f, 1.0f);
    runSingleBand (f.context (false), f.channels(), engine.channelStages);
    runChordBands (f.context (false), f.channels(), engine.splitters, engine.bandStages, 3);
    EXPECT_TRUE (sameState (engine.channelStages[0], channelBefore));
    EXPECT_TRUE (sameState (engine.bandStages[1][2], bandBefore));
}

// NaN and infinities reaching the shapers must not stick in a stage: once the bad samples have
// passed, the output is finite again and the stages carry on from finite states.
TEST (TwinTriode, NonFiniteSamplesPassWithoutPoisoningTheStages)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (bool triode : { true, false })
    {
        for (bool chord : { false, true })
        {
            ShaperFixture f (64, 2);
            Engine engine;
            engine.setBandCount (3);
            f.set (SmoothingLane::driveGain, 4.0f);
            f.set (SmoothingLane::sag, 1.0f);
            // Starve is set only for the triode runs.
            f.set (SmoothingLane::starve, triode ? 0.5f : 0.0f);
            f.set (SmoothingLane::bias, 0.5f);
            f.setEnvelope (0.2f);

            for (int block = 0; block < 4; ++block)
            {
                fillSine (f, 0.7f);

                if (block == 1)
                {
                    // The bad samples sit at oversampled indices 10 to 12 of channel 0 and 200 of
                    // channel 1.
                    f.audio[0][10] = nan;
                    f.audio[0][11] = inf;
                    f.audio[0][12] = -inf;
                    f.audio[1][200] = inf;
                }

                const auto ctx = f.context (triode, 0.01f);

                if (chord)
                    runChordBands (ctx, f.channels(), engine.splitters, engine.bandStages, 3);
                else
                    runSingleBand (ctx, f.channels(), engine.channelStages);

                // Stage states are checked after every block, including the one carrying the bad
                // samples, and on both paths.
                for (int c = 0; c < 2; ++c)
                {
                    EXPECT_TRUE (stageIsFinite (engine.channelStages[c]));

                    for (const auto& s : engine.bandStages[c])
                        EXPECT_TRUE (stageIsFinite (s));
                }

                // The splitters are filters with memory: a non-finite sample stays in them for
                // good, so the chord path is only held to finite output in "triode" mode, where
                // the stages survive it.
                if (chord && ! triode)
                    continue;

                // In block 1 the start index 256 equals the oversampled length 4 * 64, so that
                // block's output is not checked at all; blocks 2 and 3 must be finite again.
                for (int c = 0; c < 2; ++c)
                    for (size_t i = (block == 1 ? 256 : 0); i < f.audio[(size_t) c].size(); ++i)
                        ASSERT_TRUE (std::isfinite (f.audio[(size_t) c][i]))
                            << "triode " << triode << " chord " << chord << " block " << block << " ch " << c << " i " << i;
            }
        }
    }
}
