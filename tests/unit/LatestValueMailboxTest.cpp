#include <gtest/gtest.h>

#include "dsp/LatestValueMailbox.h"

#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace
{
// A value that tells when it is being copied, so a test can act right in the
// middle of a take.
struct Spy
{
    int n = 0;
    static inline std::function<void()> whileCopying;

    Spy() = default;
    explicit Spy (int v) : n (v) {}
    Spy (const Spy&) = default;
    Spy& operator= (const Spy& o)
    {
        n = o.n;
        if (auto hook = std::exchange (whileCopying, nullptr))
            hook();
        return *this;
    }
};

// Every field carries the same generation, so a value taken half old and half
// new shows at once.
struct Generation
{
    std::array<int, 32> fields {};
};
} // namespace

TEST (LatestValueMailbox, TheNewestValueIsTakenOnce)
{
    LatestValueMailbox<Spy> box;
    Spy out (-1);
    EXPECT_FALSE (box.take (out));
    EXPECT_EQ (out.n, -1);

    EXPECT_TRUE (box.tryPublish (Spy (1)));
    EXPECT_TRUE (box.tryPublish (Spy (2))); // not taken yet: replaced
    EXPECT_TRUE (box.take (out));
    EXPECT_EQ (out.n, 2);
    EXPECT_FALSE (box.take (out));
    EXPECT_EQ (out.n, 2);
}

TEST (LatestValueMailbox, APublishWhileTheConsumerCopiesFailsAndLosesNothing)
{
    LatestValueMailbox<Spy> box;
    ASSERT_TRUE (box.tryPublish (Spy (1)));

    bool publishedMeanwhile = true;
    Spy::whileCopying = [&] { publishedMeanwhile = box.tryPublish (Spy (2)); };
    Spy out;
    ASSERT_TRUE (box.take (out));
    EXPECT_FALSE (publishedMeanwhile);
    EXPECT_EQ (out.n, 1);

    // The producer still holds 2 and publishes it at its next try.
    EXPECT_FALSE (box.take (out));
    EXPECT_TRUE (box.tryPublish (Spy (2)));
    EXPECT_TRUE (box.take (out));
    EXPECT_EQ (out.n, 2);
}

// Meant for the ThreadSanitizer build too, where a value touched by both
// sides at once is reported even when the copy happens to come out whole.
TEST (LatestValueMailbox, EveryValueTakenUnderLoadIsWholeAndNewer)
{
    LatestValueMailbox<Generation> box;
    std::atomic<bool> stop { false };
    int lastPublished = 0;

    std::thread producer ([&]
    {
        // As the audio thread does: a value that could not go out is kept and
        // tried again before the next one is made.
        int g = 0;
        while (! stop.load())
        {
            Generation v;
            v.fields.fill (++g);
            while (! box.tryPublish (v))
                std::this_thread::yield();
            // Room for the consumer, which can take nothing while a value is
            // being written.
            std::this_thread::yield();
        }
        lastPublished = g;
    });

    int taken = 0, torn = 0, backwards = 0, last = 0;
    auto check = [&] (const Generation& v)
    {
        ++taken;
        for (const int f : v.fields)
            torn += f != v.fields[0] ? 1 : 0;
        backwards += v.fields[0] <= last ? 1 : 0;
        last = v.fields[0];
    };

    // A second at least, and on until a hundred values have crossed: a loaded
    // machine gives the two threads few turns, and then takes longer instead
    // of checking less. The deadline only stops a mailbox that hands nothing
    // over at all.
    const auto start = std::chrono::steady_clock::now();
    const auto goOn = [&]
    {
        const auto now = std::chrono::steady_clock::now();
        return now < start + std::chrono::seconds (1)
               || (taken <= 100 && now < start + std::chrono::seconds (30));
    };
    Generation v;
    while (goOn())
    {
        if (box.take (v))
            check (v);
        else
            std::this_thread::yield();
    }
    stop = true;
    producer.join();
    if (box.take (v))
        check (v);

    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (last, lastPublished); // the newest value is never lost
    EXPECT_GT (taken, 100);
}
