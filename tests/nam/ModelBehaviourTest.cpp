// How the models behave around the numbers: metadata, prewarm lengths, Reset, block sizes and
// the calls a host may make at awkward moments.

#include "NamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace nam::test
{
namespace
{
// The dspData is discarded; only the model is kept.
std::unique_ptr<DSP> load (const std::string& name)
{
    dspData data;
    return get_dsp (modelPath (name), data);
}

// A slow sine of amplitude 0.3 plus a chirp of 0.05, so the peak stays under 0.35.
std::vector<double> testInput (std::size_t frames = 6000)
{
    std::vector<double> x (frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = 0.3 * std::sin (0.05 * static_cast<double> (i)) + 0.05 * std::sin (0.71 * static_cast<double> (i) * i);
    return x;
}

TEST (ModelMetadata, ratesLoudnessAndLevelsComeFromTheFile)
{
    auto wavenet = load ("wavenet");
    EXPECT_EQ (wavenet->GetExpectedSampleRate(), 48000.0);
    ASSERT_TRUE (wavenet->HasLoudness());
    // Equality is exact: the value must pass from the file unchanged.
    EXPECT_EQ (wavenet->GetLoudness(), -20.020729064941406);
    ASSERT_TRUE (wavenet->HasInputLevel());
    EXPECT_EQ (wavenet->GetInputLevel(), static_cast<double> (18.3f)); // kept in single precision
    EXPECT_EQ (wavenet->GetOutputLevel(), static_cast<double> (12.3f));

    auto a2 = load ("A2"); // a container: its own metadata counts, not its submodels'
    EXPECT_EQ (a2->GetLoudness(), -26.383899688720703);
    EXPECT_EQ (a2->GetInputLevel(), 14.760000228881836);
    EXPECT_FALSE (a2->HasOutputLevel());

    // A file with no rate reports -1.
    EXPECT_EQ (load ("wavenet_a1_standard")->GetExpectedSampleRate(), -1.0);
    EXPECT_EQ (load ("synth_lstm_1x24_44k1")->GetExpectedSampleRate(), 44100.0);
}

TEST (ModelMetadata, askingForAnUnknownLoudnessThrows)
{
    auto model = load ("wavenet_a1_standard");
    EXPECT_FALSE (model->HasLoudness());
    try
    {
        model->GetLoudness();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // The exact wording is part of the expected behaviour.
        EXPECT_STREQ (e.what(), "Asked for loudness of a model that doesn't know how loud it is!");
    }
}

TEST (ModelPrewarm, lengthsFollowEachArchitecture)
{
    // The two LSTM lengths, 24000 and 22050, are each half a second at their file's rate.
    const std::pair<const char*, long long> cases[] = {
        { "A2", 6347 },
        { "lstm", 24000 },
        { "slimmable_container", 4093 },
        { "slimmable_wavenet", 2047 }, // the reference reports 0 for its wrapper and 2047 inside it
        { "synth_convnet_bn_tanh", 512 },
        { "synth_convnet_nobn_hardtanh", 16 },
        { "synth_linear_1024_nosr", 0 },
        { "synth_lstm_1x24_44k1", 22050 },
        { "synth_wavenet_posthead", 47 },
        { "trainer_identity_wavenet_minimal", 1 },
        { "wavenet", 23 },
        { "wavenet_a1_standard", 4093 },
        { "wavenet_a2_max", 31 },
        { "wavenet_condition_dsp", 45 },
    };
    for (const auto& [name, samples] : cases)
        EXPECT_EQ (load (name)->GetPrewarmSamples(), samples) << name;
}

TEST (ModelPrewarm, anUnknownRateGivesAnLstmOneBlock)
{
    ScratchFolder scratch;
    auto j = nlohmann::json::parse (readText (modelPath ("lstm")));
    j.erase ("sample_rate");
    dspData data;
    auto model = get_dsp (scratch.write ("lstm.nam", j.dump()), data);
    // Without a rate the LSTM prewarm drops from 24000 to 1 sample.
    EXPECT_EQ (model->GetPrewarmSamples(), 1);
}

// The output of every model must not depend on how the host cuts its blocks, on the rate it
// names, or on blocks longer than it announced: we run internally in pieces of our own size.
TEST (ModelBlocks, outputDoesNotDependOnBlockSizesOrHostRate)
{
    const auto input = testInput();
    for (const auto& name : modelNames())
    {
        auto reference = load (name);
        // 48 kHz in blocks of 512 is the reference run; the other runs must match it bit for bit.
        reference->Reset (48000.0, 512);
        const auto expected = render (*reference, input, 512);

        auto small = load (name);
        small->Reset (96000.0, 64);
        EXPECT_EQ (maxDifference (render (*small, input, 64), expected), 0.0) << name;

        auto uneven = load (name);
        uneven->Reset (22050.0, 512);
        std::vector<double> in = input, out (input.size());
        std::size_t done = 0;
        for (int step = 0; done < input.size(); ++step)
        {
            // Includes single frames and blocks far beyond the announced maximum.
            const int sizes[] = { 1, 700, 3, 512, 2049, 37 };
            // The last block is clamped to the frames left; one cycle of sizes covers 3302 frames,
            // so 6000 frames take about two cycles.
            const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (sizes[step % 6]), input.size() - done));
            double* inPtr = in.data() + done;
            double* outPtr = out.data() + done;
            // Blocks of 700 and 2049 exceed the 512 announced to Reset.
            uneven->process (&inPtr, &outPtr, n);
            done += static_cast<std::size_t> (n);
        }
        EXPECT_EQ (maxDifference (out, expected), 0.0) << name;
    }
}

TEST (ModelBlocks, processingInPlaceGivesTheSameOutput)
{
    const auto input = testInput (1500);
    auto a = load ("wavenet_a1_standard");
    auto b = load ("wavenet_a1_standard");
    a->Reset (48000.0, 512);
    b->Reset (48000.0, 512);
    const auto expected = render (*a, input, 512);
    std::vector<double> buffer = input;
    for (std::size_t done = 0; done < buffer.size(); done += 500)
    {
        double* p = buffer.data() + done;
        // The same pointer serves as input and output, so each frame of the block is overwritten
        // as it is produced; 1500 frames give three blocks.
        b->process (&p, &p, 500);
    }
    EXPECT_EQ (maxDifference (buffer, expected), 0.0);
}

TEST (ModelBlocks, emptyBlocksAndMissingChannelsAreIgnored)
{
    auto model = load ("wavenet");
    model->Reset (48000.0, 512);
    double sample = 0.5, out = 7.0;
    double* in = &sample;
    double* o = &out;
    // A count of zero or below must write nothing.
    model->process (&in, &o, 0);
    model->process (&in, &o, -5);
    EXPECT_EQ (out, 7.0);
    // A null channel array and a null channel pointer, on either side, must leave the output
    // untouched.
    model->process (nullptr, &o, 1);
    model->process (&in, nullptr, 1);
    double* none = nullptr;
    model->process (&none, &o, 1);
    model->process (&in, &none, 1);
    EXPECT_EQ (out, 7.0);
}

TEST (ModelBlocks, aModelRunsBeforeItsFirstReset)
{
    for (const auto& name : modelNames())
    {
        auto model = load (name);
        // No Reset precedes this, so a model must already have usable buffers when it is loaded.
        const auto out = render (*model, testInput (1000), 300);
        for (double s : out)
            ASSERT_TRUE (std::isfinite (s)) << name;
    }
}

TEST (ModelReset, convolutionalModelsStartOverAndRecurrentStateCarriesOn)
{
    // Without the prewarm, what a Reset keeps shows: convolution histories are cleared, while the
    // LSTM state and the Linear input history carry on, as in the reference runtime.
    const auto input = testInput (3000);
    // The flag says whether state survives Reset, so the second run of "used" differs from the
    // fresh one.
    const std::pair<const char*, bool> cases[] = { { "wavenet_a1_standard", false }, { "synth_convnet_bn_tanh", false },
                                                   { "wavenet_condition_dsp", false }, { "A2", false },
                                                   { "lstm", true }, { "synth_lstm_2x8", true },
                                                   { "synth_linear_64", true } };
    for (const auto& [name, keepsState] : cases)
    {
        auto fresh = load (name);
        auto used = load (name);
        fresh->SetPrewarmOnReset (false);
        used->SetPrewarmOnReset (false);
        fresh->Reset (48000.0, 512);
        used->Reset (48000.0, 512);
        // The output is discarded; this run only builds up state before the second Reset.
        render (*used, input, 512);
        used->Reset (48000.0, 512);
        const double difference = maxDifference (render (*fresh, input, 512), render (*used, input, 512));
        if (keepsState)
            EXPECT_NE (difference, 0.0) << name;
        else
            EXPECT_EQ (difference, 0.0) << name;
    }
}

TEST (LinearModel, longImpulseResponsesRunInPartitionsWithTheDirectSumsResult)
{
    // Lengths around and far beyond one partition, with and without a bias; blocks of odd sizes.
    ScratchFolder scratch;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-0.1f, 0.1f);
    const auto input = testInput (20000);
    for (int taps : { 33, 64, 65, 257, 1000, 4099 })
        for (bool bias : { false, true })
        {
            // With a bias, the extra weight is the last one, as the exact sum below reads it.
            std::vector<float> weights (static_cast<std::size_t> (taps + (bias ? 1 : 0)));
            for (auto& w : weights)
                w = uniform (random);
            nlohmann::json model { { "version", "0.5.4" },
                                   { "architecture", "Linear" },
                                   { "config", { { "receptive_field", taps }, { "bias", bias } } },
                                   { "weights", weights } };
            // The true output, in double precision from the single-precision input.
            std::vector<double> exact (input.size());
            for (std::size_t t = 0; t < input.size(); ++t)
            {
                double sum = bias ? weights.back() : 0.0;
                // Frames before the start count as zero, so early outputs sum only k <= t.
                for (int k = 0; k < taps && k <= static_cast<int> (t); ++k)
                    sum += static_cast<double> (weights[static_cast<std::size_t> (k)])
                           * static_cast<float> (input[t - static_cast<std::size_t> (k)]);
                exact[t] = sum;
            }
            // The tolerance scales with the output peak; the 1e-7 keeps a floor for near-silent
            // output.
            const double tolerance = 1e-5 * peak (exact) + 1e-7;
            for (const char* implementation : { "direct", "fft" })
            {
                // The same file is rewritten for each implementation, which must both meet the
                // same tolerance.
                model["config"]["implementation"] = implementation;
                dspData data;
                auto dsp = get_dsp (scratch.write ("ir.nam", model.dump()), data);
                // Blocks of 333 fall out of step with any partition size.
                dsp->Reset (48000.0, 333);
                EXPECT_LT (maxDifference (render (*dsp, input, 333), exact), tolerance) << taps << " taps, " << implementation;
            }
        }
}

TEST (ModelReset, withoutPrewarmTheHistoryStartsAtZero)
{
    auto warm = load ("wavenet_a1_standard");
    auto cold = load ("wavenet_a1_standard");
    cold->SetPrewarmOnReset (false);
    warm->Reset (48000.0, 512);
    cold->Reset (48000.0, 512);
    const std::vector<double> silence (256, 0.0);
    // Silence shows only the state left after Reset, so the two must differ when one skipped the
    // prewarm.
    EXPECT_NE (maxDifference (render (*warm, silence, 256), render (*cold, silence, 256)), 0.0);
    cold->prewarm();
    // Both have already run 256 zeros; the test expects an explicit prewarm to bring the cold
    // model to the same state.
    EXPECT_EQ (maxDifference (render (*warm, silence, 256), render (*cold, silence, 256)), 0.0);
}

TEST (ModelReset, anExtraBlockOfSilenceAfterResetChangesNothing)
{
    // The capture host runs one block of zeros after Reset; a settled model ignores it.
    const auto input = testInput (2000);
    for (const auto& name : { "wavenet_a1_standard", "A2", "synth_convnet_bn_tanh", "lstm", "synth_lstm_2x8" })
    {
        auto plain = load (name);
        auto warmed = load (name);
        plain->Reset (48000.0, 512);
        warmed->Reset (48000.0, 512);
        // The block of zeros is rendered and discarded before the real input.
        render (*warmed, std::vector<double> (512, 0.0), 512);
        EXPECT_EQ (maxDifference (render (*plain, input, 512), render (*warmed, input, 512)), 0.0) << name;
    }
}
} // namespace
} // namespace nam::test
