#pragma once

#include "common/WaitFor.h"
#include "plugin/ProcessorFixture.h"

// Runs the message-thread side of loading until every load started so far has
// ended and no slot is loading any more (or the timeout passes): the tests do
// not run a message loop of their own. A slot stops loading as soon as its
// newest load is installed, while an older load of the same slot (replaced, or
// the reload that a new rate starts) may still be decoding on the other loader
// thread; its result, handled later, would count against what the test does
// next.
inline bool settleLoads (TolvaneTriggerProcessor& proc, int timeoutMs = 10000)
{
    return testsignals::waitFor ([&]
    {
        // A load leaves the pool only after it has delivered its result, so
        // once none is left, the update below takes every result there is.
        const bool decodingDone = proc.getLoadsInFlight() == 0;
        proc.handleUpdateNowIfNeeded();
        if (! decodingDone)
            return false;
        for (int s = 0; s < kNumSlots; ++s)
            if (proc.getSlotInfo (s).loading)
                return false;
        return true;
    }, timeoutMs);
}

inline juce::File writeConstantWav (const juce::File& file, int channels, int length, float value, double rate)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    EXPECT_TRUE (testsignals::writeWav (file, b, rate, 32));
    return file;
}
