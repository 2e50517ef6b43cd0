#include "plugin/AllocationCounter.h"
#include "plugin/ProcessorFixture.h"

#include <random>

// AUTO's listening runs inside processBlock: starting it, recording, handing
// the recording over, cancelling and starting again while the timer is still
// deciding neither allocate, free nor wait on the audio thread. The timer's
// own work (deciding, setting parameters) is the message thread's and runs
// outside the counted calls.
TEST (RealtimeSafety, AutoSetupListeningNeitherAllocatesFreesNorBlocks)
{
    ProcessorHarness h;
    h.proc->setAutoListenSeconds (1.0);
    h.proc->prepareToPlay (48000.0, 4096);

    const int total = 48000 * 12;
    std::vector<int> clicks;
    for (int p = 500; p < total; p += 3100)
        clicks.push_back (p);
    const auto input = testsignals::clickTrain (2, total, clicks, 0.6f);

    juce::AudioBuffer<float> block (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    std::mt19937 rng (11);
    std::uniform_int_distribution<int> sizes (0, 4096);

    long allocations = 0, frees = 0, locks = 0;
    int pos = 0, blocks = 0, outcomesSeen = 0;
    while (pos < total)
    {
        const int n = std::min (sizes (rng), total - pos);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);
        midi.clear();

        // Started, sometimes cancelled, restarted while listening, bypassed
        // for a while, and pressed again while the timer has a recording.
        if (blocks % 40 == 0)
            h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
        if (blocks % 97 == 50)
            h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::cancel;
        h.set (ParamIds::bypass, blocks % 23 == 22 ? 1.0f : 0.0f);
        h.set (ParamIds::threshold, -40.0f + (float) (blocks % 5));

        {
            alloccount::Scope scope;
            h.proc->processBlock (block, midi);
            allocations += scope.counts().allocations;
            frees += scope.counts().frees;
            locks += scope.counts().blockingLocks;
        }

        // The timer, now and then: it decides on a finished recording and
        // gives it back.
        if (blocks % 7 == 0)
            static_cast<juce::Timer&> (*h.proc).timerCallback();
        outcomesSeen = h.proc->autoOutcomeCount.load();
        pos += n;
        ++blocks;
    }

    // The paths above really ran: listenings finished and were decided on.
    EXPECT_GT (outcomesSeen, 2);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (locks, 0);
}
