// The audio road's real-time factor: seconds of audio processed per second of one core.

#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
// One configuration of the road. The parameters are pairs of id and plain value, applied before
// prepare. toggleChordEveryBlock flips chordMode before each timed block, and loadCapture loads
// the test WaveNet capture.
struct RoadSetup
{
    const char* name;
    double rate;
    int block;
    std::vector<std::pair<const char*, float>> parameters;
    bool toggleChordEveryBlock = false;
    bool loadCapture = false;
};

// convertTo0to1 maps the plain value into the parameter's normalised range. The id must exist,
// because the pointer is not checked.
void setParameter (ZeqGritAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void runRoad (benchmark::State& state, const RoadSetup& setup)
{
    ZeqGritAudioProcessor processor;

    for (const auto& [id, value] : setup.parameters)
        setParameter (processor, id, value);

    // The capture is loaded before prepareToPlay, so the prepare call covers it.
    if (setup.loadCapture)
    {
        juce::String error;
        // The standard WaveNet capture shape, one model per channel.
        const auto capture = juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models/wavenet_a1_standard.nam");

        if (! processor.loadNamModel (capture, error))
        {
            state.SkipWithError (("no capture: " + error).toRawUTF8());
            return;
        }
    }

    processor.prepareToPlay (setup.rate, setup.block);

    juce::AudioBuffer<float> buffer (2, setup.block);
    juce::Random random (1);
    juce::MidiBuffer midi;
    bool chordOn = false;

    // Warm up past every ramp.
    for (int i = 0; i < 200; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < setup.block; ++s)
                buffer.setSample (c, s, 0.5f * (random.nextFloat() - 0.5f));

        processor.processBlock (buffer, midi);
    }

    // The buffer is not refilled here, so each timed block processes in place whatever the
    // previous block left.
    for (auto _ : state)
    {
        if (setup.toggleChordEveryBlock)
        {
            // The toggle is kept out of the timing, so only processBlock is counted.
            state.PauseTiming();
            chordOn = ! chordOn;
            setParameter (processor, "chordMode", chordOn ? 1.0f : 0.0f);
            state.ResumeTiming();
        }

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Each iteration stands for block / rate seconds of audio, and the rate flag divides by
    // elapsed time. For example, 512 / 48000 is 10.67 ms, so a block that takes 0.1 ms gives about
    // 107.
    state.counters["realtime"] = benchmark::Counter ((double) setup.block / setup.rate, benchmark::Counter::kIsIterationInvariantRate);
}

// chord-crossfade sets chordBands but leaves chordMode to the per-block toggle. The triode setups
// pass no parameters and run with the defaults.
const RoadSetup setups[] = {
    { "tanh/48k/512", 48000.0, 512, { { "valveMode", 0.0f } } },
    { "triode/48k/512", 48000.0, 512, {} },
    { "chord3-triode/48k/512", 48000.0, 512, { { "chordMode", 1.0f }, { "chordBands", 1.0f } } },
    { "chord-crossfade/48k/512", 48000.0, 512, { { "chordBands", 1.0f } }, true },
    { "triode-standard-wavenet/48k/512", 48000.0, 512, {}, false, true },
    { "tanh/96k/32", 96000.0, 32, { { "valveMode", 0.0f } } },
    { "triode/96k/32", 96000.0, 32, {} },
    { "chord3-triode/96k/32", 96000.0, 32, { { "chordMode", 1.0f }, { "chordBands", 1.0f } } },
};

// Heap held by one instance prepared at 48 kHz with blocks of 512 (the shared triode tables
// included once, as the first instance in a process builds them).
void preparedInstanceMemory (benchmark::State& state)
{
    size_t bytes = 0;

    for (auto _ : state)
    {
        // uordblks, from glibc's mallinfo2, counts bytes in use on the heap. The difference is
        // read while the prepared processor is still alive.
        const auto before = mallinfo2().uordblks;
        auto processor = std::make_unique<ZeqGritAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        bytes = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize (processor.get());
    }

    state.counters["bytes"] = (double) bytes;
}

[[maybe_unused]] const bool registered = []
{
    // Each lambda holds a reference to its entry in the static setups array, which outlives every
    // run.
    for (const auto& setup : setups)
        benchmark::RegisterBenchmark ((std::string ("road/") + setup.name).c_str(),
                                      [&setup] (benchmark::State& state) { runRoad (state, setup); })
            ->Unit (benchmark::kMicrosecond);

    // A single iteration measures one construction and prepare.
    benchmark::RegisterBenchmark ("road/prepared-instance-memory", preparedInstanceMemory)->Iterations (1);
    return true;
}();
} // namespace
