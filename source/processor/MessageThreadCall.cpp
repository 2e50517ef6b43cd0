#include "processor/MessageThreadCall.h"

struct MessageThreadCall::Shared
{
    explicit Shared (std::function<void()> c) : callback (std::move (c)) {}

    const std::function<void()> callback;
    juce::CriticalSection lock; // held while the callback runs
    std::atomic<bool> pending { false };
    std::atomic<bool> stopped { false };
};

MessageThreadCall::MessageThreadCall (std::function<void()> callbackIn)
    : shared (std::make_shared<Shared> (std::move (callbackIn)))
{
}

MessageThreadCall::~MessageThreadCall()
{
    stop();
}

void MessageThreadCall::trigger()
{
    if (shared->stopped.load() || shared->pending.exchange (true))
        return;

    // The message keeps the record alive, not the owner.
    auto record = shared;
    if (! juce::MessageManager::callAsync ([record] { deliver (*record); }))
        shared->pending = false;
}

void MessageThreadCall::handleNowIfNeeded()
{
    deliver (*shared);
}

void MessageThreadCall::deliver (Shared& s)
{
    const juce::ScopedLock sl (s.lock);
    if (s.stopped.load())
        return;
    // Cleared before the call, so that an ask made while it runs queues
    // another one and is not lost.
    if (s.pending.exchange (false))
        s.callback();
}

void MessageThreadCall::runUnlessStopped (const std::function<void()>& work)
{
    const juce::ScopedLock sl (shared->lock);
    if (! shared->stopped.load())
        work();
}

void MessageThreadCall::stop()
{
    const juce::ScopedLock sl (shared->lock);
    shared->stopped = true;
    shared->pending = false;
}

bool MessageThreadCall::isPending() const noexcept
{
    return shared->pending.load();
}
