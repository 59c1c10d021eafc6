// The capture host with real capture files: gains, hand-over, channel handling.

#include "capture/CaptureHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
using zeqgrit::CaptureHost;
using zeqgrit::test::TempFolder;

// Capture files from the test data folder named by ZEQGRIT_TEST_DATA_DIR, under nam/models.
juce::File sharedModel (const char* name)
{
    return juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models").getChildFile (name);
}

// A one-tap linear capture that multiplies by `weight`, with or without a stated loudness.
juce::File writeLinearCapture (const TempFolder& dir, const juce::String& name, float weight, const char* loudness = nullptr)
{
    // Receptive field 1 and no bias make the output the input times weight; the stated rate of
    // 48000 equals the rate the tests here prepare at.
    juce::String text = "{\"version\": \"0.5.4\", \"architecture\": \"Linear\", \"config\": {\"receptive_field\": 1, \"bias\": false}, "
                        "\"weights\": [" + juce::String (weight) + "], \"sample_rate\": 48000";
    // The loudness goes into metadata as raw JSON text, so "-6" becomes a number.
    if (loudness != nullptr)
        text << ", \"metadata\": {\"loudness\": " << loudness << "}";
    text << "}";

    const auto file = dir.file (name);
    file.replaceWithText (text);
    return file;
}

struct Block
{
    // Each channel holds distinct rising values, value * (channel + 1) * (1 + 0.01 * index): with
    // the default 0.25, channel 1 sample 5 is 0.25 * 2 * 1.05 = 0.525. Outputs start at -7 so
    // untouched samples can be told from written ones.
    explicit Block (int channels, int samples, float value = 0.25f)
        : in ((size_t) channels, std::vector<float> ((size_t) samples, value)),
          out ((size_t) channels, std::vector<float> ((size_t) samples, -7.0f))
    {
        for (size_t c = 0; c < in.size(); ++c)
        {
            for (size_t i = 0; i < in[c].size(); ++i)
                in[c][i] = value * (float) (c + 1) * (1.0f + 0.01f * (float) i);

            inputs.push_back (in[c].data());
            outputs.push_back (out[c].data());
        }
    }

    // Channel and sample counts come from the input vectors, all of which have the same length.
    bool run (CaptureHost& host) { return host.process (inputs.data(), outputs.data(), (int) in.size(), (int) in[0].size()); }

    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
};

TEST (CaptureGain, NormalisesTheStatedLoudnessToMinusEighteenDecibels)
{
    TempFolder dir;
    // nullptr writes no loudness, and such a capture keeps a gain of 1.
    const std::pair<const char*, float> cases[] = {
        { "-6", 0.2511886f }, { "-18", 1.0f }, { "-50", 15.848932f }, { "10", 0.0630957f }, { nullptr, 1.0f },
    };

    for (const auto& [loudness, gain] : cases)
    {
        // A new host per case, so each gain is measured with only that capture loaded; gain.nam is
        // rewritten each time.
        CaptureHost host;
        host.prepare (48000.0, 64);
        juce::String error;
        ASSERT_TRUE (host.load (writeLinearCapture (dir, "gain.nam", 1.0f, loudness), error)) << error;

        Block block (1, 64);
        ASSERT_TRUE (block.run (host));

        // With weight 1 the output is the input times the loudness gain alone.
        for (size_t i = 0; i < 64; ++i)
            ASSERT_NEAR (block.out[0][i], block.in[0][i] * gain, 1e-6f * gain) << (loudness ? loudness : "none");
    }
}

TEST (CaptureHandOver, OnlyTheLastOfTwoLoadsPlaysAndTheFirstWaitsForRetirement)
{
    TempFolder dir;
    CaptureHost host;
    host.prepare (48000.0, 32);

    juce::String error;
    // Two loads with no process call between them, so the first set is never played.
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "double.nam", 2.0f), error));
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "triple.nam", 3.0f), error));
    EXPECT_EQ (host.displayName, "triple");
    // Both sets are still owned after the second load.
    EXPECT_EQ (host.getNumOwnedSets(), 2u);

    Block block (2, 32);
    ASSERT_TRUE (block.run (host));
    // Three times the input, so the block ran the second capture.
    EXPECT_FLOAT_EQ (block.out[0][5], 3.0f * block.in[0][5]);

    // The second load's own retirement ran before it published, so the unplayed first set goes
    // at the next pass, now that the audio thread has announced the one it runs.
    host.collectGarbage();
    EXPECT_EQ (host.getNumOwnedSets(), 1u);
}

TEST (CaptureHandOver, LoadsWithoutAnEditorDoNotPileUp)
{
    TempFolder dir;
    CaptureHost host;
    host.prepare (48000.0, 32);
    const auto file = writeLinearCapture (dir, "one.nam", 1.0f);

    // The loop never calls collectGarbage, so the owned sets stay bounded only through what load,
    // process and clear do themselves; after 20 rounds at most two remain.
    for (int i = 0; i < 20; ++i)
    {
        juce::String error;
        ASSERT_TRUE (host.load (file, error));
        Block block (2, 32);
        block.run (host);
        host.clear();
        block.run (host);
    }

    EXPECT_LE (host.getNumOwnedSets(), 2u);
}

TEST (CaptureHandOver, ClearDropsTheSetAtTheNextBlockAndALaterLoadPlaysAtOnce)
{
    TempFolder dir;
    CaptureHost host;
    host.prepare (48000.0, 16);
    juce::String error;
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "a.nam", 2.0f), error));

    Block block (1, 16);
    ASSERT_TRUE (block.run (host));

    // clear takes effect for the caller at once, and the next block already runs nothing.
    host.clear();
    EXPECT_FALSE (host.loaded.load());
    EXPECT_EQ (host.displayName, "");
    EXPECT_EQ (host.modelSampleRate, 0.0);
    EXPECT_FALSE (block.run (host));

    // Cleared then loaded before the audio thread runs: no gap.
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "b.nam", 4.0f), error));
    host.clear();
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "c.nam", 5.0f), error));
    // Only the last load plays: output is 5 times input.
    ASSERT_TRUE (block.run (host));
    EXPECT_FLOAT_EQ (block.out[0][3], 5.0f * block.in[0][3]);
}

TEST (CaptureProcess, MonoRunsTheFirstModelAndExtraChannelsAreCopied)
{
    TempFolder dir;
    CaptureHost host;
    host.prepare (48000.0, 8);
    juce::String error;
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "x2.nam", 2.0f), error));

    Block mono (1, 8);
    ASSERT_TRUE (mono.run (host));
    EXPECT_FLOAT_EQ (mono.out[0][1], 2.0f * mono.in[0][1]);

    Block four (4, 8);
    ASSERT_TRUE (four.run (host));
    // Channel 1 is scaled like channel 0, while channels 2 and 3 come out equal to their input.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (four.out[1][i], 2.0f * four.in[1][i]);
        EXPECT_EQ (four.out[2][i], four.in[2][i]);
        EXPECT_EQ (four.out[3][i], four.in[3][i]);
    }
}

TEST (CaptureProcess, BlocksItCannotRunWriteNothingButTheHandOverIsStillTaken)
{
    TempFolder dir;
    CaptureHost host;
    host.prepare (48000.0, 8);
    juce::String error;
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "x2.nam", 2.0f), error));

    // Nine samples exceed the eight prepared, so nothing is written and the -7 fill stays.
    Block tooLong (2, 9);
    EXPECT_FALSE (tooLong.run (host));
    EXPECT_EQ (tooLong.out[0][0], -7.0f);

    // No channels, null inputs and an empty output array also return false.
    std::vector<float*> none;
    EXPECT_FALSE (host.process (nullptr, none.data(), 0, 8));

    // A zero-sample block writes nothing either.
    Block empty (2, 1);
    EXPECT_FALSE (host.process (empty.inputs.data(), empty.outputs.data(), 2, 0));
    EXPECT_EQ (empty.out[0][0], -7.0f);

    // The set was adopted by the calls that did nothing: retiring keeps it and nothing else.
    host.collectGarbage();
    EXPECT_EQ (host.getNumOwnedSets(), 1u);
}

TEST (CaptureProcess, NonFiniteModelOutputBecomesSilence)
{
    CaptureHost host;
    host.prepare (48000.0, 16);
    juce::String error;
    // The test expects this capture to produce non-finite output; every output sample must then be
    // exactly 0.
    ASSERT_TRUE (host.load (juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/errcases/weight_overflow_float.nam"), error)) << error;

    Block block (2, 16, 0.5f);
    ASSERT_TRUE (block.run (host));

    for (const auto& channel : block.out)
        for (auto v : channel)
            ASSERT_EQ (v, 0.0f);
}

TEST (CaptureLoad, AFailedLoadLeavesThePlayingCaptureAlone)
{
    TempFolder dir;
    CaptureHost host;
    host.prepare (48000.0, 16);
    juce::String error;
    ASSERT_TRUE (host.load (writeLinearCapture (dir, "keeper.nam", 2.0f), error));

    const auto broken = dir.file ("broken.nam");
    // Valid JSON with no architecture or weights, so the load must fail with a message.
    broken.replaceWithText ("{\"version\": \"0.5.4\"}");
    EXPECT_FALSE (host.load (broken, error));
    EXPECT_TRUE (error.isNotEmpty());

    // The earlier capture keeps its loaded flag, name, path and its doubled output.
    EXPECT_TRUE (host.loaded.load());
    EXPECT_EQ (host.displayName, "keeper");
    EXPECT_EQ (host.filePath, dir.file ("keeper.nam").getFullPathName());

    Block block (1, 16);
    ASSERT_TRUE (block.run (host));
    EXPECT_FLOAT_EQ (block.out[0][2], 2.0f * block.in[0][2]);
}

TEST (CaptureLoad, ARealCaptureLoadsBeforeTheFirstPrepareAndReportsItsRate)
{
    CaptureHost host;
    juce::String error;
    // Loaded before any prepare; the reported rate is the one the file states.
    ASSERT_TRUE (host.load (sharedModel ("synth_lstm_1x24_44k1.nam"), error)) << error;
    EXPECT_EQ (host.modelSampleRate, 44100.0);
    EXPECT_EQ (host.displayName, "synth_lstm_1x24_44k1");

    // Nothing is sized before the first prepare, so nothing runs; afterwards it does.
    Block block (2, 64);
    EXPECT_FALSE (block.run (host));
    // A host rate different from the capture's 44100 still runs and must give finite output.
    host.prepare (96000.0, 64);
    EXPECT_EQ (host.hostSampleRate, 96000.0);
    ASSERT_TRUE (block.run (host));

    for (const auto& channel : block.out)
        for (auto v : channel)
            ASSERT_TRUE (std::isfinite (v));

    // A capture that names no rate reports the runtime's "unknown".
    ASSERT_TRUE (host.load (sharedModel ("synth_linear_1024_nosr.nam"), error)) << error;
    EXPECT_EQ (host.modelSampleRate, -1.0);
}
} // namespace
