#include "tools/common/ToolSupport.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>



int main (int argc, char** argv)
{
    // Processors read and write the usage file and the presets: never the user's own.
    const zeqgrit::tools::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
