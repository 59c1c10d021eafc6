#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

// Creating and destroying an instance is what a host's scan does many times over.
static void processorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        ZeqGritAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (processorConstruction)->Unit (benchmark::kMicrosecond);
