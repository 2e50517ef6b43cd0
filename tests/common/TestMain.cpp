#include "common/TestRunLog.h"

#include <juce_events/juce_events.h>

// Every suite runs with the framework initialised, as inside a host: the
// processor's timer and asynchronous updates need a message manager.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const int failed = RUN_ALL_TESTS();
    return tolvane::testlog::finish (failed, argv[0]);
}
