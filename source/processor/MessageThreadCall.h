#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// A callback run on the message thread when any thread asks for it, asks
// coalesced into one call, that its owner can switch off from any thread.
//
// The framework's AsyncUpdater cannot be switched off safely from another
// thread: its message may already have decided to deliver when the owner's
// destructor runs, and then calls into an object that is being destroyed. A
// host that frees a plug-in from its own thread while the plug-in's message
// thread runs (LV2 hosts do) meets exactly that. Here the queued message
// holds only the shared record below, never the owner, and the callback runs
// under the record's lock: once stop() has returned, the callback is not
// running and never runs again.
class MessageThreadCall
{
public:
    explicit MessageThreadCall (std::function<void()> callbackIn);
    ~MessageThreadCall();

    // Any thread. Queues one call unless one is queued already; does nothing
    // once stopped, or when there is no message queue to post to.
    void trigger();

    // Message thread. Runs a queued call now, on the calling thread.
    void handleNowIfNeeded();

    // Runs `work` now, on the calling thread, under the same guard as the
    // callback, unless stopped: for the owner's other message-thread work.
    void runUnlessStopped (const std::function<void()>& work);

    // Any thread, the callback itself included. Waits for a callback (or a
    // runUnlessStopped) that is running on another thread to end; none runs
    // afterwards. What runs under the guard must never wait for the thread
    // that calls this.
    void stop();

    bool isPending() const noexcept;

private:
    struct Shared;
    static void deliver (Shared&);

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadCall)
};
