/*
 * Pins the small DSP building blocks: coefficient values at 48 kHz against reference numbers,
 * cutoff clamping, the envelope follower at rate zero and with zero times, DC blocker convergence
 * and pole range, the drift generator's seeded target sequence and glide, the sine oscillator's
 * start and frequency, and the dry delay line's alignment and clamping. Each test builds its own
 * objects.
 */
#include "dsp/DcBlocker.h"
#include "dsp/DriftGenerator.h"
#include "dsp/DryDelayLine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/OnePole.h"
#include "dsp/SineOscillator.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>
#include <vector>

using namespace zeqgrit;

// Reference numbers recomputed independently from the design formulas.
TEST (DspCoefficients, MatchTheIndependentReferenceAt48kHz)
{
    EnvelopeFollower input;
    input.prepare (48000.0, inputFollowerAttackSeconds, inputFollowerReleaseSeconds);
    EXPECT_NEAR (input.attackCoef, 0.993280888f, 1e-8f);
    EXPECT_NEAR (input.releaseCoef, 0.999742508f, 1e-8f);

    // A lower cutoff puts r closer to 1: 10 Hz gives 0.99869 and 20 Hz gives 0.99738.
    DcBlocker output, octave;
    output.prepare (48000.0, 10.0);
    octave.prepare (48000.0, 20.0);
    EXPECT_NEAR (output.r, 0.998691022f, 1e-8f);
    EXPECT_NEAR (octave.r, 0.997381985f, 1e-8f);

    OnePole tone;
    // The rate is set before setCutoff because the coefficient is computed from it.
    tone.sampleRate = 192000.0;
    tone.setCutoff (4000.0);
    EXPECT_NEAR (tone.coef, 0.122694232f, 1e-8f);

    // The pre-cut high-pass is the framework's design, in single precision; pin it so a framework
    // change shows up here rather than as a shifted pre-cut.
    const auto hp = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (48000.0, 200.0f, 0.70710677f);
    // The six values are b0, b1, b2, a0, a1, a2, with a0 normalised to exactly 1; b0 = b2 = -b1 /
    // 2, as in a high-pass biquad.
    EXPECT_NEAR (hp[0], 0.98165822f, 1e-7f);
    EXPECT_NEAR (hp[1], -1.96331644f, 1e-7f);
    EXPECT_NEAR (hp[2], 0.98165822f, 1e-7f);
    EXPECT_EQ (hp[3], 1.0f);
    EXPECT_NEAR (hp[4], -1.96298003f, 1e-7f);
    EXPECT_NEAR (hp[5], 0.96365291f, 1e-7f);
}

TEST (DspCoefficients, CutoffsAreHeldBetween1HzAndNearNyquist)
{
    // Cutoffs below 1 Hz, including negative ones, must give the 1 Hz coefficient, and those above
    // 0.45 * 48000 = 21600 Hz the coefficient at that limit.
    auto coefAt = [] (double hz)
    {
        OnePole p;
        p.sampleRate = 48000.0;
        p.setCutoff (hz);
        return p.coef;
    };

    EXPECT_EQ (coefAt (0.5), coefAt (1.0));
    EXPECT_EQ (coefAt (-20.0), coefAt (1.0));
    EXPECT_EQ (coefAt (30000.0), coefAt (0.45 * 48000.0));
    // The coefficient still rises just above 1 Hz, so the clamp does not reach past its floor.
    EXPECT_LT (coefAt (1.0), coefAt (1.5));
}

TEST (EnvelopeFollower, AtRateZeroOrWithZeroTimesFollowsTheMagnitudeAtOnce)
{
    // At rate 0 both coefficients are 0, so each output is |x| of that sample alone, with no
    // memory.
    EnvelopeFollower atZeroRate;
    atZeroRate.prepare (0.0, 0.01, 0.1);
    EXPECT_EQ (atZeroRate.attackCoef, 0.0f);
    EXPECT_EQ (atZeroRate.releaseCoef, 0.0f);

    for (float x : { 0.5f, -0.25f, 1.0f, 0.0f, -3.0f })
        EXPECT_EQ (atZeroRate.process (x), std::abs (x));

    // A release time of 0 drops at once while the attack still smooths.
    EnvelopeFollower f;
    f.prepare (48000.0, 0.01, 0.1);
    // Only the release is zeroed: the first sample rises part way, and a following 0 drops the
    // output to exactly 0.
    f.setReleaseTime (0.0);
    const auto risen = f.process (1.0f);
    EXPECT_GT (risen, 0.0f);
    EXPECT_LT (risen, 1.0f);
    EXPECT_EQ (f.process (0.0f), 0.0f);
    EXPECT_NE (f.attackCoef, 0.0f);
}

TEST (DcBlocker, RemovesDcAndStaysStableAtAnyRate)
{
    DcBlocker b;
    b.prepare (48000.0, 10.0);
    float y = 1.0f;

    // The step decays as r^n; with r ≈ 0.99869 it is far below 1e-4 after 48000 samples.
    for (int i = 0; i < 48000; ++i)
        y = b.process (1.0f);

    EXPECT_LT (std::abs (y), 1e-4f);

    // A zero, negative or very low rate must still give a pole in [0, 1).
    for (double rate : { 0.0, -48000.0, 10.0 })
    {
        b.prepare (rate, 10.0);
        EXPECT_GE (b.r, 0.0f) << rate;
        EXPECT_LT (b.r, 1.0f) << rate;
    }
}

TEST (DriftGenerator, FollowsTheSeededSequenceOneTargetPerTenSeconds)
{
    DriftGenerator a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    // 480000 samples is ten seconds at 48 kHz. The glide coefficient matches 1 - exp (-1 / 96000)
    // ≈ 1.0417e-5, a two-second one-pole.
    EXPECT_EQ (a.periodSamples, 480000);
    EXPECT_NEAR (a.glideCoef, 1.041661e-05f, 1e-10f);

    const float targets[] = { 0.46193552f, 0.66288197f, -0.51892716f };
    constexpr int block = 480;

    // Silent for the first ten seconds, then a new target (and a glide towards it) every ten.
    for (int t = 0; t < 3; ++t)
    {
        // 999 blocks of 480 reach 479520 samples, just short of the period, so the next block
        // crosses the ten-second boundary.
        for (int i = 0; i < 999; ++i)
        {
            const auto v = a.advanceBlock (block);
            EXPECT_EQ (v, b.advanceBlock (block));

            if (t == 0)
            {
                ASSERT_EQ (v, 0.0f) << "block " << i;
            }
        }

        const auto before = a.value;
        EXPECT_EQ (a.advanceBlock (block), b.advanceBlock (block));
        EXPECT_NEAR (a.target, targets[t], 1e-7f) << "target " << t;
        EXPECT_NE (a.value, before);
    }

    // The glide is a 2 s one-pole: after 2 s at one target it has covered 1 - 1/e of the way.
    DriftGenerator g;
    g.prepare (48000.0);
    g.advanceBlock (480000);
    g.value = 0.0f;
    // 96000 samples is two seconds, so the gap left to the target should shrink to about 1/e, i.e.
    // value/target ≈ 0.632.
    g.advanceBlock (96000);
    EXPECT_NEAR (g.value / g.target, 1.0f - std::exp (-1.0f), 1e-3f);

    // Reset restarts the period and the glide but carries the sequence on.
    a.prepare (48000.0);
    a.advanceBlock (480000);
    a.reset();
    EXPECT_EQ (a.value, 0.0f);
    // After reset, 479999 samples stay at 0; the one sample after them completes the period and
    // draws the next target.
    EXPECT_EQ (a.advanceBlock (479999), 0.0f);
    a.advanceBlock (1);
    EXPECT_NEAR (a.target, targets[1], 1e-7f);

    // A rate of 0 falls back to 48 kHz.
    DriftGenerator fallback;
    fallback.prepare (0.0);
    EXPECT_EQ (fallback.periodSamples, 480000);
}

TEST (SineOscillator, StartsAtExactlyZeroAndRunsAtItsFrequency)
{
    SineOscillator osc;
    osc.prepare (48000.0);
    // The first call returns exactly sin (0), so the phase advances after each output.
    EXPECT_EQ (osc.next (1000.0), 0.0f);

    for (int i = 1; i < 480; ++i)
        ASSERT_NEAR (osc.next (1000.0), std::sin (2.0 * M_PI * 1000.0 * i / 48000.0), 1e-6) << i;

    // A negative rate falls back to 48 kHz, and prepare restarts the phase, so the next output is
    // 0 again.
    osc.prepare (-1.0);
    EXPECT_EQ (osc.sampleRate, 48000.0);
    EXPECT_EQ (osc.next (440.0), 0.0f);
}

TEST (DryDelayLine, DelaysByExactlyTheLatencyAcrossBlocks)
{
    constexpr int size = 64;
    std::mt19937 rng (7);
    // Random blocks of 1 to 40 samples make the reads and writes wrap the 64-sample buffer at many
    // offsets.
    std::uniform_int_distribution<int> blockSize (1, 40);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (int d : { 1, 6, 17, size - 1 })
    {
        DryDelayLine line;
        line.prepare (2, size);
        line.setDelay (d);
        ASSERT_EQ (line.delay, d);

        std::vector<float> in[2], out[2];

        for (int total = 0; total < 1000;)
        {
            const auto n = blockSize (rng);
            std::vector<float> ch[2] { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };

            for (auto& c : ch)
                for (auto& s : c)
                    s = sample (rng);

            for (int c = 0; c < 2; ++c)
                in[c].insert (in[c].end(), ch[c].begin(), ch[c].end());

            float* ptrs[] = { ch[0].data(), ch[1].data() };
            line.process (ptrs, 2, n);

            for (int c = 0; c < 2; ++c)
                out[c].insert (out[c].end(), ch[c].begin(), ch[c].end());

            total += n;
        }

        // The first d outputs must be 0 because a prepared line starts empty; after that, each
        // output is the input d samples back.
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
                ASSERT_EQ (out[c][i], i < (size_t) d ? 0.0f : in[c][i - (size_t) d]) << "delay " << d << " ch " << c << " i " << i;
    }
}

TEST (DryDelayLine, DelayZeroLeavesAudioAndPositionAloneAndDelaysAreClamped)
{
    DryDelayLine line;
    line.prepare (2, 16);
    float a[] = { 1.0f, 2.0f, 3.0f };
    float* ptrs[] = { a, a };
    // At the default delay 0, process leaves the audio and the write position unchanged.
    line.process (ptrs, 1, 3);
    EXPECT_EQ (a[0], 1.0f);
    EXPECT_EQ (a[2], 3.0f);
    EXPECT_EQ (line.writePos, 0);

    // Delays are clamped to size - 1 = 15 and to 0.
    line.setDelay (100);
    EXPECT_EQ (line.delay, 15);
    line.setDelay (-3);
    EXPECT_EQ (line.delay, 0);

    // A changed delay clears what the line held.
    line.setDelay (2);
    line.process (ptrs, 1, 3);
    line.setDelay (3);
    float b[] = { 9.0f, 9.0f, 9.0f, 9.0f };
    float* bp[] = { b };
    line.process (bp, 1, 4);
    // Zeros in the first three outputs show the change of delay cleared the held samples; the
    // fourth output is the first 9, three samples later.
    EXPECT_EQ (b[0], 0.0f);
    EXPECT_EQ (b[2], 0.0f);
    EXPECT_EQ (b[3], 9.0f);

    // One channel processed still moves the shared position by the block length.
    EXPECT_EQ (line.writePos, 4);
}
