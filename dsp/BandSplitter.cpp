/*
 * Splits audio into two or three bands per channel. setFrequencies designs two Linkwitz-Riley
 * splits and a matching all-pass at the stored rate, which prepare sets before it redesigns.
 * prepare and setBandCount also clear every state. split() in the header takes one sample at a
 * time, while splitRun pushes a run of one or two channels through the same sections. Where SSE2
 * is available, splitRun loads each section's coefficients and states into vector lanes, steps
 * them and writes the states back; otherwise it calls split() sample by sample.
 */
#include "dsp/BandSplitter.h"

#include "dsp/Cutoff.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // Every x86-64 target has SSE2, so MSVC's x64 macro alone is enough to enable the vector path.
 #define ZEQGRIT_SPLITTER_SSE 1
#else
 #define ZEQGRIT_SPLITTER_SSE 0
#endif

namespace zeqgrit
{
void BandSplitter::setFrequencies (double newLowHz, double newHighHz) noexcept
{
    lowHz = newLowHz;
    // Example: a low of 300 Hz with a high of 200 Hz would invert the mid band, so the high
    // becomes 1.05 x 300 = 315 Hz. The low frequency itself is limited only later, by clampCutoff
    // inside the designs.
    highHz = newHighHz > minimumHighToLowRatio * lowHz ? newHighHz : minimumHighToLowRatio * lowHz;

    lowSplit.design (lowHz, sampleRate);
    highSplit.design (highHz, sampleRate);

    // The all-pass shares its denominator with the high split's Butterworth sections and takes the
    // reversed polynomial as its numerator. That is the second-order all-pass the high split's
    // outputs sum to, so the low band gets the same phase turn as the mid and high bands.
    const auto fc = clampCutoff (highHz, sampleRate);
    const auto w = twoPi * fc / sampleRate;
    const auto c = std::cos (w);
    const auto alpha = std::sin (w) / std::sqrt (2.0);
    const auto n = 1.0 / (1.0 + alpha);

    // b0 equals a2, b1 equals a1 and b2 is n (1 + alpha) = 1, so the magnitude is 1 at every
    // frequency.
    allPass.b0 = allPass.a2 = (float) (n * (1.0 - alpha));
    allPass.b1 = allPass.a1 = (float) (-2.0 * c * n);
    allPass.b2 = (float) (n * (1.0 + alpha));
}

void BandSplitter::prepare (double oversampledRate) noexcept
{
    // A rate of 0 or less falls back to 48000 Hz; the stored frequencies are redesigned for the
    // new rate before the states are cleared.
    sampleRate = oversampledRate > 0.0 ? oversampledRate : 48000.0;
    setFrequencies (lowHz, highHz);
    reset();
    // Every prepare returns to two bands, so a three-band setting must be applied again through
    // setBandCount afterwards.
    bandCount = 2;
}

void BandSplitter::setBandCount (int count) noexcept
{
    // Example: 4, 1 or 0 all give two bands.
    bandCount = count == 3 ? 3 : 2;
    reset();
}

#if ZEQGRIT_SPLITTER_SSE
namespace
{
    // Four biquads (one per lane) in transposed direct form II, with the scalar section's own
    // order of operations, so each lane's result is the scalar one.
    struct BiquadLanes
    {
        // Lane l of each vector holds the matching coefficient or state of sections[l].
        __m128 b0, b1, b2, a1, a2, s1, s2;
        Biquad* sections[4];
        int count;

        BiquadLanes (std::initializer_list<Biquad*> list) noexcept
        {
            count = (int) list.size();
            std::copy (list.begin(), list.end(), sections);

            // Zero-initialised, so lanes beyond count keep zero coefficients and states and output
            // 0 for any input.
            alignas (16) float v[7][4] {};

            for (int l = 0; l < count; ++l)
            {
                const auto& q = *sections[l];
                const float values[7] = { q.b0, q.b1, q.b2, q.a1, q.a2, q.s1, q.s2 };

                for (int k = 0; k < 7; ++k)
                    v[k][l] = values[k];
            }

            b0 = _mm_load_ps (v[0]);
            b1 = _mm_load_ps (v[1]);
            b2 = _mm_load_ps (v[2]);
            a1 = _mm_load_ps (v[3]);
            a2 = _mm_load_ps (v[4]);
            s1 = _mm_load_ps (v[5]);
            s2 = _mm_load_ps (v[6]);
        }

        __m128 process (__m128 x) noexcept
        {
            const auto y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
            s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            return y;
        }

        // Only the real sections' states are written back; process() never changes the
        // coefficients.
        void store() noexcept
        {
            alignas (16) float first[4], second[4];
            _mm_store_ps (first, s1);
            _mm_store_ps (second, s2);

            for (int l = 0; l < count; ++l)
            {
                sections[l]->s1 = first[l];
                sections[l]->s2 = second[l];
            }
        }
    };

    // Reads one lane through memory; index must be 0 to 3.
    float lane (__m128 v, int index) noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, v);
        return values[index];
    }
} // namespace
#endif

void BandSplitter::splitRun (BandSplitter* splitters, int numChannels, const float* const* input, int numSamples,
                             float* const* slots) noexcept
{
#if ZEQGRIT_SPLITTER_SSE
    // A mono run steps a spare splitter alongside the real one, fed the same samples.
    BandSplitter spare;
    auto& left = splitters[0];
    // The spare is a copy of channel 0's splitter, so its lanes start from channel 0's state. Its
    // outputs go to sink, and its written-back states vanish with it.
    auto& right = numChannels > 1 ? splitters[1] : (spare = splitters[0]);
    const auto* in0 = input[0];
    const auto* in1 = numChannels > 1 ? input[1] : input[0];
    // The band count comes from channel 0 only, which is why both splitters must agree.
    const bool threeBands = left.bandCount >= 3;

    // Lanes: channel 0 low-pass, channel 0 high-pass, channel 1 low-pass, channel 1 high-pass.
    BiquadLanes first { &left.lowSplit.lowPass1, &left.lowSplit.highPass1, &right.lowSplit.lowPass1, &right.lowSplit.highPass1 };
    BiquadLanes second { &left.lowSplit.lowPass2, &left.lowSplit.highPass2, &right.lowSplit.lowPass2, &right.lowSplit.highPass2 };
    BiquadLanes third { &left.highSplit.lowPass1, &left.highSplit.highPass1, &right.highSplit.lowPass1, &right.highSplit.highPass1 };
    BiquadLanes fourth { &left.highSplit.lowPass2, &left.highSplit.highPass2, &right.highSplit.lowPass2, &right.highSplit.highPass2 };
    BiquadLanes allPasses { &left.allPass, &right.allPass };

    float* out[6] = {};

    // Only the first 3 min(numChannels, 2) slot pointers are read; this path handles channels 0
    // and 1.
    for (int k = 0; k < 3 * std::min (numChannels, 2); ++k)
        out[k] = slots[k];

    float sink[3];

    for (int i = 0; i < numSamples; ++i)
    {
        // Channel 1's outputs of a mono run go nowhere.
        float* low1 = numChannels > 1 ? out[3] + i : sink;
        float* mid1 = numChannels > 1 ? out[4] + i : sink + 1;
        float* high1 = numChannels > 1 ? out[5] + i : sink + 2;

        // _mm_set_ps lists lanes from highest to lowest, so lanes 0 and 1 carry channel 0's sample
        // and lanes 2 and 3 carry channel 1's. After both low-split sections, split holds channel
        // 0 low, channel 0 rest, channel 1 low and channel 1 rest.
        const auto split = second.process (first.process (_mm_set_ps (in1[i], in1[i], in0[i], in0[i])));

        if (! threeBands)
        {
            // With two bands the high-split and all-pass lanes are not stepped, just as split()
            // leaves them untouched then.
            out[0][i] = lane (split, 0);
            out[1][i] = 0.0f;
            out[2][i] = lane (split, 1);
            *low1 = lane (split, 2);
            *mid1 = 0.0f;
            *high1 = lane (split, 3);
            continue;
        }

        // rests becomes rest0, rest0, rest1, rest1 for the high split's low- and high-pass lanes,
        // giving upper = mid0, high0, mid1, high1. lows becomes low0, low1, low0, low0, and only
        // lanes 0 and 1 meet a real all-pass.
        const auto rests = _mm_shuffle_ps (split, split, _MM_SHUFFLE (3, 3, 1, 1));
        const auto lows = _mm_shuffle_ps (split, split, _MM_SHUFFLE (0, 0, 2, 0));
        const auto upper = fourth.process (third.process (rests));
        const auto rotated = allPasses.process (lows);

        alignas (16) float u[4], r[4];
        _mm_store_ps (u, upper);
        _mm_store_ps (r, rotated);
        out[0][i] = r[0];
        out[1][i] = u[0];
        out[2][i] = u[1];
        *low1 = r[1];
        *mid1 = u[2];
        *high1 = u[3];
    }

    // The splitters' own section states are updated only here, once the whole run is done.
    for (auto* lanes : { &first, &second, &third, &fourth, &allPasses })
        lanes->store();
#else
    // Without SSE2 every channel runs through split(), one sample at a time.
    for (int c = 0; c < numChannels; ++c)
    {
        std::array<float, 3> s {};

        for (int i = 0; i < numSamples; ++i)
        {
            splitters[c].split (input[c][i], s);

            for (int k = 0; k < 3; ++k)
                slots[3 * c + k][i] = s[(size_t) k];
        }
    }
#endif
}

void BandSplitter::reset() noexcept
{
    // Only states are cleared; coefficients and the band count stay as they are.
    lowSplit.reset();
    highSplit.reset();
    allPass.reset();
}
} // namespace zeqgrit
