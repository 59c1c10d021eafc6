#pragma once

#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <random>

namespace zeqgrit::test
{
/** A processor prepared at 48 kHz with blocks of up to 512 samples, and ways to drive it. */
class RoadFixture : public testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlock = 512;

    void SetUp() override;

    /** Sets a parameter to a value in its own units, as the host would. */
    void set (const char* id, float value);

    void prepare (int channels = 2, double rate = sampleRate, int blockSize = maxBlock);

    /** Processes `input` in blocks of the given sizes (cycled), returning the output. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes, bool hostBypass = false);

    static juce::AudioBuffer<float> noise (int channels, int samples, float level = 0.5f, unsigned seed = 1);
    static juce::AudioBuffer<float> sine (int channels, int samples, double hz, float level);

    static bool allFinite (const juce::AudioBuffer<float>&, int fromSample = 0);

    TempHome home;
    std::unique_ptr<ZeqGritAudioProcessor> processor;
    juce::MidiBuffer midi;
};
} // namespace zeqgrit::test
