// The shapers' vector kernels, forced one instruction set at a time, against the scalar
// twin-triode step and golden-ratio tanh they stand in for.

#include "dsp/ShapingStages.h"
#include "dsp/TriodeLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zeqgrit;

namespace
{
// The instruction sets against each other, and the golden-ratio tanh against the scalar kernel:
// each rounds as the other does, so they agree far inside this.
constexpr float pathTolerance = 1e-6f;

// The twin-triode kernels against the scalar step, which rounds at other places.
constexpr float stepTolerance = 1e-5f;

/** One long render's control lanes, envelopes and input, every lane moving through its range:
    the polarity changes sign, the supply crosses between the two plate-voltage tables, the knee
    sits at exactly 0 for a stretch, and the input reaches grid conduction and rests in silence. */
struct LongRender
{
    LongRender (int baseSamples, int channels)
        : n (baseSamples), k (channels)
    {
        lanes.assign (SmoothingLane::count, std::vector<float> ((size_t) n, 0.0f));
        envelope.assign (2, std::vector<float> ((size_t) n, 0.0f));
        input.assign (2, std::vector<float> ((size_t) (4 * n), 0.0f));

        for (int j = 0; j < n; ++j)
        {
            const auto t = (float) j / (float) n;
            const auto slow = std::sin (6.2831853f * 3.0f * t);
            lane (SmoothingLane::driveGain)[j] = 1.0f + 19.0f * t * t;
            lane (SmoothingLane::polarity)[j] = std::sin (6.2831853f * 5.0f * t);
            lane (SmoothingLane::bias)[j] = 0.25f + 0.25f * slow;
            lane (SmoothingLane::stage2Gain)[j] = 1.5f + std::sin (6.2831853f * 2.0f * t);
            lane (SmoothingLane::sag)[j] = 0.5f + 0.5f * std::sin (6.2831853f * 7.0f * t);
            lane (SmoothingLane::starve)[j] = 0.5f + 0.5f * std::sin (6.2831853f * 4.0f * t);
            lane (SmoothingLane::bandTilt)[j] = std::sin (6.2831853f * 1.5f * t);
            lane (SmoothingLane::chordKnee)[j] = t < 0.2f ? 0.0f : 0.5f + 0.5f * slow;
            lane (SmoothingLane::autoGain)[j] = 0.8f + 0.2f * slow;

            for (int c = 0; c < 2; ++c)
                envelope[(size_t) c][(size_t) j] = 0.3f + 0.2f * std::sin (6.2831853f * (2.0f + (float) c) * t);
        }

        for (int c = 0; c < 2; ++c)
        {
            auto& x = input[(size_t) c];

            for (size_t i = 0; i < x.size(); ++i)
            {
                const auto t = (float) i / (float) x.size();
                const auto level = t > 0.45f && t < 0.5f ? 0.0f : 0.3f + 2.5f * t;
                x[i] = level * (std::sin (0.0021f * (float) i * (1.0f + 0.3f * (float) c)) + 0.3f * std::sin (0.037f * (float) i));
            }
        }

        for (int i = 0; i < SmoothingLane::count; ++i)
            lanePointers[i] = lanes[(size_t) i].data();

        envelopePointers[0] = envelope[0].data();
        envelopePointers[1] = envelope[1].data();
    }

    float* lane (int index) { return lanes[(size_t) index].data(); }

    BlockContext context (bool triode) const { return { triode, k, n, 4 * n, 0.013f, lanePointers, envelopePointers }; }

    int n, k;
    std::vector<std::vector<float>> lanes, envelope, input;
    const float* lanePointers[SmoothingLane::count] {};
    const float* envelopePointers[2] {};
};

/** The triode stages of one path: the single band's channel stages (a band count of 1), or the
    chord's band stages and splitters. */
struct TriodeEngine
{
    explicit TriodeEngine (int count) : bandCount (count)
    {
        for (auto& s : channelStages)
            s.prepare (192000.0, 4000.0f, 0.15);

        for (auto& channel : bandStages)
            for (size_t b = 0; b < 3; ++b)
                channel[b].prepare (192000.0, 3000.0f * bandWeight ((int) b, 3), 0.15);

        for (auto& s : splitters)
        {
            s.prepare (192000.0);
            s.setFrequencies (250.0, 2000.0);
            s.setBandCount (count > 1 ? count : 2);
        }
    }

    /** One block through the shapers as the road runs them. */
    void run (const BlockContext& ctx, float* const* channels)
    {
        if (bandCount == 1)
            runTriodeChannels (ctx, channels, channelStages.data());
        else
            runChordBands (ctx, channels, splitters, bandStages, bandCount);
    }

    /** The same block written sample by sample with the scalar step. */
    void runScalar (const BlockContext& ctx, float* const* channels)
    {
        const int slotOfBand[3] = { 0, bandCount == 3 ? 1 : 2, 2 };

        for (int i = 0; i < ctx.numOversampled; ++i)
        {
            const auto j = std::min (ctx.numSamples - 1, i / 4);
            const auto controls = TriodeControls::at (ctx.lanes, j);
            const auto drive = ctx.lanes[SmoothingLane::driveGain][j];

            for (int c = 0; c < ctx.numChannels; ++c)
            {
                auto& x = channels[c][i];

                if (bandCount == 1)
                {
                    x = twinTriodeStep (channelStages[(size_t) c], x, drive, 0.0f, controls, ctx.envelope[c][j], ctx.driftOffset);
                    continue;
                }

                std::array<float, 3> slots {};
                splitters[c].split (x, slots);
                auto sum = 0.0f;

                for (int b = 0; b < bandCount; ++b)
                {
                    auto bandDrive = bandTiltFactor (b, bandCount, ctx.lanes[SmoothingLane::bandTilt][j]) * drive;
                    bandDrive = bandDrive < minimumBandDrive ? minimumBandDrive : std::min (bandDrive, maximumBandDrive);
                    const auto slot = (size_t) slotOfBand[b];
                    sum += twinTriodeStep (bandStages[c][slot], slots[slot], bandDrive, ctx.lanes[SmoothingLane::chordKnee][j],
                                           controls, ctx.envelope[c][j], ctx.driftOffset);
                }

                x = sum * ctx.lanes[SmoothingLane::autoGain][j];
            }
        }
    }

    /** The stages that the path moves, channel by channel. */
    std::vector<const TriodeStage*> usedStages (int channels) const
    {
        std::vector<const TriodeStage*> used;

        for (size_t c = 0; c < (size_t) channels; ++c)
        {
            if (bandCount == 1)
                used.push_back (&channelStages[c]);
            else
                for (const auto& stage : bandStages[c])
                    used.push_back (&stage);
        }

        return used;
    }

    std::array<TriodeStage, 2> channelStages;
    std::array<TriodeStage, 3> bandStages[2];
    BandSplitter splitters[2];
    int bandCount;
};

/** The long render through the engine in blocks of the road's size, with the vector kernels or
    with the scalar step. */
std::vector<std::vector<float>> renderThrough (TriodeEngine& engine, const LongRender& render, bool scalar)
{
    constexpr int blockBase = 512;
    auto audio = render.input;

    for (int start = 0; start < render.n; start += blockBase)
    {
        auto ctx = render.context (true);
        const auto n = std::min (blockBase, render.n - start);
        const float* lanePointers[SmoothingLane::count];
        const float* envelopePointers[2] = { render.envelope[0].data() + start, render.envelope[1].data() + start };

        for (int l = 0; l < SmoothingLane::count; ++l)
            lanePointers[l] = render.lanes[(size_t) l].data() + start;

        ctx.numSamples = n;
        ctx.numOversampled = 4 * n;
        ctx.lanes = lanePointers;
        ctx.envelope = envelopePointers;
        float* pointers[2] = { audio[0].data() + 4 * start, audio[1].data() + 4 * start };

        if (scalar)
            engine.runScalar (ctx, pointers);
        else
            engine.run (ctx, pointers);
    }

    return audio;
}

struct TriodePath
{
    int channels, bandCount;

    std::string name() const
    {
        return std::string (channels == 1 ? "mono" : "stereo") + (bandCount == 1 ? " single band" : " " + std::to_string (bandCount) + " bands");
    }
};

// The single band and the chord's two and three bands, mono and stereo: one to six lanes.
const TriodePath triodePaths[] = { { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 }, { 1, 3 }, { 2, 3 } };

/** Equal within the tolerance, or both the same infinity, or both NaN. */
void expectClose (const std::vector<float>& expected, const std::vector<float>& actual, float tolerance, const std::string& what)
{
    ASSERT_EQ (expected.size(), actual.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (expected[i] == actual[i] || (std::isnan (expected[i]) && std::isnan (actual[i])))
            continue;

        ASSERT_NEAR (expected[i], actual[i], tolerance) << what << " sample " << i;
    }
}

void expectNearOrBothNan (float expected, float actual, float tolerance, const std::string& what)
{
    if (! (std::isnan (expected) && std::isnan (actual)))
        EXPECT_NEAR (expected, actual, tolerance) << what;
}

/** The stage states within the tolerance; plate and supply are volts, a few hundred of them. */
void expectSameStage (const TriodeStage& expected, const TriodeStage& actual, float tolerance, const std::string& what)
{
    expectNearOrBothNan (expected.sagDepth, actual.sagDepth, tolerance, what);
    expectNearOrBothNan (expected.sagFollower.state, actual.sagFollower.state, tolerance, what);
    expectNearOrBothNan (expected.tone.state, actual.tone.state, tolerance, what);

    for (auto triode : { &TriodeStage::triodeA, &TriodeStage::triodeB })
    {
        expectNearOrBothNan ((expected.*triode).lastPlate, (actual.*triode).lastPlate, 1000.0f * tolerance, what);
        expectNearOrBothNan ((expected.*triode).lastGrid, (actual.*triode).lastGrid, 10.0f * tolerance, what);
        expectNearOrBothNan ((expected.*triode).lastSupply, (actual.*triode).lastSupply, 1000.0f * tolerance, what);
    }
}

class LaneKernels : public testing::TestWithParam<int>
{
protected:
    void SetUp() override { lanes::useKernels (&lanes::kernelsAt (GetParam())); }
    void TearDown() override { lanes::useKernels (nullptr); }
};
} // namespace

TEST (LaneKernelSets, ThePortableSetIsAlwaysThereAndTheBestComesFirst)
{
    ASSERT_GE (lanes::numKernels(), 1);
    EXPECT_EQ (&lanes::bestKernels(), &lanes::kernelsAt (0));
    EXPECT_EQ (std::string (lanes::kernelsAt (lanes::numKernels() - 1).name), "portable");
    EXPECT_EQ (&lanes::currentKernels(), &lanes::bestKernels());
}

/** An engine after a render, and what it rendered. */
struct Rendered
{
    const TriodeEngine& engine;
    const std::vector<std::vector<float>>& audio;
};

/** Every channel's samples and every stage the path moved agree within the tolerance. */
void expectSameRender (const TriodePath& path, const Rendered& expected, const Rendered& actual, float tolerance, const std::string& what)
{
    for (size_t c = 0; c < (size_t) path.channels; ++c)
        expectClose (expected.audio[c], actual.audio[c], tolerance, what + " channel " + std::to_string (c));

    const auto expectedStages = expected.engine.usedStages (path.channels), actualStages = actual.engine.usedStages (path.channels);

    for (size_t s = 0; s < expectedStages.size(); ++s)
        expectSameStage (*expectedStages[s], *actualStages[s], tolerance, what + " stage " + std::to_string (s));
}

/** The long render with a NaN late in the input: from there the chord's splitter hands NaN to
    every band, and the single band's stages take their cut-off branch lane by lane. */
LongRender longRenderWithNan (int channels)
{
    LongRender render (96000, channels);
    render.input[0][(size_t) (render.n * 4 * 9 / 10)] = std::numeric_limits<float>::quiet_NaN();
    return render;
}

// Two seconds at 192 kHz, so that the sag's feedback has long enough to turn a difference in
// rounding into a visible one. The kernels work each step's table coordinates out in another
// order than the scalar step (fewer steps between one sample's sag and the next), so the two
// agree to within rounding, not bit for bit.
TEST_P (LaneKernels, TriodeStagesFollowTheScalarStepOverALongRender)
{
    for (const auto& path : triodePaths)
    {
        const auto what = std::string (lanes::currentKernels().name) + " " + path.name();
        const auto render = longRenderWithNan (path.channels);
        TriodeEngine scalar (path.bandCount), vector (path.bandCount);
        const auto expected = renderThrough (scalar, render, true);
        const auto actual = renderThrough (vector, render, false);

        expectSameRender (path, { scalar, expected }, { vector, actual }, stepTolerance, what);
    }
}

// Every instruction set runs the same operations in the same order on each lane, so each gives
// the portable set's samples, NaN included.
TEST_P (LaneKernels, EveryInstructionSetGivesThePortableSetsSamples)
{
    for (const auto& path : triodePaths)
    {
        const auto what = std::string (lanes::currentKernels().name) + " " + path.name();
        const auto render = longRenderWithNan (path.channels);
        TriodeEngine portable (path.bandCount), tested (path.bandCount);
        const auto actual = renderThrough (tested, render, false);

        lanes::useKernels (&lanes::kernelsAt (lanes::numKernels() - 1));
        const auto expected = renderThrough (portable, render, false);

        expectSameRender (path, { portable, expected }, { tested, actual }, pathTolerance, what);
        lanes::useKernels (&lanes::kernelsAt (GetParam()));
    }
}

// Block lengths that leave a tail for every vector width, and a NaN and infinities among the
// samples: each lane goes where the scalar kernel goes.
TEST_P (LaneKernels, GoldenTanhMatchesTheScalarKernelForAnyLengthAndNonFiniteSamples)
{
    for (int n : { 1, 3, 37, 64 })
    {
        LongRender render (n, 2);
        render.input[0][1] = std::numeric_limits<float>::quiet_NaN();
        render.input[1][2] = std::numeric_limits<float>::infinity();
        render.input[1][3] = -std::numeric_limits<float>::infinity();

        // A lane's oversampled run may be shorter than 4 N; the last base sample takes the rest.
        for (int oversampled : { 4 * n, 4 * n - 1 })
        {
            auto ctx = render.context (false);
            ctx.numOversampled = oversampled;
            auto expected = render.input, actual = render.input;

            for (size_t c = 0; c < 2; ++c)
            {
                for (int i = 0; i < oversampled; ++i)
                {
                    const auto j = std::min (n - 1, i / 4);
                    const auto curve = GoldenTanhCurve::forPolarity (ctx.lanes[SmoothingLane::polarity][j]);
                    auto& x = expected[c][(size_t) i];
                    x = asymmetricTanh (ctx.envelope[c][j] * ctx.lanes[SmoothingLane::bias][j] + x,
                                        ctx.lanes[SmoothingLane::driveGain][j], curve);
                }
            }

            float* pointers[2] = { actual[0].data(), actual[1].data() };
            goldenTanhShape (ctx, pointers);

            for (size_t c = 0; c < 2; ++c)
                expectClose (expected[c], actual[c], pathTolerance, std::string (lanes::currentKernels().name) + " n " + std::to_string (n)
                                                         + " oversampled " + std::to_string (oversampled));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Available, LaneKernels, testing::Range (0, lanes::numKernels()),
                          [] (const testing::TestParamInfo<int>& info) { return std::string (lanes::kernelsAt (info.param).name); });
