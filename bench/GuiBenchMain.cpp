#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The benchmarks that paint or open windows need the framework's GUI set up
// for the whole run, before the first benchmark and after the last.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
