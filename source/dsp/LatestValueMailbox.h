#pragma once

#include <atomic>

// Hands a plain value from one thread (the producer, which must never wait)
// to one other thread (the consumer). The value itself is not atomic: the
// single state word says who may touch it, so a value is only ever taken
// whole, and any change that lets the two sides touch it at once is a data
// race that ThreadSanitizer reports.
//
// A newer value replaces one that was not taken yet. While the consumer is
// copying, the producer cannot write: tryPublish fails and the producer keeps
// its value to try again later.
template <typename Value>
class LatestValueMailbox
{
public:
    // Producer thread. False when the consumer is copying right now; nothing
    // was written then.
    bool tryPublish (const Value& v) noexcept
    {
        auto s = state.load (std::memory_order_relaxed);
        for (;;)
        {
            if (s == reading || s == writing)
                return false;
            // Acquire: the consumer's copy of the previous value is over
            // before the new one is written.
            if (state.compare_exchange_weak (s, writing, std::memory_order_acquire, std::memory_order_relaxed))
                break;
        }
        value = v;
        state.store (ready, std::memory_order_release);
        return true;
    }

    // Consumer thread. Copies a published value into `out` and empties the
    // box; false, leaving `out` alone, when there is nothing new.
    bool take (Value& out) noexcept
    {
        auto expected = ready;
        if (! state.compare_exchange_strong (expected, reading, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        out = value;
        state.store (empty, std::memory_order_release);
        return true;
    }

private:
    static constexpr int empty = 0, writing = 1, ready = 2, reading = 3;
    std::atomic<int> state { empty };
    Value value {};
};
