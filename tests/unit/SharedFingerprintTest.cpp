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

    // A fixed amount of work rather than a fixed time, so a busy machine
    // takes longer but checks as much: each writer writes a set number of
    // snapshots, and after each one waits until both readers have taken a
    // copy since (while the other writer goes on writing), so every write is
    // read across. A broken order shows in a small share of the copies only.
    //
    // The waits of one writer follow each other, and each ends only after a
    // new copy by each reader: that makes at least `writesEach` copies per
    // reader, and no more is certain. When both writers wait at once, which
    // on many cores is most of the time, one copy ends both waits.
    constexpr int writesEach = 500;
    struct Seen
    {
        std::atomic<int> copies { 0 };
        int broken = 0;

        void check (const FingerprintSnapshot& s)
        {
            broken += isWhole (s) ? 0 : 1;
            ++copies;
        }
    };
    Seen audioReader, saver;
    std::atomic<int> writersDone { 0 };
    std::atomic<bool> gaveUp { false };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    const auto waitForBothReaders = [&]
    {
        const int audioBefore = audioReader.copies.load(), saverBefore = saver.copies.load();
        while ((audioReader.copies.load() == audioBefore || saver.copies.load() == saverBefore) && ! gaveUp.load())
        {
            if (std::chrono::steady_clock::now() > deadline)
                gaveUp = true;
            std::this_thread::yield();
        }
    };

    // The audio thread counts up from 1, the restore down from -1.
    std::thread audioWriter ([&]
    {
        for (int g = 0; g < writesEach && ! gaveUp.load();)
            if (shared.tryWrite (generation (g % generations + 1)))
            {
                ++g;
                waitForBothReaders();
            }
        ++writersDone;
    });
    std::thread restoreWriter ([&]
    {
        for (int g = 0; g < writesEach && ! gaveUp.load(); ++g)
        {
            shared.write (generation (-(g % generations + 1)));
            waitForBothReaders();
        }
        ++writersDone;
    });

    const auto goOn = [&] { return writersDone.load() < 2; };
    std::thread saverThread ([&]
    {
        while (goOn())
            saver.check (shared.read());
    });
    FingerprintSnapshot kept = generation (0);
    while (goOn())
    {
        if (shared.tryRead (kept))
            audioReader.check (kept);
        else if (! isWhole (kept)) // a failed read leaves the copy alone
            ++audioReader.broken;
    }
    saverThread.join();
    audioWriter.join();
    restoreWriter.join();
    EXPECT_FALSE (gaveUp.load()) << "the readers got no whole copy for too long";

    for (const auto* seen : { &audioReader, &saver })
    {
        SCOPED_TRACE (seen == &saver ? "saver" : "audio thread");
        EXPECT_EQ (seen->broken, 0) << "of " << seen->copies.load();
        EXPECT_GE (seen->copies.load(), writesEach) << "too few copies: the writers gave up waiting";
    }
}
