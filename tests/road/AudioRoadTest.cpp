#include "RoadFixture.h"

namespace
{
using zeqgrit::test::RoadFixture;

const std::vector<int> irregularBlocks { 512, 1, 37, 200, 511, 64, 333, 2, 480 };

// The output must be the input delayed by `latency`, bit for bit, from `from` on.
void expectDelayedCopy (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency, int from)
{
    for (int c = 0; c < input.getNumChannels(); ++c)
    {
        int mismatches = 0;

        for (int i = std::max (from, latency); i < input.getNumSamples(); ++i)
            if (output.getSample (c, i) != input.getSample (c, i - latency) && ++mismatches < 5)
                ADD_FAILURE() << "channel " << c << " sample " << i << ": " << output.getSample (c, i) << " vs " << input.getSample (c, i - latency);

        EXPECT_EQ (mismatches, 0) << "channel " << c;
    }
}

struct DryCase
{
    const char* name;
    float valveMode;
    bool chord;
    int bands;
    bool bypassInsteadOfMix;
};

class DryPath : public RoadFixture, public testing::WithParamInterface<DryCase> {};

TEST_P (DryPath, MixAtZeroOrBypassGivesTheInputDelayedByTheReportedLatency)
{
    const auto& c = GetParam();
    set ("valveMode", c.valveMode);
    set ("chordMode", c.chord ? 1.0f : 0.0f);
    set ("chordBands", c.bands == 3 ? 1.0f : 0.0f);
    set ("octave", 1.5f);
    set ("starve", 0.5f);
    set (c.bypassInsteadOfMix ? "bypass" : "mix", c.bypassInsteadOfMix ? 1.0f : 0.0f);
    prepare();

    const auto latency = processor->getLatencySamples();
    EXPECT_GT (latency, 0);

    const auto input = noise (2, 24000);
    const auto output = run (input, irregularBlocks);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < latency; ++i)
            EXPECT_EQ (output.getSample (ch, i), 0.0f);

    expectDelayedCopy (input, output, latency, 0);
    EXPECT_EQ (processor->analysisSnapshot.smoothedMix.load(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (EveryMode, DryPath, testing::Values (
    DryCase { "tanh", 0.0f, false, 2, false },
    DryCase { "triode", 1.0f, false, 2, false },
    DryCase { "triodeChord3", 1.0f, true, 3, false },
    DryCase { "tanhChord2", 0.0f, true, 2, false },
    DryCase { "triodeBypass", 1.0f, false, 2, true },
    DryCase { "tanhChordBypass", 0.0f, true, 3, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (DryPath, BypassSwitchedOnWhilePlayingSettlesToTheDelayedInput)
{
    prepare();
    const auto latency = processor->getLatencySamples();
    const auto input = noise (2, 48000);

    juce::AudioBuffer<float> first (2, 9600), second (2, 48000 - 9600);
    for (int c = 0; c < 2; ++c)
    {
        first.copyFrom (c, 0, input, c, 0, 9600);
        second.copyFrom (c, 0, input, c, 9600, second.getNumSamples());
    }

    run (first, irregularBlocks);
    set ("bypass", 1.0f);
    const auto tail = run (second, irregularBlocks);

    // Once the 20 ms ramp has run out (and the block after it has begun), the output is the dry copy.
    juce::AudioBuffer<float> whole (2, 48000);
    whole.clear();
    for (int c = 0; c < 2; ++c)
        whole.copyFrom (c, 9600, tail, c, 0, tail.getNumSamples());

    expectDelayedCopy (input, whole, latency, 9600 + 960 + 512);
}

TEST_F (DryPath, TheHostsOwnBypassAlsoDelaysByTheLatency)
{
    prepare();
    const auto latency = processor->getLatencySamples();
    const auto input = noise (2, 12000);

    const auto output = run (input, irregularBlocks, true);
    expectDelayedCopy (input, output, latency, 0);
}

TEST_F (DryPath, TheWetPathIsAlignedWithTheReportedLatency)
{
    // Nearly linear settings: the wet output is then the pre-cut input, delayed by the latency.
    set ("valveMode", 0.0f);
    set ("drive", 0.0f);
    set ("polarity", 0.0f);
    set ("bias", 0.0f);
    set ("preCut", 80.0f);
    prepare();

    const auto latency = processor->getLatencySamples();
    // High enough above the pre-cut that its phase lead is a small fraction of a sample.
    const auto input = sine (2, 24000, 3000.0, 0.01f);
    const auto output = run (input, { 512 });

    auto errorAt = [&] (int shift)
    {
        double sum = 0;
        for (int i = 12000; i < 24000; ++i)
            sum += std::pow (output.getSample (0, i) - input.getSample (0, i - shift), 2.0);
        return sum;
    };

    EXPECT_LT (errorAt (latency), errorAt (latency - 1));
    EXPECT_LT (errorAt (latency), errorAt (latency + 1));

    double energy = 0;
    for (int i = 12000; i < 24000; ++i)
        energy += std::pow (input.getSample (0, i), 2.0);
    EXPECT_LT (errorAt (latency), 0.05 * energy);
}

TEST_F (DryPath, ASecondPreparationWithTheSameLatencyDoesNotTellTheHostAgain)
{
    struct LatencyListener : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes += details.latencyChanged ? 1 : 0; }
    } listener;

    processor->addListener (&listener);
    prepare();
    EXPECT_EQ (listener.changes, 1);
    prepare();
    EXPECT_EQ (listener.changes, 1);
    processor->removeListener (&listener);
}

class Road : public RoadFixture {};

TEST_F (Road, EmptyBlocksPassUntouched)
{
    prepare (2, sampleRate, 256);

    processor->analysisSnapshot.envelopeLevel = -1.0f;
    processor->analysisSnapshot.valveModeIndex = 7;
    const auto counted = processor->usageMeter.countedSamples.load();

    for (const auto& [channels, samples] : { std::pair { 2, 0 }, std::pair { 0, 64 } })
    {
        auto buffer = noise (channels, samples);
        const juce::AudioBuffer<float> original (buffer);
        processor->processBlock (buffer, midi);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
    }

    EXPECT_EQ (processor->analysisSnapshot.envelopeLevel.load(), -1.0f);
    EXPECT_EQ (processor->analysisSnapshot.valveModeIndex.load(), 7);
    EXPECT_EQ (processor->usageMeter.countedSamples.load(), counted);
}

// A block longer than the prepared maximum runs as steps of at most that length: the output is
// that of the same stream cut into prepared-size blocks, not the input passed through dry.
struct OversizedCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};

class OversizedBlock : public RoadFixture, public testing::WithParamInterface<OversizedCase> {};

TEST_P (OversizedBlock, SoundsAsTheSameStreamInPreparedSizeBlocks)
{
    constexpr int prepared = 256;
    const auto input = noise (2, 48000, 0.5f, 9);

    // Before, one block of 3.5 times the prepared size, after; and the same cut at the prepared size.
    const std::vector<int> withOversized { 256, 100, 896, 256, 256, 200 };
    const std::vector<int> cut { 256, 100, 256, 256, 256, 128, 256, 256, 200 };

    auto render = [&] (const std::vector<int>& blocks)
    {
        SetUp();

        for (const auto& [id, value] : GetParam().settings)
            set (id, value);

        prepare (2, sampleRate, prepared);
        return run (input, blocks);
    };

    const auto expected = render (cut);
    const auto counted = processor->usageMeter.countedSamples.load();
    const auto output = render (withOversized);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), expected.getSample (c, i), 1e-6f) << "channel " << c << " sample " << i;

    EXPECT_EQ (processor->usageMeter.countedSamples.load(), counted);
}

INSTANTIATE_TEST_SUITE_P (Road, OversizedBlock, testing::Values (
    OversizedCase { "defaults", {} },
    OversizedCase { "tanh", { { "valveMode", 0.0f } } },
    OversizedCase { "threeBandChord", { { "chordMode", 1.0f }, { "chordBands", 1.0f }, { "octave", 1.0f } } },
    OversizedCase { "dry", { { "mix", 0.0f } } }),
    [] (const testing::TestParamInfo<OversizedCase>& p) { return std::string (p.param.name); });

TEST_F (Road, DefaultSettingsSaturateAndStayFinite)
{
    prepare();
    const auto input = sine (2, 48000, 220.0, 0.5f);
    const auto output = run (input, irregularBlocks);

    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (output.getRMSLevel (0, 24000, 24000), 0.01f);

    // Saturation puts energy at the harmonics: the output is no longer a scaled, delayed sine.
    const auto latency = processor->getLatencySamples();
    double dot = 0, outEnergy = 0, inEnergy = 0;
    for (int i = 24000; i < 48000; ++i)
    {
        const double x = input.getSample (0, i - latency), y = output.getSample (0, i);
        dot += x * y;
        outEnergy += y * y;
        inEnergy += x * x;
    }
    const auto correlation = std::abs (dot) / std::sqrt (outEnergy * inEnergy);
    EXPECT_LT (correlation, 0.995);

    EXPECT_EQ (processor->analysisSnapshot.valveModeIndex.load(), 1);
    EXPECT_GT (processor->analysisSnapshot.envelopeLevel.load(), 0.0f);
    EXPECT_EQ (processor->analysisSnapshot.smoothedMix.load(), 1.0f);
    EXPECT_GE (processor->analysisSnapshot.sagDepth.load(), 0.0f);
    EXPECT_LE (processor->analysisSnapshot.sagDepth.load(), 1.0f);
}

TEST_F (Road, ATanhBlockHasNoSag)
{
    set ("valveMode", 0.0f);
    set ("sag", 1.0f);
    prepare();
    run (noise (2, 9600, 0.9f), { 512 });

    EXPECT_EQ (processor->analysisSnapshot.valveModeIndex.load(), 0);
    EXPECT_EQ (processor->analysisSnapshot.sagDepth.load(), 0.0f);
}

// The expected test chord, from the oscillators' own formula.
float chordSample (int index, float gain)
{
    auto s = [index] (double hz) { return (float) std::sin (juce::MathConstants<double>::twoPi * std::fmod (hz * index / 48000.0, 1.0)); };
    return ((s (130.81f) + s (110.0)) + s (164.81f)) * gain;
}

TEST_F (Road, TheTestChordWinsOverTheToneAndFadesOut)
{
    set ("mix", 0.0f);
    set ("tone", 1.0f);
    set ("chordTest", 1.0f);
    prepare();

    const auto latency = processor->getLatencySamples();
    const auto gain = std::pow (10.0f, -12.0f / 20.0f);

    juce::AudioBuffer<float> silence (2, 9600);
    silence.clear();
    auto output = run (silence, irregularBlocks);

    for (int i = latency + 960; i < 9600; ++i)
    {
        ASSERT_NEAR (output.getSample (0, i), chordSample (i - latency, gain), 2e-5f) << i;
        ASSERT_EQ (output.getSample (1, i), output.getSample (0, i));
    }

    set ("tone", 0.0f);
    set ("chordTest", 0.0f);
    output = run (silence, irregularBlocks);

    for (int i = latency + 960 + 512; i < 9600; ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f) << i;
}

TEST_F (Road, TheToneAloneIsASineAtItsFrequency)
{
    set ("mix", 0.0f);
    set ("tone", 1.0f);
    set ("toneHz", 440.0f);
    set ("toneLevel", -6.0f);
    prepare();

    const auto latency = processor->getLatencySamples();
    juce::AudioBuffer<float> silence (1, 9600);
    silence.clear();
    prepare (1);
    const auto output = run (silence, { 128 });
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);

    for (int i = latency + 960; i < 9600; ++i)
        ASSERT_NEAR (output.getSample (0, i), gain * std::sin (juce::MathConstants<double>::twoPi * 440.0 * (i - latency) / 48000.0), 2e-5) << i;
}

TEST_F (Road, PlaySampleFadesTheInputToSilenceAndBack)
{
    set ("mix", 0.0f);
    set ("sample", 1.0f);
    set ("sampleLevel", 6.0f);
    set ("sampleLoop", 0.0f);
    prepare();

    const auto latency = processor->getLatencySamples();
    const auto input = noise (2, 9600);
    auto output = run (input, irregularBlocks);

    for (int i = latency + 960; i < 9600; ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f) << i;

    set ("sample", 0.0f);
    output = run (input, irregularBlocks);
    EXPECT_GT (output.getRMSLevel (0, latency + 2000, 2000), 0.1f);
}

TEST_F (Road, OnlyAudibleBlocksAreCounted)
{
    prepare();

    run (sine (2, 4800, 1000.0, 0.0003f), { 480 });
    EXPECT_EQ (processor->usageMeter.countedSamples.load(), 0);

    run (sine (2, 4800, 1000.0, 0.01f), { 480 });
    EXPECT_EQ (processor->usageMeter.countedSamples.load(), 4800);
}

TEST_F (Road, MonoBuffersRunOnOneChannel)
{
    set ("mix", 0.0f);
    prepare (1);

    const auto input = noise (1, 12000);
    expectDelayedCopy (input, run (input, irregularBlocks), processor->getLatencySamples(), 0);

    set ("mix", 1.0f);
    set ("chordMode", 1.0f);
    const auto wet = run (input, irregularBlocks);
    EXPECT_TRUE (allFinite (wet));
    EXPECT_GT (wet.getRMSLevel (0, 6000, 6000), 0.01f);
}

class NonFiniteInput : public RoadFixture, public testing::WithParamInterface<std::pair<float, bool>> {};

TEST_P (NonFiniteInput, RecoversOnceTheBadSamplesHavePassed)
{
    const auto [valveMode, chord] = GetParam();
    set ("valveMode", valveMode);
    set ("chordMode", chord ? 1.0f : 0.0f);
    set ("octave", 1.0f);
    prepare();

    auto input = noise (2, 96000, 0.5f);
    input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 200, std::numeric_limits<float>::infinity());
    input.setSample (0, 700, -std::numeric_limits<float>::infinity());

    const auto output = run (input, { 512 });
    EXPECT_TRUE (allFinite (output, 48000));
    EXPECT_GT (output.getRMSLevel (0, 48000, 48000), 0.001f);
}

INSTANTIATE_TEST_SUITE_P (EveryMode, NonFiniteInput, testing::Values (std::pair { 0.0f, false }, std::pair { 1.0f, false },
                                                                      std::pair { 1.0f, true }, std::pair { 0.0f, true }));
} // namespace

namespace
{
// A capture that silences whatever it is given: where it runs, the wet signal is gone.
juce::File writeSilencingCapture (const zeqgrit::test::TempFolder& dir)
{
    const auto file = dir.file ("silence.nam");
    file.replaceWithText ("{\"version\": \"0.5.4\", \"architecture\": \"Linear\", \"config\": {\"receptive_field\": 1, \"bias\": false}, "
                          "\"weights\": [0.0], \"sample_rate\": 48000}");
    return file;
}

class CaptureStage : public RoadFixture {};

TEST_F (CaptureStage, RunsOnlyInTriodeBlocksAndBlendsByItsMix)
{
    zeqgrit::test::TempFolder dir;
    juce::String error;
    ASSERT_TRUE (processor->loadNamModel (writeSilencingCapture (dir), error)) << error;
    prepare();

    const auto input = sine (2, 24000, 220.0, 0.5f);

    // Triode with the capture fully in: silence once the ramps have settled.
    auto output = run (input, { 512 });
    EXPECT_LT (output.getMagnitude (12000, 12000), 1e-6f);

    // Triode with the capture mixed out: the shaped signal passes.
    set ("namMix", 0.0f);
    output = run (input, { 512 });
    EXPECT_GT (output.getRMSLevel (0, 12000, 12000), 0.01f);

    // "tanh" never runs the capture.
    set ("namMix", 1.0f);
    set ("valveMode", 0.0f);
    output = run (input, { 512 });
    EXPECT_GT (output.getRMSLevel (0, 12000, 12000), 0.01f);
}
} // namespace

namespace
{
// Two processors fed the same input, whose histories differ only in settings that reach a set of
// stages the road should have left alone or reset; once the outputs' short tails have died away
// they must agree.
class ChordPaths : public RoadFixture
{
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        other = std::make_unique<ZeqGritAudioProcessor>();
    }

    void setBoth (const char* id, float value)
    {
        set (id, value);
        auto* p = other->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setOther (const char* id, float value)
    {
        auto* p = other->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Runs both on the same input; returns the largest difference in the last `compare` samples.
    float runBoth (const juce::AudioBuffer<float>& input, int compare)
    {
        const auto a = run (input, { 256 });
        std::swap (processor, other);
        const auto b = run (input, { 256 });
        std::swap (processor, other);

        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = input.getNumSamples() - compare; i < input.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return worst;
    }

    std::unique_ptr<ZeqGritAudioProcessor> other;
};

TEST_F (ChordPaths, ABandCountChangeStartsTheBandStagesAfresh)
{
    setBoth ("chordMode", 1.0f);
    setBoth ("chordBands", 1.0f);
    setBoth ("sag", 1.0f);
    setBoth ("sagRelease", 600.0f);
    prepare();
    other->setBusesLayout (processor->getBusesLayout());
    other->prepareToPlay (sampleRate, maxBlock);

    // Only the band stages hear the tilt: the two histories differ there alone.
    set ("bandTilt", 0.9f);
    setOther ("bandTilt", -0.9f);
    const auto input = noise (2, 24000, 0.8f);
    EXPECT_GT (runBoth (input, 4800), 1e-2f);

    setBoth ("bandTilt", 0.0f);
    runBoth (noise (2, 1920, 0.8f, 2), 1);   // the tilt ramps settle
    setBoth ("chordBands", 0.0f);

    // 400 ms later the output filters' tails are gone; a band stage that kept its sag (600 ms
    // release) would still tell the histories apart.
    EXPECT_LT (runBoth (noise (2, 19200, 0.8f, 3), 2400), 1e-5f);
}

TEST_F (ChordPaths, OnceTheChordFadeHasSettledTheSingleBandPathRestsUntilItIsNeededAgain)
{
    setBoth ("sag", 1.0f);
    setBoth ("sagRelease", 600.0f);
    prepare();
    other->setBusesLayout (processor->getBusesLayout());
    other->prepareToPlay (sampleRate, maxBlock);

    runBoth (noise (2, 4800, 0.8f, 4), 1);
    setBoth ("chordMode", 1.0f);
    runBoth (noise (2, 4800, 0.8f, 5), 1);   // the fade reaches the chord path and settles

    // While only the chord path runs, the second stage's gain reaches the single-band stages
    // only if they run too.
    set ("stage2Gain", 12.0f);
    setOther ("stage2Gain", -12.0f);
    runBoth (noise (2, 24000, 0.8f, 6), 1);
    setBoth ("stage2Gain", -3.0f);
    runBoth (noise (2, 1920, 0.8f, 7), 1);

    // Back to the single band: the band stages rest, and the single-band stages pick up where
    // they stopped, alike in both.
    setBoth ("chordMode", 0.0f);
    EXPECT_LT (runBoth (noise (2, 19200, 0.8f, 8), 2400), 1e-5f);
}
} // namespace
