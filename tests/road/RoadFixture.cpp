/*
 * Drives a fresh processor the way a host would. SetUp builds it, set changes parameters, prepare
 * fixes a mono or stereo layout and prepares it, and run pushes audio through it block by block.
 * Call them in that order. noise and sine build test inputs, and allFinite checks the outputs.
 */
#include "RoadFixture.h"

namespace zeqgrit::test
{
void RoadFixture::SetUp()
{
    processor = std::make_unique<ZeqGritAudioProcessor>();
}

void RoadFixture::set (const char* id, float value)
{
    auto* p = processor->parameters.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    // Converts the value from the parameter's own units to its normalised range before sending it
    // through the host path.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void RoadFixture::prepare (int channels, double rate, int blockSize)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // If the layout is refused, the ASSERT returns from this function early, so prepareToPlay is
    // skipped.
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->prepareToPlay (rate, blockSize);
}

juce::AudioBuffer<float> RoadFixture::run (const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes, bool hostBypass)
{
    juce::AudioBuffer<float> output (input);
    // Sized at maxBlock so that later setSize calls down to n keep the same storage.
    juce::AudioBuffer<float> block (input.getNumChannels(), maxBlock);

    size_t next = 0;

    for (int start = 0; start < input.getNumSamples();)
    {
        // Cycles through the block sizes and clips the last block to the input's end. For example,
        // sizes {100, 37} over 250 samples give blocks of 100, 37, 100 and 13.
        const auto n = std::min (blockSizes[next++ % blockSizes.size()], input.getNumSamples() - start);
        block.setSize (input.getNumChannels(), n, false, false, true);

        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, n);

        if (hostBypass)
            processor->processBlockBypassed (block, midi);
        else
            processor->processBlock (block, midi);

        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, n);

        start += n;
    }

    return output;
}

juce::AudioBuffer<float> RoadFixture::noise (int channels, int samples, float level, unsigned seed)
{
    // A fixed seed gives the same noise on every run.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, uniform (random));

    return buffer;
}

juce::AudioBuffer<float> RoadFixture::sine (int channels, int samples, double hz, float level)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));

    return buffer;
}

bool RoadFixture::allFinite (const juce::AudioBuffer<float>& buffer, int fromSample)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = fromSample; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace zeqgrit::test
