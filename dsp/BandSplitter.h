#pragma once

#include "dsp/Biquad.h"
#include "dsp/CrossoverSplit.h"

#include <array>
#include <cstdint>

namespace zeqgrit
{
/** Splits one channel of the oversampled signal into two or three bands for the chord mode. Slot 0
    is the low band, slot 1 the mid band (three bands only), slot 2 the high band. */
struct BandSplitter
{
    CrossoverSplit lowSplit;
    CrossoverSplit highSplit;
    Biquad allPass;       // at the high crossover, on the low band
    double sampleRate = 48000.0;
    double lowHz = 300.0;
    double highHz = 1500.0;
    int32_t bandCount = 2;

    // The high crossover keeps at least this ratio above the low one, so the mid band never
    // collapses or inverts.
    static constexpr double minimumHighToLowRatio = 1.05;

    /** Redesigns both splits and the all-pass; the states carry on. */
    void setFrequencies (double newLowHz, double newHighHz) noexcept;

    /** Runs at the given oversampled rate (48000 Hz for a rate of 0 or less) with the frequencies
        it already holds, silent states and two bands. */
    void prepare (double oversampledRate) noexcept;

    /** 3 for three bands, anything else two; clears every state so that no band rings on with
        the old routing. */
    void setBandCount (int count) noexcept;

    void reset() noexcept;

    /** A run of samples through one or two channels' splitters at once: channel c's sample i
        lands in slots[3 c + slot][i] (slot 1 is 0 with two bands), exactly as split() would put
        it, and the states carry on as split() leaves them. Both splitters must have the same band
        count. The two channels' sections step together as the lanes of one vector. */
    static void splitRun (BandSplitter* splitters, int numChannels, const float* const* input, int numSamples,
                          float* const* slots) noexcept;

    void split (float x, std::array<float, 3>& slots) noexcept
    {
        slots = { 0.0f, 0.0f, 0.0f };
        float rest = 0.0f;
        lowSplit.process (x, slots[0], rest);

        if (bandCount < 3)
        {
            slots[2] = rest;
            return;
        }

        highSplit.process (rest, slots[1], slots[2]);
        // The mid and high bands went through the high split's all-pass rotation; the low band
        // gets the same rotation so the three still sum flat.
        slots[0] = allPass.process (slots[0]);
    }
};
} // namespace zeqgrit
