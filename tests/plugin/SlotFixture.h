#pragma once

#include "common/WaitFor.h"
#include "plugin/ProcessorFixture.h"

#include <thread>

// Runs the message-thread side of loading until no slot is loading any more
// (or the timeout passes): the tests do not run a message loop of their own.
inline bool settleLoads (TolvaneTriggerProcessor& proc, int timeoutMs = 10000)
{
    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        proc.handleUpdateNowIfNeeded();
        bool busy = false;
        for (int s = 0; s < kNumSlots; ++s)
            busy = busy || proc.getSlotInfo (s).loading;
        if (! busy)
            return true;
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

inline juce::File writeConstantWav (const juce::File& file, int channels, int length, float value, double rate)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    EXPECT_TRUE (testsignals::writeWav (file, b, rate, 32));
    return file;
}
