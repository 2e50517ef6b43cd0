#pragma once

#include "dsp/BandAnalyser.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

// The learned fingerprint as one value: its band profile, whether it is in
// force and how many hits it was learned from.
struct FingerprintSnapshot
{
    static constexpr int numBands = BandAnalyser::numBands;
    std::array<float, (size_t) numBands> values {};
    bool has = false;
    int hits = 0;

    bool operator== (const FingerprintSnapshot& o) const noexcept { return values == o.values && has == o.has && hits == o.hits; }
    bool operator!= (const FingerprintSnapshot& o) const noexcept { return ! (*this == o); }
};

// The fingerprint shared by the audio thread (which learns, clears and
// matches), the thread that restores a state and the threads that save it or
// show it. A reader gets either the whole of one snapshot or nothing, never
// half of an old one and half of a new one.
//
// A sequence counter guards the fields: odd while a writer is at work, moved
// on by two for every snapshot. A reader takes a copy when the counter was
// even before and unchanged after. The fields are atomics, so a reader that
// overlaps a writer still reads defined values; it merely throws them away.
// Writers take turns through a flag that is only ever tried, never waited on
// by the audio thread.
class SharedFingerprint
{
public:
    // Audio thread: never waits. False when another writer is at work; the
    // caller keeps the snapshot and tries again later.
    bool tryWrite (const FingerprintSnapshot& s) noexcept
    {
        if (writerBusy.exchange (true, std::memory_order_acquire))
            return false;
        writeFields (s);
        writerBusy.store (false, std::memory_order_release);
        return true;
    }

    // Any thread but the audio thread: waits its turn behind a writer, which
    // never takes longer than storing fourteen numbers.
    void write (const FingerprintSnapshot& s) noexcept
    {
        while (! tryWrite (s))
            std::this_thread::yield();
    }

    // Audio thread: never waits. False, leaving `out` alone, when a writer was
    // at work meanwhile; the caller goes on with the copy it has.
    bool tryRead (FingerprintSnapshot& out) const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            return false;

        FingerprintSnapshot s;
        // Acquire on each field: a field written by a newer snapshot brings
        // that writer's odd count with it, so the second look below sees it.
        for (size_t k = 0; k < s.values.size(); ++k)
            s.values[k] = values[k].load (std::memory_order_acquire);
        s.has = has.load (std::memory_order_acquire);
        s.hits = hits.load (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) != before)
            return false;
        out = s;
        return true;
    }

    // Moves on with every snapshot written: a reader whose copy was taken at
    // this count has nothing new to read.
    std::uint32_t version() const noexcept { return sequence.load (std::memory_order_acquire); }

    // Any thread but the audio thread: tries until it has a whole copy.
    FingerprintSnapshot read() const noexcept
    {
        FingerprintSnapshot s;
        while (! tryRead (s))
            std::this_thread::yield();
        return s;
    }

private:
    void writeFields (const FingerprintSnapshot& s) noexcept
    {
        const auto start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);
        // Release on each field orders the odd count before it (see tryRead).
        for (size_t k = 0; k < s.values.size(); ++k)
            values[k].store (s.values[k], std::memory_order_release);
        has.store (s.has, std::memory_order_release);
        hits.store (s.hits, std::memory_order_release);
        sequence.store (start + 2, std::memory_order_release);
    }

    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<bool> writerBusy { false };
    std::array<std::atomic<float>, (size_t) FingerprintSnapshot::numBands> values {};
    std::atomic<bool> has { false };
    std::atomic<int> hits { 0 };
};
