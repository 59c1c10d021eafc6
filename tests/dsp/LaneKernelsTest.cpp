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
// Every path rounds as the scalar code does, so they agree far inside this.
constexpr float pathTolerance = 1e-6f;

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

struct BandEngine
{
    explicit BandEngine (int count) : bandCount (count)
    {
        for (auto& channel : stages)
            for (size_t b = 0; b < 3; ++b)
                channel[b].prepare (192000.0, 3000.0f * bandWeight ((int) b, 3), 0.15);

        for (auto& s : splitters)
        {
            s.prepare (192000.0);
            s.setFrequencies (250.0, 2000.0);
            s.setBandCount (count);
        }
    }

    std::array<TriodeStage, 3> stages[2];
    BandSplitter splitters[2];
    int bandCount;
};

/** The chord path in "triode" mode written sample by sample with the scalar step. */
void scalarChordTriode (const BlockContext& ctx, std::vector<std::vector<float>>& audio, BandEngine& e)
{
    const int slotOfBand[3] = { 0, e.bandCount == 3 ? 1 : 2, 2 };

    for (int i = 0; i < ctx.numOversampled; ++i)
    {
        const auto j = std::min (ctx.numSamples - 1, i / 4);
        const auto controls = TriodeControls::at (ctx.lanes, j);

        for (int c = 0; c < ctx.numChannels; ++c)
        {
            std::array<float, 3> slots {};
            e.splitters[c].split (audio[(size_t) c][(size_t) i], slots);
            auto sum = 0.0f;

            for (int b = 0; b < e.bandCount; ++b)
            {
                auto drive = bandTiltFactor (b, e.bandCount, ctx.lanes[SmoothingLane::bandTilt][j]) * ctx.lanes[SmoothingLane::driveGain][j];
                drive = drive < minimumBandDrive ? minimumBandDrive : std::min (drive, maximumBandDrive);
                const auto slot = (size_t) slotOfBand[b];
                sum += twinTriodeStep (e.stages[c][slot], slots[slot], drive, ctx.lanes[SmoothingLane::chordKnee][j],
                                       controls, ctx.envelope[c][j], ctx.driftOffset);
            }

            audio[(size_t) c][(size_t) i] = sum * ctx.lanes[SmoothingLane::autoGain][j];
        }
    }
}

/** Equal within the tolerance, or both the same infinity, or both NaN. */
void expectClose (const std::vector<float>& expected, const std::vector<float>& actual, const std::string& what)
{
    ASSERT_EQ (expected.size(), actual.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (expected[i] == actual[i] || (std::isnan (expected[i]) && std::isnan (actual[i])))
            continue;

        ASSERT_NEAR (expected[i], actual[i], pathTolerance) << what << " sample " << i;
    }
}

void expectNearOrBothNan (float expected, float actual, float tolerance, const std::string& what)
{
    if (! (std::isnan (expected) && std::isnan (actual)))
        EXPECT_NEAR (expected, actual, tolerance) << what;
}

void expectSameStage (const TriodeStage& expected, const TriodeStage& actual, const std::string& what)
{
    expectNearOrBothNan (expected.sagDepth, actual.sagDepth, pathTolerance, what);
    expectNearOrBothNan (expected.sagFollower.state, actual.sagFollower.state, pathTolerance, what);
    expectNearOrBothNan (expected.tone.state, actual.tone.state, pathTolerance, what);

    for (auto triode : { &TriodeStage::triodeA, &TriodeStage::triodeB })
    {
        expectNearOrBothNan ((expected.*triode).lastPlate, (actual.*triode).lastPlate, 1e-3f, what);   // volts
        expectNearOrBothNan ((expected.*triode).lastGrid, (actual.*triode).lastGrid, pathTolerance, what);
        expectNearOrBothNan ((expected.*triode).lastSupply, (actual.*triode).lastSupply, 1e-3f, what);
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

// Two seconds at 192 kHz in blocks of the road's size, so that the sag's feedback has long enough
// to turn any difference in rounding into a visible one; mono and stereo, two and three bands
// (stereo runs four and six lanes, padded to the vector's width; mono keeps the scalar chains).
TEST_P (LaneKernels, ChordTriodeMatchesTheScalarStepOverALongRender)
{
    constexpr int blockBase = 512;

    for (int channels : { 1, 2 })
    {
        for (int bandCount : { 2, 3 })
        {
            const auto what = std::string (lanes::currentKernels().name) + " channels " + std::to_string (channels)
                            + " bands " + std::to_string (bandCount);
            LongRender render (96000, channels);

            // Late in the render a NaN reaches the splitter, which hands NaN to every band from
            // then on: the stages must take their cut-off branch lane by lane.
            render.input[0][(size_t) (render.n * 4 * 9 / 10)] = std::numeric_limits<float>::quiet_NaN();

            BandEngine scalar (bandCount), vector (bandCount);
            auto expected = render.input, actual = render.input;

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

                std::vector<std::vector<float>> block (2);
                float* pointers[2] {};

                for (size_t c = 0; c < 2; ++c)
                {
                    block[c].assign (expected[c].begin() + 4 * start, expected[c].begin() + 4 * (start + n));
                    pointers[c] = actual[c].data() + 4 * start;
                }

                scalarChordTriode (ctx, block, scalar);

                for (size_t c = 0; c < 2; ++c)
                    std::copy (block[c].begin(), block[c].end(), expected[c].begin() + 4 * start);

                runChordBands (ctx, pointers, vector.splitters, vector.stages, bandCount);
            }

            for (int c = 0; c < channels; ++c)
            {
                expectClose (expected[(size_t) c], actual[(size_t) c], what + " channel " + std::to_string (c));

                for (size_t slot = 0; slot < 3; ++slot)
                    expectSameStage (scalar.stages[c][slot], vector.stages[c][slot], what + " slot " + std::to_string (slot));
            }
        }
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
                expectClose (expected[c], actual[c], std::string (lanes::currentKernels().name) + " n " + std::to_string (n)
                                                         + " oversampled " + std::to_string (oversampled));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Available, LaneKernels, testing::Range (0, lanes::numKernels()),
                          [] (const testing::TestParamInfo<int>& info) { return std::string (lanes::kernelsAt (info.param).name); });
