#pragma once

#include "common/WaitFor.h"
#include "plugin/ProcessorFixture.h"

// Runs the message-thread side of loading until no slot is loading any more
// (or the timeout passes): the tests do not run a message loop of their own.
inline bool settleLoads (TolvaneTriggerProcessor& proc, int timeoutMs = 10000)
{
    return testsignals::waitFor ([&]
    {
        proc.handleUpdateNowIfNeeded();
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
