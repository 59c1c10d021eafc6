// Road-level cases whose expectations are worked out here, from the road's documented formulas and
// the filters' textbook responses, never from the road's own code: the gains (drive, volume, the
// triode makeup, the chord sum's auto gain), the clean-up and its raised pre-cut, starve, drift,
// the octave, the band split and tilt, and the chord crossfade, each at 44.1, 48 and 96 kHz so that
// a stage running at the wrong rate shows.
//
// A quiet sine keeps the shapers in their small-signal range, where "tanh" is the identity times
// the drive and each triode is a straight line on either side of its operating point (slopes
// measured on the triode model itself, which has tests of its own).

#include "RoadFixture.h"

#include "dsp/DriftGenerator.h"
#include "dsp/GoldenRatio.h"
#include "dsp/TriodeModel.h"

#include <complex>
#include <functional>

namespace
{
using zeqgrit::test::RoadFixture;
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;
constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr float quiet = 1.0e-4f;
constexpr int blockSize = 512;

double gainOf (double dB) { return std::pow (10.0, dB / 20.0); }

// Second-order Butterworth sections made by the bilinear transform with the cutoff prewarped (the
// pre-cut, the crossover sections): the analogue prototype at s = j tan (pi f / fs) / tan (pi fc / fs).
Complex warped (double hz, double cutoff, double rate)
{
    return { 0.0, std::tan (pi * hz / rate) / std::tan (pi * cutoff / rate) };
}

Complex butterworthLow (Complex s) { return 1.0 / (s * s + std::sqrt (2.0) * s + 1.0); }
Complex butterworthHigh (Complex s) { return s * s / (s * s + std::sqrt (2.0) * s + 1.0); }
Complex secondOrderAllPass (Complex s) { return (s * s - std::sqrt (2.0) * s + 1.0) / (s * s + std::sqrt (2.0) * s + 1.0); }

Complex delayAt (double hz, double rate) { return std::polar (1.0, -2.0 * pi * hz / rate); }

double preCutGain (double hz, double cutoff, double rate) { return std::abs (butterworthHigh (warped (hz, cutoff, rate))); }

// y = x - x1 + r y1 with r = 1 - 2 pi fc / fs.
Complex dcBlocker (double hz, double cutoff, double rate)
{
    const auto r = (double) (float) (1.0 - 2.0 * pi * cutoff / rate);
    return (1.0 - delayAt (hz, rate)) / (1.0 - r * delayAt (hz, rate));
}

// y += a (x - y) with a = 1 - exp (-2 pi fc / fs).
Complex onePole (double hz, double cutoff, double rate)
{
    const auto a = (double) (float) (1.0 - std::exp (-2.0 * pi * cutoff / rate));
    return a / (1.0 - (1.0 - a) * delayAt (hz, rate));
}

// The output's complex amplitude at hz over a window holding a whole number of its periods.
Complex phasor (const juce::AudioBuffer<float>& b, int channel, int from, int length, double hz, double rate)
{
    Complex sum;

    for (int i = 0; i < length; ++i)
        sum += (double) b.getSample (channel, from + i) * std::polar (1.0, -2.0 * pi * hz * (from + i) / rate);

    return sum * 2.0 / (double) length;
}

//==============================================================================
// One triode of the model (which has tests of its own) driven by a sine of this amplitude around
// its operating point at a supply and a grid offset: the fundamental of its output over one period,
// per unit of input. The model holds no memory between samples, so one period tells it all.
double triodeFundamental (float supply, float offset, double amplitude, float gainPositive, float gainNegative)
{
    zeqgrit::TriodeModel triode;
    triode.prepare();
    triode.attachSharedTables();
    triode.updateOperatingPoint (supply);

    constexpr int points = 4096;
    Complex sum;

    for (int p = 0; p < points; ++p)
    {
        const auto t = 2.0 * pi * p / points;
        sum += (double) triode.process ((float) (amplitude * std::sin (t)), offset, supply, gainPositive, gainNegative) * std::polar (1.0, -t);
    }

    return std::abs (sum) * 2.0 / points / amplitude;
}

struct TriodeSettings
{
    double driveDb = 6.0;
    double stage2Db = -3.0;
    double toneCut = 4000.0;
    double makeupDb = 0.0;     // from the measured makeup table at the drive, polarity 0
    float supply = 250.0f;
    float gridOffset = 0.0f;
};

// The twin-triode stage at polarity 0 without sag, bias or soft limit, for a quiet sine of
// amplitude `in` at hz: triode A (driving its non-negative inputs 1.618034 times harder), the tone
// low-pass at four times the rate, triode B with equal half-wave gains, then the makeup. Triode B
// is nearly straight over so small a swing; its input's harmonics are left out.
double twinTriodeGain (const TriodeSettings& s, double in, double hz, double rate)
{
    const auto drive = gainOf (s.driveDb);
    const auto a = triodeFundamental (s.supply * 1.000021f, s.gridOffset, in * drive, zeqgrit::phi, 1.0f);
    const auto tone = std::abs (onePole (hz, s.toneCut, 4.0 * rate)) * gainOf (s.stage2Db);
    const auto b = triodeFundamental (s.supply, 0.0f, in * drive * a * tone, 1.0f, 1.0f);
    return drive * a * tone * b * gainOf (s.makeupDb);
}

//==============================================================================
struct Setting
{
    const char* id;
    float value;
};

class RoadTable : public RoadFixture
{
protected:
    // A sine of `level` at hz on both channels, in blocks of 512, after the settings.
    juce::AudioBuffer<float> play (const std::vector<Setting>& settings, double rate, double hz, float level, double seconds)
    {
        for (const auto& s : settings)
            set (s.id, s.value);

        prepare (2, rate, blockSize);

        const auto total = (int) std::lround (seconds * rate);
        juce::AudioBuffer<float> input (2, total);

        for (int i = 0; i < total; ++i)
            for (int c = 0; c < 2; ++c)
                input.setSample (c, i, level * (float) std::sin (2.0 * pi * hz * i / rate));

        return run (input, { blockSize });
    }

    // The output's amplitude at hz over 0.1 s from `from` seconds, relative to the input's.
    static double gainAt (const juce::AudioBuffer<float>& out, double hz, double rate, float level, double from = 0.3)
    {
        return std::abs (phasor (out, 0, (int) std::lround (from * rate), (int) std::lround (0.1 * rate), hz, rate)) / level;
    }
};

// Settings that make each shaper as plain as it gets: polarity 0, no bias, sag, starve, drift,
// clean-up or octave.
const std::vector<Setting> plainTanh { { "valveMode", 0.0f }, { "polarity", 0.0f }, { "bias", 0.0f } };
const std::vector<Setting> plainTriode { { "valveMode", 1.0f }, { "polarity", 0.0f }, { "bias", 0.0f }, { "sag", 0.0f },
                                         { "starve", 0.0f }, { "drift", 0.0f }, { "cleanup", 0.0f }, { "octave", 0.0f } };

std::vector<Setting> with (std::vector<Setting> base, std::initializer_list<Setting> more)
{
    base.insert (base.end(), more.begin(), more.end());
    return base;
}

struct GainCase
{
    const char* name;
    std::vector<Setting> settings;
    double hz;
    std::function<double (double rate)> expected;   // output over input amplitude at hz
    double tolerance;                                // relative
};

std::vector<GainCase> gainCases()
{
    constexpr double preCut = 200.0;

    return {
        // "tanh": drive and volume alone, no makeup.
        { "tanhDriveAndVolume", with (plainTanh, { { "drive", 6.0f }, { "volume", -9.0f } }), 1000.0,
          [] (double rate) { return gainOf (6.0) * gainOf (-9.0) * preCutGain (1000.0, preCut, rate) * std::abs (dcBlocker (1000.0, 10.0, rate)); },
          0.002 },

        // Two bands: Linkwitz-Riley halves at four times the rate, tilted, summed, auto gain
        // (tanh, two bands, 10 dB: -0.35 dB).
        { "tanhTwoBandsTiltedWithAutoGain",
          with (plainTanh, { { "drive", 10.0f }, { "chordMode", 1.0f }, { "chordBands", 0.0f }, { "xoverLow", 300.0f },
                             { "bandTilt", 0.6f }, { "chordKnee", 0.0f } }),
          400.0,
          [] (double rate)
          {
              const auto s = warped (400.0, 300.0, 4.0 * rate);
              const auto low = butterworthLow (s) * butterworthLow (s), high = butterworthHigh (s) * butterworthHigh (s);
              const auto bands = (1.0 - 0.6) * low + (1.0 + 0.6) * high;
              return gainOf (10.0) * gainOf (-0.35) * std::abs (bands) * preCutGain (400.0, preCut, rate) * std::abs (dcBlocker (400.0, 10.0, rate));
          },
          0.002 },

        // Three bands: the low band through the high crossover's all-pass, the mid and high bands
        // through both splits (tanh, three bands, 10 dB: -0.54 dB).
        { "tanhThreeBandsTiltedWithAutoGain",
          with (plainTanh, { { "drive", 10.0f }, { "chordMode", 1.0f }, { "chordBands", 1.0f }, { "xoverLow", 300.0f },
                             { "xoverHigh", 1500.0f }, { "bandTilt", 0.6f }, { "chordKnee", 0.0f } }),
          1000.0,
          [] (double rate)
          {
              const auto s1 = warped (1000.0, 300.0, 4.0 * rate), s2 = warped (1000.0, 1500.0, 4.0 * rate);
              const auto low1 = butterworthLow (s1) * butterworthLow (s1), high1 = butterworthHigh (s1) * butterworthHigh (s1);
              const auto low2 = butterworthLow (s2) * butterworthLow (s2), high2 = butterworthHigh (s2) * butterworthHigh (s2);
              const auto bands = 0.4 * low1 * secondOrderAllPass (s2) + high1 * low2 + 1.6 * high1 * high2;
              return gainOf (10.0) * gainOf (-0.54) * std::abs (bands) * preCutGain (1000.0, preCut, rate) * std::abs (dcBlocker (1000.0, 10.0, rate));
          },
          0.002 },

        // "triode": the twin-triode stage with its makeup (polarity 0, 6 dB: -1.6459 + 5.18 dB).
        { "triodeWithMakeup", with (plainTriode, { { "drive", 6.0f }, { "stage2Gain", -3.0f }, { "volume", 3.0f } }), 1000.0,
          [] (double rate)
          {
              TriodeSettings s;
              s.makeupDb = -1.6459 + 5.18;
              return twinTriodeGain (s, quiet * preCutGain (1000.0, preCut, rate), 1000.0, rate) * gainOf (3.0)
                     * preCutGain (1000.0, preCut, rate) * std::abs (dcBlocker (1000.0, 10.0, rate));
          },
          0.002 },

        // Starve 0.6 leaves 58 % of the 250 V supply (polarity 0, 10 dB makeup: -0.8777 + 4.22 dB).
        { "triodeStarved", with (plainTriode, { { "drive", 10.0f }, { "starve", 0.6f }, { "stage2Gain", 0.0f }, { "toneCut", 2000.0f } }), 1000.0,
          [] (double rate)
          {
              TriodeSettings s;
              s.driveDb = 10.0;
              s.stage2Db = 0.0;
              s.toneCut = 2000.0;
              s.makeupDb = -0.8777 + 4.22;
              s.supply = (1.0f - 0.7f * 0.6f) * 250.0f;
              return twinTriodeGain (s, quiet * preCutGain (1000.0, preCut, rate), 1000.0, rate)
                     * preCutGain (1000.0, preCut, rate) * std::abs (dcBlocker (1000.0, 10.0, rate));
          },
          0.002 },

        // Full clean-up on a quiet input: drive times 1 - 0.6, pre-cut raised by 45 % (600 to 870 Hz).
        { "triodeCleanUp", with (plainTriode, { { "drive", 6.0f }, { "cleanup", 1.0f }, { "dynTone", 0.0f }, { "preCut", 600.0f } }), 1000.0,
          [] (double rate)
          {
              TriodeSettings s;
              s.makeupDb = -1.6459 + 5.18;
              const auto in = quiet * preCutGain (1000.0, 870.0, rate);
              // The stage sees the clean-up's drive: the same straight lines, so only the factor changes.
              return twinTriodeGain (s, in * 0.4, 1000.0, rate) * 0.4 * preCutGain (1000.0, 870.0, rate) * std::abs (dcBlocker (1000.0, 10.0, rate));
          },
          0.002 },
    };
}

TEST_F (RoadTable, QuietSineGainsMatchTheirClosedForms)
{
    for (const auto& c : gainCases())
    {
        for (const auto rate : rates)
        {
            SetUp();
            const auto out = play (c.settings, rate, c.hz, quiet, 0.45);
            const auto expected = c.expected (rate);
            const auto measured = gainAt (out, c.hz, rate, quiet);
            EXPECT_NEAR (measured / expected, 1.0, c.tolerance) << c.name << " at " << rate << " Hz: " << measured << " vs " << expected;
        }
    }
}

// The drift picks its first target ten seconds in and glides towards it with a two-second time
// constant; its offset (value x 0.02 x "drift") moves triode A's operating point, and with it the
// stage's gain. Against the same road without drift, everything but the drift cancels.
TEST_F (RoadTable, DriftMovesTheTriodeAsItsGeneratorSays)
{
    constexpr double from = 13.5;

    for (const auto rate : rates)
    {
        SetUp();
        const auto still = gainAt (play (plainTriode, rate, 1000.0, quiet, from + 0.1), 1000.0, rate, quiet, from);
        SetUp();
        const auto drifting = gainAt (play (with (plainTriode, { { "drift", 1.0f } }), rate, 1000.0, quiet, from + 0.1), 1000.0, rate, quiet, from);

        // The generator, prepared and advanced block by block as the road must.
        zeqgrit::DriftGenerator generator;
        generator.prepare (rate);
        float value = 0.0f;
        const auto middle = (int) std::lround ((from + 0.05) * rate);

        for (int done = 0; done < middle; done += blockSize)
            value = generator.advanceBlock (blockSize);

        TriodeSettings s;
        const auto in = quiet * preCutGain (1000.0, 200.0, rate);
        const auto withoutOffset = twinTriodeGain (s, in, 1000.0, rate);
        s.gridOffset = value * 0.02f;
        const auto expected = twinTriodeGain (s, in, 1000.0, rate) / withoutOffset;

        // The case only guards the drift if the drift moves the gain well beyond the tolerance.
        ASSERT_GT (std::abs (expected - 1.0), 0.0015) << "offset " << s.gridOffset;
        EXPECT_NEAR (drifting / still, expected, 0.0005) << rate << " Hz, offset " << s.gridOffset;
    }
}

// The octave adds |x| (DC blocked at 20 Hz) times "octave" before the up-sampler. Its second
// harmonic, 4 / (3 pi) of the sine's amplitude for each unit of "octave", meets triode A's own
// rectification; the expected second harmonic comes from one period of that sum through triode A,
// then the tone low-pass, triode B and the makeup.
TEST_F (RoadTable, TheOctaveAddsTheRectifiedSecondHarmonic)
{
    constexpr double hz = 1000.0, octave = 1.5;

    for (const auto rate : rates)
    {
        SetUp();
        const auto out = play (with (plainTriode, { { "drive", 6.0f }, { "octave", (float) octave } }), rate, hz, quiet, 0.45);

        const auto amplitude = quiet * preCutGain (hz, 200.0, rate);
        const auto drive = gainOf (6.0);

        zeqgrit::TriodeModel triodeA;
        triodeA.prepare();
        triodeA.attachSharedTables();
        triodeA.updateOperatingPoint (250.0f * 1.000021f);

        // |sin t| = 2 / pi - 4 / pi * sum cos (2 m t) / (4 m^2 - 1), each term through the DC blocker.
        constexpr int points = 8192;
        Complex second;

        for (int p = 0; p < points; ++p)
        {
            const auto t = 2.0 * pi * p / points;
            double rectified = 0.0;

            for (int m = 1; m <= 40; ++m)
                rectified -= 4.0 / pi / (4.0 * m * m - 1.0) * std::real (dcBlocker (2.0 * m * hz, 20.0, rate) * std::polar (1.0, 2.0 * m * t));

            const auto v = amplitude * (std::sin (t) + octave * rectified) * drive;
            second += (double) triodeA.process ((float) v, 0.0f, 250.0f * 1.000021f, zeqgrit::phi, 1.0f) * std::polar (1.0, -2.0 * t);
        }

        second *= 2.0 / points;

        const auto tone = std::abs (onePole (2.0 * hz, 4000.0, 4.0 * rate)) * gainOf (-3.0);
        const auto b = triodeFundamental (250.0f, 0.0f, std::abs (second) * tone, 1.0f, 1.0f);
        const auto expected = std::abs (second) * tone * b * gainOf (-1.6459 + 5.18) * std::abs (dcBlocker (2.0 * hz, 10.0, rate));

        EXPECT_NEAR (gainAt (out, 2.0 * hz, rate, 1.0f) / expected, 1.0, 0.005) << rate << " Hz";
    }
}

// Switching the chord mode off fades the chord path out and the single-band path in, linearly over
// the whole number of samples in 20 ms, from the block where the switch lands: the output is then
// the two paths' outputs (each rendered alone) weighted by the fade. "tanh" keeps the single-band
// path free of state, so its output alone is the same whether or not it ran before.
TEST_F (RoadTable, TheChordFadeIsALinearTwentyMillisecondCrossfade)
{
    const auto settings = with (plainTanh, { { "drive", 14.0f }, { "chordMode", 1.0f }, { "chordBands", 0.0f },
                                             { "bandTilt", 0.8f }, { "xoverLow", 300.0f } });

    for (const auto rate : rates)
    {
        const auto switchAt = 40 * blockSize;
        const auto total = switchAt + (int) (0.1 * rate);
        juce::AudioBuffer<float> input (2, total);

        for (int i = 0; i < total; ++i)
            for (int c = 0; c < 2; ++c)
                input.setSample (c, i, 0.3f * (float) std::sin (2.0 * pi * 400.0 * i / rate));

        juce::AudioBuffer<float> before (2, switchAt), after (2, total - switchAt);

        for (int c = 0; c < 2; ++c)
        {
            before.copyFrom (c, 0, input, c, 0, switchAt);
            after.copyFrom (c, 0, input, c, switchAt, total - switchAt);
        }

        auto render = [&] (bool chordFirst, bool chordAfter)
        {
            SetUp();

            for (const auto& s : settings)
                set (s.id, s.value);

            set ("chordMode", chordFirst ? 1.0f : 0.0f);
            prepare (2, rate, blockSize);
            const auto first = run (before, { blockSize });
            set ("chordMode", chordAfter ? 1.0f : 0.0f);
            const auto second = run (after, { blockSize });

            juce::AudioBuffer<float> whole (2, total);

            for (int c = 0; c < 2; ++c)
            {
                whole.copyFrom (c, 0, first, c, 0, switchAt);
                whole.copyFrom (c, switchAt, second, c, 0, total - switchAt);
            }

            return whole;
        };

        const auto chord = render (true, true);
        const auto single = render (false, false);
        const auto switched = render (true, false);
        const auto latency = processor->getLatencySamples();
        const auto steps = (int) std::floor (0.02 * rate);

        float apart = 0.0f, worst = 0.0f;

        for (int i = switchAt - 200; i < total; ++i)
        {
            // The fade's value at the base sample that reaches the output at i.
            const auto k = i - latency - switchAt;
            const auto f = k < 0 ? 1.0 : (k < steps ? 1.0 - (k + 1.0) / steps : 0.0);
            const auto expected = f * chord.getSample (0, i) + (1.0 - f) * single.getSample (0, i);

            apart = std::max (apart, std::abs (chord.getSample (0, i) - single.getSample (0, i)));
            worst = std::max (worst, (float) std::abs (switched.getSample (0, i) - expected));
        }

        ASSERT_GT (apart, 0.05f) << "the two paths must sound different for the fade to show";
        EXPECT_LT (worst, 0.01f * apart) << rate << " Hz";
    }
}
} // namespace
