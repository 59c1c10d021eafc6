/*
 * Runs the processor through a series of single-parameter changes and checks that audio processing
 * neither allocates nor frees heap memory. Each step sets one parameter, then processes four
 * copies of the same noise block, with an allocation counter around a processBlock and a
 * processBlockBypassed call. A capture is loaded first if this build can read one; the test is
 * marked skipped at the end when it could not.
 */
#include "RoadFixture.h"
#include "support/AllocationCounter.h"

namespace
{
using zeqgrit::test::CountAllocations;

class RoadAllocations : public zeqgrit::test::RoadFixture {};

// Every path of the road, with parameters moving between blocks: the audio thread must not touch
// the heap at all.
TEST_F (RoadAllocations, ProcessingAllocatesAndFreesNothing)
{
    const auto captureFile = juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models/wavenet.nam");
    juce::String error;
    // The result is only checked at the end, so the allocation checks still run without a capture.
    const bool captureLoaded = processor->loadNamModel (captureFile, error);

    prepare();

    auto input = noise (2, 512);
    juce::AudioBuffer<float> block (2, 512);

    struct Step { const char* id; float value; };
    const Step steps[] = {
        { "drive", 30.0f }, { "valveMode", 0.0f }, { "chordMode", 1.0f }, { "chordBands", 1.0f }, { "valveMode", 1.0f },
        { "xoverLow", 200.0f }, { "toneCut", 2000.0f }, { "chordBands", 0.0f }, { "chordMode", 0.0f }, { "preCut", 900.0f },
        { "starve", 0.8f }, { "sagRelease", 100.0f }, { "tone", 1.0f }, { "chordTest", 1.0f }, { "sample", 1.0f },
        { "bypass", 1.0f }, { "mix", 0.0f }, { "bypass", 0.0f }, { "mix", 0.7f }, { "namMix", 0.5f }, { "octave", 2.0f },
        { "dynTone", 1.0f }, { "polarity", -0.7f }, { "sample", 0.0f }, { "tone", 0.0f }, { "chordTest", 0.0f },
    };

    for (const auto& step : steps)
    {
        set (step.id, step.value);

        // Four blocks per step, so each change is processed beyond the first block after it.
        for (int repeat = 0; repeat < 4; ++repeat)
        {
            // The block is refilled each time because processing overwrites it in place.
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input, c, 0, 512);

            // The counter covers both the normal and the bypassed call.
            CountAllocations counter;
            processor->processBlock (block, midi);
            processor->processBlockBypassed (block, midi);
            ASSERT_EQ (counter.allocations(), 0) << step.id;
            ASSERT_EQ (counter.releases(), 0) << step.id;
        }
    }

    if (! captureLoaded)
        GTEST_SKIP() << "ran without a capture: " << error;
}
} // namespace
