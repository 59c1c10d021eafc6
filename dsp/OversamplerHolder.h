#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zeqgrit
{
/** The road's 4x oversampler: the framework's two half-band polyphase IIR stages at maximum
    quality, with the fractional compensation delay that makes its latency a whole number of
    samples. It runs the framework's own filter design with the framework's arithmetic, sample for
    sample, but steps both channels and both polyphase paths of a stage as the four lanes of one
    vector, where the framework walks them one after another. */
struct OversamplerHolder
{
    static constexpr int numChannels = 2;
    static constexpr int factor = 4;

    /** Designs the stages and sizes the buffers for blocks of up to maxBlockSize base-rate
        samples. Allocates; message thread only. */
    void prepare (int maxBlockSize);

    /** Clears the filter states and buffers. */
    void reset() noexcept;

    /** The latency in base-rate samples, rounded to the nearest whole sample (halves away from
        zero); 0 before the first prepare. */
    int latencyInWholeSamples() const noexcept { return wholeLatency; }

    /** Up-samples channels 0 to numChannels - 1 of `input` (n base-rate samples each, n at most
        the prepared maximum) into the oversampler's own buffer, whose 4 n samples per channel the
        returned pointers give; the shapers work on them in place. */
    float* const* processUp (const float* const* input, int channelCount, int n) noexcept;

    /** Down-samples what processUp left (and the shapers changed) into `output`, n samples per
        channel, through the compensation delay. */
    void processDown (float* const* output, int channelCount, int n) noexcept;

    // One 2x stage: each path a cascade of first-order all-pass sections. Lane 2 c + p of a section
    // is channel c's direct (p = 0) or delayed (p = 1) path; the shorter path is padded with
    // sections of coefficient 1, which pass their input through exactly.
    struct Stage
    {
        static constexpr int maxSections = 8;

        struct Direction
        {
            int sections = 0;
            alignas (16) float alpha[maxSections][4] {};
            alignas (16) float state[maxSections][4] {};
        };

        Direction up, down;
        std::array<float, numChannels> downDelay {};
        std::array<std::vector<float>, numChannels> buffer;   // 2 x the stage's input length
        std::array<float*, numChannels> bufferPointers {};

        void design (float transitionUp, float stopbandUp, float transitionDown, float stopbandDown);
        void reset() noexcept;
    };

    std::array<Stage, 2> stages;

    // The compensation delay: a first-order Thiran all-pass of `fraction` samples.
    float fraction = 0.0f;
    float thiranAlpha = 0.0f;
    std::array<float, numChannels> thiranLastInput {}, thiranState {};

    int maxBlock = 0;
    int wholeLatency = 0;
};
} // namespace zeqgrit
