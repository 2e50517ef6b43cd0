#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Ctrl-C, or a request to end, stops the renderer at once: the temporary files
// of the outputs being written are removed, so an interrupted run leaves
// nothing behind, and the exit status says what ended it. Writing files is
// the only thing worth tidying: everything else goes with the process.
//
// What the platform does on an interruption lives in InterruptionPosix.cpp and
// InterruptionWindows.cpp; the build compiles one of them.
namespace tolvane::render
{
// As a shell reports a program that a signal ended: 128 + SIGINT, 128 + SIGTERM.
inline constexpr int exitInterrupted = 130, exitTerminated = 143;

// Installs the handlers (POSIX: SIGINT and SIGTERM; Windows: the console's
// Ctrl-C, Ctrl-Break and close events). Call once, early in main.
void endRunOnInterruption();

// The temporary files being written right now, in a table laid out before the
// first interruption can come, since an interruption handler may not allocate
// or take a lock. Entries move empty -> claimed (a writer copies the path in)
// -> watched -> removing (the handler owns it from then on), or back to empty
// when the writer is done with the file.
class WatchedFiles
{
public:
    // Enough for every output a session writes at once (--jobs goes to 256).
    static constexpr int capacity = 256;
    static constexpr int maxPathBytes = 4096;

    // The index of the entry now holding `utf8Path`, or -1 when the table is
    // full or the path too long (that file then survives an interruption).
    int add (const char* utf8Path) noexcept;
    void remove (int index) noexcept;

    // Interruption handler only: calls removeFile (path) for each watched
    // file. Safe in a signal handler: no allocation, no lock, and a path is
    // never changed while it is being read.
    template <typename RemoveFile>
    void removeAll (RemoveFile&& removeFile) noexcept
    {
        for (auto& e : entries)
        {
            int expected = watched;
            if (e.state.compare_exchange_strong (expected, removing, std::memory_order_acquire))
                removeFile (e.path);
        }
    }

private:
    static constexpr int empty = 0, claimed = 1, watched = 2, removing = 3;
    static_assert (std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

    struct Entry
    {
        std::atomic<int> state { empty };
        char path[maxPathBytes] {};
    };
    std::array<Entry, capacity> entries {};
};

// The one table, constant-initialised: it exists before main runs.
WatchedFiles& watchedFiles() noexcept;

// Watches a temporary file for as long as it lives. Declare it before the
// object that deletes the file, so that it is destroyed after it.
class RemovedOnInterruption
{
public:
    RemovedOnInterruption() = default;
    ~RemovedOnInterruption();

    // Call before the file is created.
    void watch (const juce::File& temporary);

    RemovedOnInterruption (const RemovedOnInterruption&) = delete;
    RemovedOnInterruption& operator= (const RemovedOnInterruption&) = delete;

private:
    int index = -1;
};
} // namespace tolvane::render
