// Loads, clears and retirement on one thread against a simulated audio thread that runs the
// capture without pause. Built with ThreadSanitizer, so a race on a set, or a set destroyed while
// the audio thread holds it, is reported.

#include "capture/CaptureHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
using zeqgrit::CaptureHost;

TEST (CaptureHandOverStress, LoadClearAndRetireWhileTheAudioThreadRuns)
{
    const auto models = juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models");
    const juce::File captures[] = { models.getChildFile ("trainer_identity_linear_1.nam"),
                                    models.getChildFile ("synth_linear_64.nam"),
                                    models.getChildFile ("synth_lstm_2x8.nam") };

    constexpr int blockSize = 64;
    CaptureHost host;
    host.prepare (48000.0, blockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocksRun { 0 }, nonFinite { 0 };

    std::thread audio ([&]
    {
        std::vector<float> in (2 * blockSize, 0.1f), out (2 * blockSize);
        const float* inputs[] = { in.data(), in.data() + blockSize };
        float* outputs[] = { out.data(), out.data() + blockSize };

        while (running.load())
        {
            if (host.process (inputs, outputs, 2, blockSize))
            {
                for (auto v : out)
                    nonFinite += std::isfinite (v) ? 0 : 1;

                ++blocksRun;
            }
        }
    });

    std::mt19937 random (3);

    for (int step = 0; step < 300; ++step)
    {
        switch (random() % 4)
        {
            case 0:
            case 1:
            {
                juce::String error;
                EXPECT_TRUE (host.load (captures[random() % std::size (captures)], error)) << error;
                break;
            }
            case 2: host.clear(); break;
            default: host.collectGarbage(); break;
        }
    }

    running = false;
    audio.join();

    EXPECT_GT (blocksRun.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);

    host.collectGarbage();
    EXPECT_LE (host.getNumOwnedSets(), 2u);
}
} // namespace
