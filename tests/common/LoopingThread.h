#pragma once

#include <atomic>
#include <functional>
#include <thread>

// Runs `body` on a thread of its own, over and over, until stopped or until
// the object goes: a test that fails half-way still ends its thread.
class LoopingThread
{
public:
    explicit LoopingThread (std::function<void()> bodyIn)
        : body (std::move (bodyIn)), thread ([this] { while (! stopping.load()) body(); })
    {
    }

    ~LoopingThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

private:
    std::function<void()> body;
    std::atomic<bool> stopping { false };
    std::thread thread;
};
