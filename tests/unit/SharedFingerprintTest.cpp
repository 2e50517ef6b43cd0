#include <gtest/gtest.h>

#include "dsp/SharedFingerprint.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Generation g: every value and the hit count are g, and it is in force when
// g is odd. Anything else read back is pieced together from two snapshots.
FingerprintSnapshot generation (int g)
{
    FingerprintSnapshot s;
    s.values.fill ((float) g);
    s.hits = g;
    s.has = (g % 2) != 0;
    return s;
}

bool isWhole (const FingerprintSnapshot& s)
{
    for (const float v : s.values)
        if (v != (float) s.hits)
            return false;
    return s.has == ((s.hits % 2) != 0);
}
} // namespace

TEST (SharedFingerprint, ReadsBackWhatWasWritten)
{
    SharedFingerprint shared;
    EXPECT_EQ (shared.read(), FingerprintSnapshot {});

    const auto s = generation (7);
    EXPECT_TRUE (shared.tryWrite (s));
    EXPECT_EQ (shared.read(), s);

    FingerprintSnapshot copy;
    EXPECT_TRUE (shared.tryRead (copy));
    EXPECT_EQ (copy, s);

    shared.write (generation (8));
    EXPECT_EQ (shared.read(), generation (8));
}

// The audio thread (trying, never waiting) and a restore (waiting its turn)
// write while the audio thread and a saver read: every copy a reader gets is
// one whole snapshot.
// Meant for the ThreadSanitizer build too.
TEST (SharedFingerprint, EveryCopyIsOneWholeSnapshotWhileTwoThreadsWrite)
{
    SharedFingerprint shared;
    shared.write (generation (0));
    // Generations run round well below 2^24, so each is a whole number as a float.
    constexpr int generations = 1 << 20;
    std::atomic<bool> stop { false };

    // The audio thread counts up from 1, the restore down from -1.
    std::thread audioWriter ([&]
    {
        for (int g = 0; ! stop.load();)
            if (shared.tryWrite (generation (g % generations + 1)))
                ++g;
    });
    std::thread restoreWriter ([&]
    {
        for (int g = 0; ! stop.load(); ++g)
            shared.write (generation (-(g % generations + 1)));
    });

    // A fixed amount of work rather than a fixed time: each reader goes on
    // until it has taken copies across a set number of writes (a copy that
    // differs from its last one), so a busy machine takes longer but checks
    // as much. A broken order shows in a small share of the copies only.
    constexpr int changesWanted = 50000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);

    struct Seen
    {
        int copies = 0, broken = 0, changes = 0;
        FingerprintSnapshot last = generation (0);

        void check (const FingerprintSnapshot& s)
        {
            ++copies;
            broken += isWhole (s) ? 0 : 1;
            changes += s != last ? 1 : 0;
            last = s;
        }
    };
    const auto goOn = [&] (const Seen& seen)
    { return seen.changes < changesWanted && std::chrono::steady_clock::now() < deadline; };

    Seen audioReader, saver;
    std::thread saverThread ([&]
    {
        while (goOn (saver))
            saver.check (shared.read());
    });
    FingerprintSnapshot kept = generation (0);
    while (goOn (audioReader))
    {
        if (shared.tryRead (kept))
            audioReader.check (kept);
        else if (! isWhole (kept)) // a failed read leaves the copy alone
            ++audioReader.broken;
    }
    saverThread.join();
    stop = true;
    audioWriter.join();
    restoreWriter.join();

    for (const auto* seen : { &audioReader, &saver })
    {
        SCOPED_TRACE (seen == &saver ? "saver" : "audio thread");
        EXPECT_EQ (seen->broken, 0) << "of " << seen->copies;
        EXPECT_EQ (seen->changes, changesWanted) << "writes seen before the deadline, of " << seen->copies << " copies";
    }
}
