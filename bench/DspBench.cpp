/*
 * Times the shaping code at the oversampled rate, one 4096-sample block of a fixed test signal per
 * iteration, and reports cost per sample through perSample. Single kernels are timed alone: the
 * tanh curve, one triode step through the tables or by the direct solve, and the table build.
 * Whole block paths are timed too: the chord bands and the stereo lanes. The stereo lane
 * benchmarks are registered at static initialisation, one per lane path and per kernel set. Each
 * selects its kernel set globally through lanes::useKernels before it runs and sets it back to
 * nullptr afterwards.
 */
#include "dsp/PlateVoltageTable.h"
#include "dsp/ShapingStages.h"
#include "dsp/TriodeLanes.h"
#include "dsp/TriodeModel.h"
#include "dsp/TriodeStage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace zeqgrit;

namespace
{
// Lanes sizes every per-lane array at a quarter of this, one value per base-rate sample.
constexpr int oversampledBlock = 4096;   // 1024 base-rate samples at 4x

// Builds a slow sine scaled by amplitude plus a fixed fast sine of 0.1. With 0.0031 rad per sample
// the slow part repeats about every 2027 samples, so a block holds about two cycles. The fast part
// repeats about every 88.5 samples. The peak stays at or below amplitude + 0.1, which is 1.6 for
// 1.5.
std::vector<float> testSignal (float amplitude)
{
    std::vector<float> x (oversampledBlock);

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * std::sin (0.0031f * (float) i) + 0.1f * std::sin (0.071f * (float) i);

    return x;
}

// kIsIterationInvariantRate multiplies the count by the iteration count and divides by elapsed
// time, giving samples per second. kInvert turns that into seconds per sample. For example, 4096
// samples in 94.6 µs read as 23.1n.
void perSample (benchmark::State& state, int samplesPerIteration)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * samplesPerIteration);
    // Seconds per oversampled sample, shown with an SI prefix ("23.1n" is 23.1 ns).
    state.counters["time/sample"] = benchmark::Counter ((double) samplesPerIteration,
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}

// Tables are attached only after prepare. Without them the model keeps the direct solve, which is
// what the table and direct benchmarks compare.
TriodeModel preparedTriode (bool withTables)
{
    TriodeModel t;
    t.prepare();

    if (withTables)
        t.attachSharedTables();

    return t;
}

// The outputs are summed so that the caller's DoNotOptimize on the result keeps every call alive.
// Only the first argument varies between calls.
float runTriode (TriodeModel& t, const std::vector<float>& in)
{
    float sum = 0.0f;

    for (auto x : in)
        sum += t.process (x, 0.0f, 200.0f, phi, 1.0f);

    return sum;
}

/** Lanes of one block with typical settings, and one channel's envelope. */
struct Lanes
{
    // Every lane starts as 1024 zeros, and only the lanes listed below get a typical constant. The
    // envelope is a flat 0.2.
    Lanes()
    {
        values.assign (SmoothingLane::count, std::vector<float> (oversampledBlock / 4, 0.0f));
        envelope.assign (oversampledBlock / 4, 0.2f);

        auto set = [this] (int lane, float v) { std::fill (values[(size_t) lane].begin(), values[(size_t) lane].end(), v); };
        set (SmoothingLane::driveGain, 8.0f);
        set (SmoothingLane::polarity, 0.4f);
        set (SmoothingLane::bias, 0.3f);
        set (SmoothingLane::stage2Gain, 2.0f);
        set (SmoothingLane::sag, 0.6f);
        set (SmoothingLane::bandTilt, 0.2f);
        set (SmoothingLane::chordKnee, 0.5f);
        set (SmoothingLane::starve, 0.4f);
        set (SmoothingLane::autoGain, 1.0f);

        // These pointers point into values, so a BlockContext built from this object is valid only
        // while the object lives and values is not resized.
        for (int i = 0; i < SmoothingLane::count; ++i)
            pointers[i] = values[(size_t) i].data();

        envelopePointer = envelope.data();
        // Both stereo channels read the same envelope buffer.
        stereoEnvelope[0] = stereoEnvelope[1] = envelope.data();
    }

    // A one-channel context with 1024 base-rate samples and 4096 oversampled ones, passing the
    // flag through as its first field.
    BlockContext context (bool triode) const
    {
        return { triode, 1, oversampledBlock / 4, oversampledBlock, 0.01f, pointers, &envelopePointer };
    }

    // The same context with two channels and the stereo envelope pointers.
    BlockContext stereoContext (bool triode) const
    {
        return { triode, 2, oversampledBlock / 4, oversampledBlock, 0.01f, pointers, stereoEnvelope };
    }

    std::vector<std::vector<float>> values;
    std::vector<float> envelope;
    const float* pointers[SmoothingLane::count] {};
    const float* envelopePointer = nullptr;
    const float* stereoEnvelope[2] {};
};
} // namespace

// The golden-ratio asymmetric tanh kernel, one oversampled sample each.
static void dspGoldenTanh (benchmark::State& state)
{
    const auto in = testSignal (1.5f);
    // The curve is built outside the timed loop, so only the per-sample kernel is counted.
    const auto curve = GoldenTanhCurve::forPolarity (0.4f);

    for (auto _ : state)
    {
        float sum = 0.0f;

        for (auto x : in)
            sum += asymmetricTanh (x, 4.0f, curve);

        benchmark::DoNotOptimize (sum);
    }

    perSample (state, oversampledBlock);
}
BENCHMARK (dspGoldenTanh);

// Triode A, tone, triode B and the sag follower of one stage, through the tables.
static void dspTwinTriodeStep (benchmark::State& state)
{
    const auto in = testSignal (1.5f);
    const Lanes lanes;
    // The controls are read at index 0 of each lane, which is the constant typical value.
    const auto controls = TriodeControls::at (lanes.pointers, 0);
    TriodeStage stage;
    stage.prepare (192000.0, 4000.0f, 0.2);

    for (auto _ : state)
    {
        float sum = 0.0f;

        for (auto x : in)
            sum += twinTriodeStep (stage, x, 8.0f, 0.0f, controls, 0.2f, 0.01f);

        benchmark::DoNotOptimize (sum);
    }

    perSample (state, oversampledBlock);
}
BENCHMARK (dspTwinTriodeStep);

// The chord path in "triode" mode with three bands: split, three twin-triode steps, sum.
static void dspChordThreeBandTriode (benchmark::State& state)
{
    const auto in = testSignal (1.5f);
    // work is refilled from in on every iteration because the chord path writes its result back
    // into the buffer. Without the refill, each pass would shape the previous pass's output.
    std::vector<float> work (in.size());
    const Lanes lanes;
    BandSplitter splitter;
    splitter.prepare (192000.0);
    splitter.setFrequencies (300.0, 1500.0);
    // This count must match the three stages and the band count passed to runChordBands.
    splitter.setBandCount (3);
    std::array<TriodeStage, 3> stages;

    // Each band's stage is prepared with 4000 scaled by that band's bandWeight.
    for (size_t b = 0; b < 3; ++b)
        stages[b].prepare (192000.0, 4000.0f * bandWeight ((int) b, 3), 0.2);

    for (auto _ : state)
    {
        work = in;
        float* channels[] = { work.data() };
        runChordBands (lanes.context (true), channels, &splitter, &stages, 3);
        benchmark::DoNotOptimize (work.data());
    }

    perSample (state, oversampledBlock);
}
BENCHMARK (dspChordThreeBandTriode);

// One triode step through the tables, and the same step by the direct Newton solve the tables
// replace (24 warm-started steps).
static void dspTriodeTableStep (benchmark::State& state)
{
    const auto in = testSignal (1.5f);
    auto t = preparedTriode (true);

    for (auto _ : state)
        benchmark::DoNotOptimize (runTriode (t, in));

    perSample (state, oversampledBlock);
}
BENCHMARK (dspTriodeTableStep);

static void dspTriodeDirectSolve (benchmark::State& state)
{
    const auto in = testSignal (1.5f);
    // With no tables attached, every step runs the direct solve.
    auto t = preparedTriode (false);

    for (auto _ : state)
        benchmark::DoNotOptimize (runTriode (t, in));

    perSample (state, oversampledBlock);
}
BENCHMARK (dspTriodeDirectSolve);

// Both measured back to back in one run, so the ratio is not skewed by load that changes between
// two benchmarks on a shared machine.
static void dspTriodeTableSpeedup (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto in = testSignal (1.5f);
    auto table = preparedTriode (true);
    auto direct = preparedTriode (false);
    double tableSeconds = 0.0, directSeconds = 0.0;

    for (auto _ : state)
    {
        // Both models see the same block within one iteration. The library's own time per
        // iteration therefore covers both passes, and the counters below split them apart.
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize (runTriode (table, in));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (runTriode (direct, in));
        const auto t2 = Clock::now();
        tableSeconds += std::chrono::duration<double> (t1 - t0).count();
        directSeconds += std::chrono::duration<double> (t2 - t1).count();
    }

    // The counters are nanoseconds per oversampled sample. For example, 0.1 s of table time and
    // 0.9 s of direct time over the same samples give a speedup of 9.
    const auto samples = (double) state.iterations() * oversampledBlock;
    state.counters["table ns"] = tableSeconds / samples * 1.0e9;
    state.counters["direct ns"] = directSeconds / samples * 1.0e9;
    state.counters["speedup"] = directSeconds / tableSeconds;
}
BENCHMARK (dspTriodeTableSpeedup);

// What the first prepare in a process pays: both plate-voltage tables.
static void dspBuildPlateVoltageTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        // The tables are built fresh inside the loop, so each iteration pays the whole build. The
        // two builds differ only in their last two arguments.
        PlateVoltageTable high, low;
        high.build (TriodeConstants {}, 100000.0f, -7.0f, 1.05f, 155.0f, 255.0f);
        low.build (TriodeConstants {}, 100000.0f, -7.0f, 1.05f, 44.0f, 155.0f);
        benchmark::DoNotOptimize (high.data.data());
        benchmark::DoNotOptimize (low.data.data());
    }
}
BENCHMARK (dspBuildPlateVoltageTables)->Unit (benchmark::kMillisecond);

// The stereo shapers as the road runs them, once per instruction set of the lane kernels: the
// single-band triode (two lanes), the three-band chord in "triode" (six lanes) and the tanh.
namespace
{
// chordTwoBandTriode differs only in its band count, and monoChordTriode only in running one
// channel. tanh takes the single-band route with the triode flag false.
enum class LanePath
{
    triode,
    chordTriode,
    chordTwoBandTriode,
    monoChordTriode,
    tanh
};

void runLanePath (benchmark::State& state, int kernelIndex, LanePath path)
{
    // The band count is 2 only for the two-band path and 3 otherwise. chord picks runChordBands
    // for the three chord paths.
    const auto bandCount = path == LanePath::chordTwoBandTriode ? 2 : 3;
    const auto chord = path == LanePath::chordTriode || path == LanePath::chordTwoBandTriode || path == LanePath::monoChordTriode;

    // The kernel set is selected before any stage is prepared or run. It stays selected until the
    // reset at the end.
    lanes::useKernels (&lanes::kernelsAt (kernelIndex));
    const auto in = testSignal (1.5f);
    std::vector<float> left (in.size()), right (in.size());
    const Lanes controls;
    std::array<TriodeStage, 2> channelStages;
    std::array<std::array<TriodeStage, 3>, 2> bandStages;
    std::array<BandSplitter, 2> splitters;

    for (auto& s : channelStages)
        s.prepare (192000.0, 4000.0f, 0.2);

    // All three band stages are prepared on both channels whatever the path. Only the splitters
    // take bandCount.
    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t b = 0; b < 3; ++b)
            bandStages[c][b].prepare (192000.0, 4000.0f * bandWeight ((int) b, 3), 0.2);

        splitters[c].prepare (192000.0);
        splitters[c].setFrequencies (300.0, 1500.0);
        splitters[c].setBandCount (bandCount);
    }

    for (auto _ : state)
    {
        left = in;
        right = in;
        float* channels[] = { left.data(), right.data() };

        if (chord)
        {
            auto context = controls.stereoContext (true);
            // The mono path runs one channel, so only left is shaped, although right is still
            // refilled each iteration.
            context.numChannels = path == LanePath::monoChordTriode ? 1 : 2;
            runChordBands (context, channels, splitters.data(), bandStages.data(), bandCount);
        }
        else
            runSingleBand (controls.stereoContext (path == LanePath::triode), channels, channelStages.data());

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // Restores the default kernel choice, so benchmarks run after this one do not inherit this
    // set.
    lanes::useKernels (nullptr);
    perSample (state, oversampledBlock);
}

// Runs during static initialisation, before main calls benchmark::Initialize. The names take the
// form dspStereo/<path>/<kernel name>.
[[maybe_unused]] const bool lanePathsRegistered = []
{
    const std::pair<const char*, LanePath> paths[] = { { "triode", LanePath::triode },
                                                       { "chord3-triode", LanePath::chordTriode },
                                                       { "chord2-triode", LanePath::chordTwoBandTriode },
                                                       { "mono-chord3-triode", LanePath::monoChordTriode },
                                                       { "tanh", LanePath::tanh } };

    // path = path copies the structured binding into the lambda, because C++17 lambdas cannot
    // capture a structured binding directly.
    for (const auto& [name, path] : paths)
        for (int k = 0; k < lanes::numKernels(); ++k)
            benchmark::RegisterBenchmark ((std::string ("dspStereo/") + name + "/" + lanes::kernelsAt (k).name).c_str(),
                                          [k, path = path] (benchmark::State& state) { runLanePath (state, k, path); });

    return true;
}();
} // namespace
