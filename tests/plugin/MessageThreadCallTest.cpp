#include "common/WaitFor.h"
#include "processor/MessageThreadCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// The test's main thread is the message thread. Messages are delivered in the
// order they were posted, so a marker posted after a call has been queued runs
// after that call was delivered (or dropped).
namespace
{
void runQueuedMessages()
{
    std::atomic<bool> marker { false };
    ASSERT_TRUE (juce::MessageManager::callAsync ([&marker] { marker = true; }));
    ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return marker.load(); }));
}

TEST (MessageThreadCall, AsksBeforeTheCallRunAreOneCallOnTheMessageThread)
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> onMessageThread { false };
    MessageThreadCall call ([&]
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++calls;
    });

    std::thread asker ([&] { for (int i = 0; i < 3; ++i) call.trigger(); });
    asker.join();
    EXPECT_TRUE (call.isPending());
    runQueuedMessages();
    EXPECT_EQ (calls.load(), 1);
    EXPECT_TRUE (onMessageThread.load());
    EXPECT_FALSE (call.isPending());
}

TEST (MessageThreadCall, AnAskMadeWhileTheCallRunsIsNotLost)
{
    std::atomic<int> calls { 0 };
    std::unique_ptr<MessageThreadCall> call;
    call = std::make_unique<MessageThreadCall> ([&]
    {
        if (++calls == 1)
            call->trigger();
    });
    call->trigger();
    ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return calls.load() == 2; }));
}

TEST (MessageThreadCall, HandledNowRunsAQueuedCallOnceOnTheCallingThread)
{
    int calls = 0;
    MessageThreadCall call ([&] { ++calls; });
    call.handleNowIfNeeded();
    EXPECT_EQ (calls, 0);
    call.trigger();
    call.handleNowIfNeeded();
    EXPECT_EQ (calls, 1);
    runQueuedMessages(); // the message it had queued finds nothing to do
    EXPECT_EQ (calls, 1);
}

// A host frees the owner from its own thread while the message thread is in
// the call: stop() returns only once the call has ended.
TEST (MessageThreadCall, StopFromAnotherThreadWaitsForTheRunningCall)
{
    std::atomic<bool> running { false }, stopAsked { false }, runningWhenStopReturned { true };
    std::atomic<int> calls { 0 };
    juce::WaitableEvent entered;
    MessageThreadCall call ([&]
    {
        running = true;
        entered.signal();
        // Long enough after the other thread asks to stop that a stop which
        // did not wait would return while this still runs.
        while (! stopAsked.load())
            juce::Thread::sleep (1);
        juce::Thread::sleep (50);
        ++calls;
        running = false;
    });

    std::thread host ([&]
    {
        entered.wait (-1);
        stopAsked = true;
        call.stop();
        runningWhenStopReturned = running.load();
    });

    call.trigger();
    ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return calls.load() == 1; }));
    host.join();
    EXPECT_FALSE (runningWhenStopReturned.load());

    call.trigger();
    call.handleNowIfNeeded();
    runQueuedMessages();
    EXPECT_EQ (calls.load(), 1);
}

// The call queued before the owner went away is delivered to nothing.
TEST (MessageThreadCall, ACallQueuedBeforeTheOwnerIsGoneNeverRuns)
{
    std::atomic<int> calls { 0 }, guarded { 0 };
    {
        MessageThreadCall call ([&] { ++calls; });
        call.trigger();
        call.stop();
        call.runUnlessStopped ([&] { ++guarded; });
    }
    {
        MessageThreadCall call ([&] { ++calls; });
        call.trigger();
    }
    runQueuedMessages();
    EXPECT_EQ (calls.load(), 0);
    EXPECT_EQ (guarded.load(), 0);
}

// With no message loop running, as in a host that has not started one yet,
// stopping never waits for a queued call.
TEST (MessageThreadCall, StopsWithoutAMessageLoop)
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> stopped { false };
    std::thread other ([&]
    {
        MessageThreadCall call ([&] { ++calls; });
        call.trigger();
        call.stop();
        stopped = true;
    });
    other.join();
    EXPECT_TRUE (stopped.load());
    runQueuedMessages();
    EXPECT_EQ (calls.load(), 0);
}
} // namespace
