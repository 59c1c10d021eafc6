// The road's output, compared with renders stored from an earlier build of the road.
//
// Each case renders a fixed input, generated here, through a fresh processor with a few settings,
// at one sample rate and one cycle of block sizes, and requires every sample of the stored part to
// match the file tests/data/road/<case>.wav within 1e-5. Any change to the road that changes the
// sound fails here; a change that is meant to change the sound must rewrite the files on purpose:
//
//     ZEQGRIT_REWRITE_ROAD_RENDERS=1 ./build/tests/road/zeqgrit-tests-road --gtest_filter='*StoredRender*'
//
// then listen to, review and commit the new files with the change that explains them. Never
// rewrite them to make a speed-up or a restructure pass: those must keep the sound.

#include "RoadFixture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using zeqgrit::test::RoadFixture;

constexpr float tolerance = 1.0e-5f;

struct Setting
{
    const char* id;
    float value;
};

// A parameter change that lands before the first block starting at or after `seconds`.
struct Change
{
    double seconds;
    Setting setting;
};

struct RenderCase
{
    const char* name;
    std::vector<Setting> settings;
    std::vector<Change> changes;
    double rate;
    std::vector<int> blocks;
    double seconds;         // rendered
    double storedSeconds;   // the end of the render that is stored and compared
};

const std::vector<int> single { 1 };
const std::vector<int> odd { 37 };
const std::vector<int> full { 512 };
const std::vector<int> irregular { 512, 1, 37, 200, 511, 64, 333, 2, 480 };

const std::vector<Setting> defaults {};
const std::vector<Setting> tanhMode { { "valveMode", 0.0f } };
const std::vector<Setting> threeBandChord { { "chordMode", 1.0f }, { "chordBands", 1.0f }, { "bandTilt", 0.3f }, { "chordKnee", 0.5f } };
const std::vector<Setting> twoBandChord { { "chordBands", 0.0f }, { "xoverLow", 250.0f } };
const std::vector<Change> chordSwitched { { 0.1, { "chordMode", 1.0f } }, { 0.25, { "chordMode", 0.0f } } };
const std::vector<Setting> hardWorked { { "starve", 0.8f }, { "sag", 1.0f }, { "sagRelease", 80.0f }, { "drive", 36.0f } };
// The drift picks its first target after ten seconds, so this render runs past that and keeps the
// end, where the drifting bias has begun to move.
const std::vector<Setting> octaveAndDrift { { "octave", 2.0f }, { "drift", 1.0f } };

constexpr double stored = 0.4;
constexpr double driftSeconds = 10.4;

std::vector<RenderCase> renderCases()
{
    return {
        { "defaults_44k_1", defaults, {}, 44100.0, single, stored, stored },
        { "defaults_48k_37", defaults, {}, 48000.0, odd, stored, stored },
        { "defaults_96k_512", defaults, {}, 96000.0, full, stored, stored },
        { "tanh_44k_37", tanhMode, {}, 44100.0, odd, stored, stored },
        { "tanh_48k_512", tanhMode, {}, 48000.0, full, stored, stored },
        { "tanh_96k_irregular", tanhMode, {}, 96000.0, irregular, stored, stored },
        { "chord3_44k_512", threeBandChord, {}, 44100.0, full, stored, stored },
        { "chord3_48k_irregular", threeBandChord, {}, 48000.0, irregular, stored, stored },
        { "chord3_96k_1", threeBandChord, {}, 96000.0, single, stored, stored },
        { "chord2fade_44k_irregular", twoBandChord, chordSwitched, 44100.0, irregular, stored, stored },
        { "chord2fade_48k_1", twoBandChord, chordSwitched, 48000.0, single, stored, stored },
        { "chord2fade_96k_37", twoBandChord, chordSwitched, 96000.0, odd, stored, stored },
        { "starve_44k_irregular", hardWorked, {}, 44100.0, irregular, stored, stored },
        { "starve_48k_37", hardWorked, {}, 48000.0, odd, stored, stored },
        { "starve_96k_1", hardWorked, {}, 96000.0, single, stored, stored },
        { "octave_44k_512", octaveAndDrift, {}, 44100.0, full, driftSeconds, stored },
        { "octave_48k_irregular", octaveAndDrift, {}, 48000.0, irregular, driftSeconds, stored },
        { "octave_96k_37", octaveAndDrift, {}, 96000.0, odd, driftSeconds, stored },
    };
}

// A guitar-like stereo input: a few partials under a swell from quiet to loud and back (so the
// envelope-driven stages move), with a little noise from a fixed generator. Every term is
// computed the same way on every platform.
juce::AudioBuffer<float> testInput (double rate, int samples)
{
    juce::AudioBuffer<float> input (2, samples);
    uint32_t noiseState = 22222u;

    const auto noise = [&noiseState]
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        return (float) (noiseState >> 8) * 0x1.0p-23f - 1.0f;
    };

    constexpr double twoPi = 6.283185307179586;

    for (int i = 0; i < samples; ++i)
    {
        const auto t = i / rate;
        const auto swell = 0.02 + 0.88 * 0.5 * (1.0 - std::cos (twoPi * t / 0.4));
        const auto left = 0.6 * std::sin (twoPi * 110.0 * t) + 0.3 * std::sin (twoPi * 331.0 * t) + 0.1 * std::sin (twoPi * 2210.0 * t);
        const auto right = 0.6 * std::sin (twoPi * 164.81 * t + 1.0) + 0.3 * std::sin (twoPi * 659.3 * t) + 0.1 * std::sin (twoPi * 3301.0 * t);
        input.setSample (0, i, (float) (swell * left) + 0.02f * noise());
        input.setSample (1, i, (float) (swell * right) + 0.02f * noise());
    }

    return input;
}

juce::File renderFile (const char* name)
{
    return juce::File (ZEQGRIT_TEST_DATA_DIR "/road").getChildFile (juce::String (name) + ".wav");
}

bool rewriting()
{
    const auto* flag = std::getenv ("ZEQGRIT_REWRITE_ROAD_RENDERS");
    return flag != nullptr && juce::String (flag) == "1";
}

void writeRender (const juce::File& file, const juce::AudioBuffer<float>& render, double rate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) render.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (render, 0, render.getNumSamples()));
}

bool readRender (const juce::File& file, juce::AudioBuffer<float>& render, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || ! reader->usesFloatingPointData || reader->bitsPerSample != 32)
        return false;

    rate = reader->sampleRate;
    render.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read (&render, 0, (int) reader->lengthInSamples, 0, true, true);
}

class StoredRender : public RoadFixture, public testing::WithParamInterface<RenderCase>
{
protected:
    // Runs the whole input in the case's block cycle, applying each change before the first block
    // that starts at or after its time.
    juce::AudioBuffer<float> render (const RenderCase& c)
    {
        for (const auto& s : c.settings)
            set (s.id, s.value);

        prepare (2, c.rate, *std::max_element (c.blocks.begin(), c.blocks.end()));

        const auto total = (int) std::lround (c.seconds * c.rate);
        const auto input = testInput (c.rate, total);
        juce::AudioBuffer<float> output (2, total);
        juce::AudioBuffer<float> block;
        size_t next = 0, nextChange = 0;

        for (int start = 0; start < total;)
        {
            while (nextChange < c.changes.size() && (int) std::lround (c.changes[nextChange].seconds * c.rate) <= start)
            {
                set (c.changes[nextChange].setting.id, c.changes[nextChange].setting.value);
                ++nextChange;
            }

            const auto n = std::min (c.blocks[next++ % c.blocks.size()], total - start);
            block.setSize (2, n, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);

            processor->processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);

            start += n;
        }

        const auto kept = (int) std::lround (c.storedSeconds * c.rate);
        juce::AudioBuffer<float> end (2, kept);

        for (int ch = 0; ch < 2; ++ch)
            end.copyFrom (ch, 0, output, ch, total - kept, kept);

        return end;
    }
};

TEST_P (StoredRender, MatchesTheStoredRender)
{
    const auto& c = GetParam();
    const auto output = render (c);
    const auto file = renderFile (c.name);

    if (rewriting())
    {
        writeRender (file, output, c.rate);
        std::cout << "rewrote " << file.getFullPathName() << "\n";
    }

    juce::AudioBuffer<float> expected;
    double rate = 0.0;
    ASSERT_TRUE (readRender (file, expected, rate)) << "missing or unreadable: " << file.getFullPathName();
    ASSERT_EQ (rate, c.rate);
    ASSERT_EQ (expected.getNumChannels(), output.getNumChannels());
    ASSERT_EQ (expected.getNumSamples(), output.getNumSamples());

    // The stored render must itself be sound, or the comparison proves little.
    EXPECT_TRUE (allFinite (expected));
    EXPECT_GT (expected.getRMSLevel (0, 0, expected.getNumSamples()), 0.01f);

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        float worst = 0.0f;
        int worstAt = 0, misses = 0;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto difference = std::abs (output.getSample (ch, i) - expected.getSample (ch, i));

            if (! (difference <= tolerance))
                ++misses;

            if (! (difference <= worst))
            {
                worst = difference;
                worstAt = i;
            }
        }

        EXPECT_EQ (misses, 0) << "channel " << ch << ": worst difference " << worst << " at sample " << worstAt;
    }
}

INSTANTIATE_TEST_SUITE_P (Road, StoredRender, testing::ValuesIn (renderCases()),
                          [] (const testing::TestParamInfo<RenderCase>& p) { return std::string (p.param.name); });
} // namespace
