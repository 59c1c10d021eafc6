/*
 * Runs a 4x oversampler as two cascaded 2x half-band polyphase IIR stages. Each stage steps both
 * channels' direct and delayed all-pass paths as the four lanes of one SSE vector, or as a scalar
 * lane loop when SSE2 is absent. prepare must run first: it designs each stage through JUCE's
 * filter design, sizes the stage buffers and derives the Thiran all-pass that pads the latency to
 * a whole sample. processUp fills stage 0's buffer and then stage 1's, which the shapers change in
 * place; processDown runs stage 1, then stage 0, then the Thiran delay. Filter states, the down
 * delays and the Thiran states carry across blocks until reset.
 */
#include "dsp/OversamplerHolder.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // MSVC on x64 does not define __SSE2__, but every x64 target has SSE2, hence the second test.
 #define ZEQGRIT_OVERSAMPLER_SSE 1
#else
 #define ZEQGRIT_OVERSAMPLER_SSE 0
#endif

namespace zeqgrit
{
namespace
{
using Stage = OversamplerHolder::Stage;
using Direction = Stage::Direction;

// The framework's stage settings at maximum quality, for stages 0 (1x to 2x) and 1 (2x to 4x).
struct StageDesign
{
    float transitionUp, stopbandUp, transitionDown, stopbandDown;
};

// Stage 0's transition widths are half of stage 1's and its stopbands 10 dB deeper; within a
// stage, up and down get their own width and depth.
constexpr StageDesign stageDesigns[] = {
    { 0.10f * 0.5f, -90.0f, 0.12f * 0.5f, -75.0f },
    { 0.10f, -90.0f + 10.0f, 0.12f, -75.0f + 10.0f },
};

// The framework's stage takes every section of the direct path, then every section of the delayed
// path but its first (the pure delay), and splits that list at its own count, not the design's.
void loadDirection (Direction& d, float transition, float stopband)
{
    // Only coefficient 0 of each section is kept, as that section's single all-pass coefficient.
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition, stopband);
    std::vector<float> coefficients;

    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);

    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    const auto total = (int) coefficients.size();
    // Worked split: 7 collected coefficients give 3 delayed sections and 4 direct ones, so
    // sections = 4 and the delayed lanes' fourth slot is padded with 1.
    const auto delayedSections = total / 2;
    const auto directSections = total - delayedSections;
    // The vector runs this many sections on all four lanes, so the longer path sets the count.
    d.sections = std::max (directSections, delayedSections);
    jassert (d.sections <= Stage::maxSections);

    // Every slot up to maxSections is written, not only the used ones, so spare slots always hold
    // pass-through coefficients.
    for (int s = 0; s < Stage::maxSections; ++s)
    {
        // Direct coefficients come first in the list and the delayed ones follow, starting at
        // index directSections.
        const auto direct = s < directSections ? coefficients[(size_t) s] : 1.0f;
        const auto delayed = s < delayedSections ? coefficients[(size_t) (directSections + s)] : 1.0f;

        for (int c = 0; c < OversamplerHolder::numChannels; ++c)
        {
            // Both channels share one coefficient set; only their states differ.
            d.alpha[s][2 * c] = direct;
            d.alpha[s][2 * c + 1] = delayed;
        }
    }
}

#if ZEQGRIT_OVERSAMPLER_SSE
// One first-order all-pass section on four lanes, as the framework writes it for one:
// out = alpha in + v; v = in - alpha out.
template <size_t sections>
inline __m128 runSections (const Direction& d, __m128* state, __m128 x) noexcept
{
    // The section count is a template parameter so that the loop unrolls and the states stay in
    // registers for the block.
    for (size_t s = 0; s < sections; ++s)
    {
        const auto alpha = _mm_load_ps (d.alpha[s]);
        // The output uses the state from the previous sample, so the state may only be updated
        // after it.
        const auto out = _mm_add_ps (_mm_mul_ps (alpha, x), state[s]);
        state[s] = _mm_sub_ps (x, _mm_mul_ps (alpha, out));
        x = out;
    }

    return x;
}

// The framework flushes each state within 1e-8 of zero (or not a number) to zero after each block.
inline void snapStates (Direction& d) noexcept
{
    const auto high = _mm_set1_ps (1.0e-8f), low = _mm_set1_ps (-1.0e-8f);

    for (int s = 0; s < d.sections; ++s)
    {
        const auto v = _mm_load_ps (d.state[s]);
        // A NaN fails both comparisons, so its mask is all zero and the AND writes 0.0.
        const auto keep = _mm_or_ps (_mm_cmplt_ps (v, low), _mm_cmpgt_ps (v, high));
        _mm_store_ps (d.state[s], _mm_and_ps (v, keep));
    }
}

template <size_t sections>
void upSections (Direction& d, const float* in0, const float* in1, float* out0, float* out1, int n) noexcept
{
    // The states are copied into locals for the block and written back at the end; d.state is
    // 16-byte aligned, which _mm_load_ps needs.
    __m128 state[sections];

    for (size_t s = 0; s < sections; ++s)
        state[s] = _mm_load_ps (d.state[s]);

    for (int i = 0; i < n; ++i)
    {
        // Lanes: channel 0 direct, channel 0 delayed, channel 1 direct, channel 1 delayed.
        const auto x = _mm_set_ps (in1[i], in1[i], in0[i], in0[i]);
        const auto y = runSections<sections> (d, state, x);
        // Lanes 0 and 1 (channel 0's direct and delayed outputs) become two consecutive output
        // samples; the high half does the same for channel 1.
        _mm_storel_pi (reinterpret_cast<__m64*> (out0 + 2 * i), y);
        _mm_storeh_pi (reinterpret_cast<__m64*> (out1 + 2 * i), y);
    }

    for (size_t s = 0; s < sections; ++s)
        _mm_store_ps (d.state[s], state[s]);
}

template <size_t sections>
void downSections (Direction& d, std::array<float, 2>& delay, const float* in0, const float* in1, float* out0, float* out1, int n) noexcept
{
    __m128 state[sections];

    for (size_t s = 0; s < sections; ++s)
        state[s] = _mm_load_ps (d.state[s]);

    auto delay0 = delay[0], delay1 = delay[1];

    for (int i = 0; i < n; ++i)
    {
        // Two consecutive oversampled samples of a channel enter its direct and delayed lanes
        // together, halving the rate.
        auto x = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (in0 + 2 * i));
        x = _mm_loadh_pi (x, reinterpret_cast<const __m64*> (in1 + 2 * i));
        alignas (16) float y[4];
        _mm_store_ps (y, runSections<sections> (d, state, x));

        // Each output averages this sample's direct result with the previous delayed result, held
        // over in delay0 and delay1.
        out0[i] = (delay0 + y[0]) * 0.5f;
        delay0 = y[1];
        out1[i] = (delay1 + y[2]) * 0.5f;
        delay1 = y[3];
    }

    // The held-over delayed outputs are kept so the next block continues without a gap.
    delay = { delay0, delay1 };

    for (size_t s = 0; s < sections; ++s)
        _mm_store_ps (d.state[s], state[s]);
}
#else
// The same negated test as the SSE version, so NaN states also become zero.
inline void snapStates (Direction& d) noexcept
{
    for (int s = 0; s < d.sections; ++s)
        for (auto& v : d.state[s])
            if (! (v < -1.0e-8f || v > 1.0e-8f))
                v = 0.0f;
}

// Each lane runs the same section formula as runSections, updating d.state in place.
inline void runLanes (Direction& d, float (&x)[4]) noexcept
{
    for (int s = 0; s < d.sections; ++s)
    {
        for (int l = 0; l < 4; ++l)
        {
            const auto out = d.alpha[s][l] * x[l] + d.state[s][l];
            d.state[s][l] = x[l] - d.alpha[s][l] * out;
            x[l] = out;
        }
    }
}
#endif

void stageUp (Stage& stage, const float* in0, const float* in1, int n) noexcept
{
    auto* out0 = stage.bufferPointers[0];
    auto* out1 = stage.bufferPointers[1];
    auto& d = stage.up;

#if ZEQGRIT_OVERSAMPLER_SSE
    // Maps the runtime section count to a fixed instantiation; any count outside 1 to 7 takes the
    // maxSections one.
    switch (d.sections)
    {
        case 1: upSections<1> (d, in0, in1, out0, out1, n); break;
        case 2: upSections<2> (d, in0, in1, out0, out1, n); break;
        case 3: upSections<3> (d, in0, in1, out0, out1, n); break;
        case 4: upSections<4> (d, in0, in1, out0, out1, n); break;
        case 5: upSections<5> (d, in0, in1, out0, out1, n); break;
        case 6: upSections<6> (d, in0, in1, out0, out1, n); break;
        case 7: upSections<7> (d, in0, in1, out0, out1, n); break;
        default: upSections<Stage::maxSections> (d, in0, in1, out0, out1, n); break;
    }
#else
    for (int i = 0; i < n; ++i)
    {
        float x[4] = { in0[i], in0[i], in1[i], in1[i] };
        runLanes (d, x);
        out0[2 * i] = x[0];
        out0[2 * i + 1] = x[1];
        out1[2 * i] = x[2];
        out1[2 * i + 1] = x[3];
    }
#endif

    // The snap follows each block, as the SSE path does.
    snapStates (d);
}

void stageDown (Stage& stage, float* out0, float* out1, int n) noexcept
{
    const auto* in0 = stage.bufferPointers[0];
    const auto* in1 = stage.bufferPointers[1];
    auto& d = stage.down;

#if ZEQGRIT_OVERSAMPLER_SSE
    switch (d.sections)
    {
        case 1: downSections<1> (d, stage.downDelay, in0, in1, out0, out1, n); break;
        case 2: downSections<2> (d, stage.downDelay, in0, in1, out0, out1, n); break;
        case 3: downSections<3> (d, stage.downDelay, in0, in1, out0, out1, n); break;
        case 4: downSections<4> (d, stage.downDelay, in0, in1, out0, out1, n); break;
        case 5: downSections<5> (d, stage.downDelay, in0, in1, out0, out1, n); break;
        case 6: downSections<6> (d, stage.downDelay, in0, in1, out0, out1, n); break;
        case 7: downSections<7> (d, stage.downDelay, in0, in1, out0, out1, n); break;
        default: downSections<Stage::maxSections> (d, stage.downDelay, in0, in1, out0, out1, n); break;
    }
#else
    for (int i = 0; i < n; ++i)
    {
        float x[4] = { in0[2 * i], in0[2 * i + 1], in1[2 * i], in1[2 * i + 1] };
        runLanes (d, x);
        out0[i] = (stage.downDelay[0] + x[0]) * 0.5f;
        stage.downDelay[0] = x[1];
        out1[i] = (stage.downDelay[1] + x[2]) * 0.5f;
        stage.downDelay[1] = x[3];
    }
#endif

    snapStates (d);
}
} // namespace

//==============================================================================
void Stage::design (float transitionUp, float stopbandUp, float transitionDown, float stopbandDown)
{
    loadDirection (up, transitionUp, stopbandUp);
    loadDirection (down, transitionDown, stopbandDown);
}

void Stage::reset() noexcept
{
    // Clears the states of both directions in every slot, plus the down delays and buffers; the
    // coefficients are kept.
    for (auto* d : { &up, &down })
        for (auto& section : d->state)
            std::fill (std::begin (section), std::end (section), 0.0f);

    downDelay = {};

    for (auto& b : buffer)
        std::fill (b.begin(), b.end(), 0.0f);
}

void OversamplerHolder::prepare (int maxBlockSize)
{
    // A negative size is held to 0; the buffers below still hold at least one base sample's worth
    // through std::max (1, maxBlock).
    maxBlock = std::max (0, maxBlockSize);

    for (size_t s = 0; s < stages.size(); ++s)
    {
        const auto& design = stageDesigns[s];
        auto& stage = stages[s];
        stage.design (design.transitionUp, design.stopbandUp, design.transitionDown, design.stopbandDown);

        // Stage s doubles 2^s times the base block.
        const auto length = (size_t) (std::max (1, maxBlock) << (s + 1));

        for (int c = 0; c < numChannels; ++c)
        {
            // Stage 0 holds 2 and stage 1 holds 4 times the base block per channel; for example,
            // maxBlock 512 gives 1024 and 2048 samples.
            stage.buffer[(size_t) c].assign (length, 0.0f);
            stage.bufferPointers[(size_t) c] = stage.buffer[(size_t) c].data();
        }
    }

    // The latency and the fractional delay that makes it whole, as the framework works them out
    // for the same design.
    juce::dsp::Oversampling<float> framework ((size_t) numChannels, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // A JUCE Oversampling object with two stages is built only to read its latency; it allocates,
    // which is one reason prepare stays off the audio thread.
    const auto latency = framework.getLatencyInSamples();
    // Worked values: latency 5.3 gives fraction 0.7; latency 5.6 gives 0.4, which the branch below
    // raises to 1.4; a whole latency gives 1.0, which is set to 0.
    fraction = 1.0f - (latency - std::floor (latency));

    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;

    // The framework's Thiran delay line moves a fraction below 0.618 up by one sample; with the
    // fraction chosen above, the whole part is always 0.
    auto whole = (int) std::floor (fraction);
    auto part = fraction - (float) whole;

    // With fraction 1.4, whole is 1 and part 0.4; this turns them into part 1.4 and whole 0.
    if (part < 0.618f && whole >= 1)
    {
        part++;
        whole--;
    }

    jassert (whole == 0);
    // First-order Thiran coefficient (1 - D) / (1 + D): D = 0.7 gives about 0.176, and D = 1.4
    // gives about -0.167.
    thiranAlpha = (1.0f - part) / (1.0f + part);

    // Worked values: latency 5.3 plus 0.7 gives 6, and latency 5.6 plus 1.4 gives 7.
    wholeLatency = (int) std::lround (latency + fraction);
    // The fresh buffers and all filter states start from zero.
    reset();
}

void OversamplerHolder::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();

    thiranLastInput = {};
    thiranState = {};
}

float* const* OversamplerHolder::processUp (const float* const* input, int channelCount, int n) noexcept
{
    // A mono block runs its one channel in both channels' lanes; the second's output is never read.
    stageUp (stages[0], input[0], channelCount > 1 ? input[1] : input[0], n);
    // Stage 1 reads stage 0's 2 n samples per channel and writes 4 n.
    stageUp (stages[1], stages[0].bufferPointers[0], stages[0].bufferPointers[1], 2 * n);
    // The pointers address stage 1's buffers and stay valid until the next prepare reallocates
    // them.
    return stages[1].bufferPointers.data();
}

void OversamplerHolder::processDown (float* const* output, int channelCount, int n) noexcept
{
    // The reverse order of processUp: stage 1 writes 2 n samples back into stage 0's buffer, which
    // stage 0 then halves into the output.
    stageDown (stages[1], stages[0].bufferPointers[0], stages[0].bufferPointers[1], 2 * n);

    // A mono block's second lanes land in the first stage's buffer, behind the samples still to
    // be read from it.
    stageDown (stages[0], output[0], channelCount > 1 ? output[1] : stages[0].bufferPointers[1], n);

    // A fraction of 0 means the latency is already whole, so no all-pass runs.
    if (fraction <= 0.0f)
        return;

    // The channels' compensation all-passes side by side: each waits on its previous output.
    const auto channels = std::min (channelCount, numChannels);
    // Only the first `channels` entries are loaded and stored back.
    float last[numChannels], v[numChannels];

    for (int c = 0; c < channels; ++c)
    {
        last[c] = thiranLastInput[(size_t) c];
        v[c] = thiranState[(size_t) c];
    }

    // First-order all-pass: y[n] = x[n-1] + alpha (x[n] - y[n-1]).
    auto step = [this, &last, &v] (int c, float& x) noexcept
    {
        const auto in = x;
        v[c] = last[c] + thiranAlpha * (in - v[c]);
        last[c] = in;
        x = v[c];
    };

    // With two channels, the two dependency chains are interleaved in one loop.
    if (channels == 2)
    {
        for (int i = 0; i < n; ++i)
        {
            step (0, output[0][i]);
            step (1, output[1][i]);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            step (0, output[0][i]);
    }

    // The all-pass memory is kept for the next block.
    for (int c = 0; c < channels; ++c)
    {
        thiranLastInput[(size_t) c] = last[c];
        thiranState[(size_t) c] = v[c];
    }
}
} // namespace zeqgrit
