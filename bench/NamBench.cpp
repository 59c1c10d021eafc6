// Real-time factor of every shared capture file: seconds of audio one thread computes per second
// of its CPU time, at 48 kHz in blocks of 512 (the capture host's usual setting), on Gaussian noise
// of standard deviation 0.1. "x_ref" divides it by the reference runtime's figure on this machine
// class (exact tanh), so a value above 1 is faster than the reference.

#include "nam/dsp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

/** CPU seconds of the calling thread (what the reference figures were measured with). */
double threadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
#else
    return static_cast<double> (std::clock()) / CLOCKS_PER_SEC;
#endif
}
constexpr int blockSize = 512;

// Measured with the reference runtime's own build (best of five, exact tanh).
const std::map<std::string, double> referenceRealTimeFactor {
    { "A2", 15.1 },
    { "lstm", 147.2 },
    { "slimmable_container", 56.8 },
    { "slimmable_wavenet", 81.7 },
    { "trainer_identity_linear_1", 19627.7 },
    { "trainer_identity_linear_10", 11270.6 },
    { "trainer_identity_wavenet_minimal", 1120.7 },
    { "trainer_identity_wavenet_standard", 19.7 },
    { "wavenet", 121.1 },
    { "wavenet_a1_standard", 4.3 },
    { "wavenet_a2_max", 23.2 },
    { "wavenet_condition_dsp", 58.9 },
    { "synth_convnet_bn_tanh", 26.1 },
    { "synth_convnet_nobn_hardtanh", 512.6 },
    { "synth_linear_1024_nosr", 410.5 },
    { "synth_linear_64", 3707.2 },
    { "synth_lstm_1x24_44k1", 28.4 },
    { "synth_lstm_2x8", 47.1 },
    { "synth_wavenet_feather", 19.1 },
    { "synth_wavenet_lite", 10.2 },
    { "synth_wavenet_nano", 29.3 },
    { "synth_wavenet_posthead", 126.1 },
};

void runModel (benchmark::State& state, const std::filesystem::path& path, double reference)
{
    nam::dspData data;
    auto model = nam::get_dsp (path, data);
    model->Reset (sampleRate, blockSize);

    std::vector<double> input (static_cast<std::size_t> (sampleRate) * 10), output (input.size());
    std::mt19937 random (1);
    std::normal_distribution<double> gaussian (0.0, 0.1);
    for (auto& s : input)
        s = gaussian (random);

    const std::size_t blocks = input.size() / blockSize;
    std::size_t block = 0;
    const auto runBlock = [&] {
        double* in = input.data() + block * blockSize;
        double* out = output.data() + block * blockSize;
        model->process (&in, &out, blockSize);
        block = (block + 1) % blocks;
    };
    for (int i = 0; i < static_cast<int> (0.25 * sampleRate) / blockSize; ++i)
        runBlock();

    const double start = threadSeconds();
    for (auto _ : state)
    {
        runBlock();
        benchmark::ClobberMemory();
    }
    const double cpu = threadSeconds() - start;

    const double audio = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    const double realTimeFactor = cpu > 0.0 ? audio / cpu : 0.0;
    state.counters["RTF"] = realTimeFactor;
    if (reference > 0.0)
    {
        state.counters["ref_RTF"] = reference;
        state.counters["x_ref"] = realTimeFactor / reference;
    }
}

bool registerModels()
{
    const auto folder = std::filesystem::path (ZEQGRIT_TEST_DATA_DIR) / "nam" / "models";
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator (folder, error))
        if (entry.path().extension() == ".nam")
            files.push_back (entry.path());
    std::sort (files.begin(), files.end());
    for (const auto& file : files)
    {
        const std::string name = file.stem().string();
        const auto found = referenceRealTimeFactor.find (name);
        benchmark::RegisterBenchmark (("namRealTimeFactor/" + name).c_str(), runModel, file,
                                      found != referenceRealTimeFactor.end() ? found->second : 0.0)
            ->Unit (benchmark::kMicrosecond);
    }
    return true;
}

const bool registered = registerModels();
} // namespace
