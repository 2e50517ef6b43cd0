#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Waiting for something another thread or the message loop does. A test waits
// for the event itself, never for a fixed time: a slow machine then only takes
// longer, and an event that never comes fails the test at the deadline instead
// of passing it unseen. The deadline is far beyond what any wait takes on a
// quiet machine: on two cores shared with other builds, eight sample loads
// that take a second here took over ten.
namespace testsignals
{
constexpr int defaultDeadlineMs = 60000;

// Polls `condition`, running `betweenPolls` after each miss, until it holds;
// false when `deadlineMs` passed first.
inline bool pollUntil (const std::function<bool()>& condition, int deadlineMs, const std::function<void()>& betweenPolls)
{
    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) deadlineMs)
            return false;
        betweenPolls();
    }
}

// Waits until `condition` holds, checking every millisecond.
inline bool waitFor (const std::function<bool()>& condition, int deadlineMs = defaultDeadlineMs)
{
    return pollUntil (condition, deadlineMs, [] { juce::Thread::sleep (1); });
}

// Runs the message loop (timers, asynchronous updates) until `condition` holds.
inline bool runMessagesUntil (const std::function<bool()>& condition, int deadlineMs = defaultDeadlineMs)
{
    return pollUntil (condition, deadlineMs, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); });
}
} // namespace testsignals
