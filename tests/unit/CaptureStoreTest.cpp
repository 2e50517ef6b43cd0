#include <gtest/gtest.h>

#include "CaptureTestSupport.h"
#include "common/LoopingThread.h"
#include "common/WaitFor.h"

#include <thread>

// The store's own behaviour, outside the block loop. What the recording keeps
// of the hits is tested through the processor (tests/plugin/CaptureTakesTest).
TEST (CaptureStore, ArmingAllocatesOneSecondAtTheCurrentRateOnce)
{
    std::atomic<int> blocks { 0 };
    CaptureStore store (blocks);
    store.waitLimitMs = 20;   // nothing runs blocks here
    store.prepare (44100.0);
    EXPECT_EQ (store.getTakeCapacity(), 0);

    store.setRecording (true);
    EXPECT_EQ (store.getTakeCapacity(), 44100);
    EXPECT_TRUE (store.recordingHits.load());
    EXPECT_TRUE (store.captureArmed.load());

    store.prepare (48000.0);   // a new rate frees the takes
    store.setRecording (true);
    EXPECT_EQ (store.getTakeCapacity(), 48000);
}

TEST (CaptureStore, WaitingGivesUpWhenNoBlocksRunAndNotWhenTheyDo)
{
    for (const bool blocksRun : { false, true })
    {
        SCOPED_TRACE (blocksRun ? "blocks run" : "no blocks run");
        // While blocks run the wait ends with them; only a block that never
        // comes ends it at the limit, so the limit is the test's deadline.
        std::atomic<int> blocks { 0 };
        CaptureStore store (blocks);
        store.waitLimitMs = blocksRun ? testsignals::defaultDeadlineMs : 250;
        store.setRecording (true);
        std::unique_ptr<LoopingThread> audio;
        if (blocksRun)
            audio = std::make_unique<LoopingThread> ([&] { ++blocks; std::this_thread::sleep_for (std::chrono::milliseconds (1)); });

        const int blocksBefore = blocks.load();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const bool movedOn = store.waitForAudioThread();
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_EQ (movedOn, blocksRun);
        if (blocksRun)
            EXPECT_GE (blocks.load() - blocksBefore, 2);
        else
            EXPECT_GE (waited, 250.0); // never gives up before the limit

        // Stopping waits the same way.
        store.setRecording (false);
        EXPECT_FALSE (store.recordingHits.load() || store.captureArmed.load());
    }
}

// Recording runs on its own thread while this thread arms, stops, reads and
// clears, as the editor does. Built to run under ThreadSanitizer as well.
TEST (CaptureStoreConcurrency, RecordingWhileAnotherThreadStopsReadsAndClears)
{
    // However slowly the audio thread runs (ThreadSanitizer, a loaded
    // machine), every stop must see it move on: the limit is the deadline, and
    // each stop checks that two blocks began before it returned.
    std::atomic<int> blocks { 0 };
    CaptureStore store (blocks);
    store.waitLimitMs = testsignals::defaultDeadlineMs;
    auto stopsAfterTwoBlocks = [&]
    {
        const int before = blocks.load();
        store.setRecording (false);
        return blocks.load() - before >= 2;
    };
    store.prepare (48000.0);
    constexpr int blockSize = 64, aw = 96, preRoll = 144, spacing = 300;
    juce::int64 position = 0;
    int velocity = 1;
    LoopingThread audio ([&]
    {
        ++blocks;
        store.closeTakeIfDisarmed();
        store.updateTimeline (nullptr, blockSize);
        const int takeLimit = std::min (4800, store.getTakeCapacity());
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            // The right channel is always minus the left one.
            const float l = 0.25f * (float) std::sin ((double) position * 0.01);
            store.writeCaptureRings (l, -l);
            if (position % spacing == 0)
                store.closeOpenTake();
            if (position % spacing == aw)
            {
                store.logHitAndOpenTake (i, velocity, 0.3f, 38, 10, aw, preRoll);
                velocity = velocity % 127 + 1;
            }
            store.feedOpenTake (l, -l, takeLimit, 1920);
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    });

    std::vector<int> velocities;
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        const int hitsBefore = store.recordedHitCount.load();
        store.setRecording (true);
        // Recording over 20 blocks, about four hits.
        const int blocksAtStart = blocks.load();
        ASSERT_TRUE (testsignals::waitFor ([&]
        {
            store.takeVelocities (velocities);   // allowed while recording
            return blocks.load() - blocksAtStart >= 20;
        }));
        ASSERT_TRUE (stopsAfterTwoBlocks());

        const int hitCount = store.recordedHitCount.load();
        EXPECT_GT (hitCount, hitsBefore);
        const int takeCount = store.takeCount.load();
        const auto log = store.copyHitLog();
        ASSERT_EQ ((int) log.hits.size(), hitCount);
        for (const auto& hit : log.hits)
        {
            ASSERT_GE (hit.velocity, 1);
            ASSERT_LE (hit.velocity, 127);
            ASSERT_GE (hit.ppq, 0.0);
        }

        store.readTakes ([&] (const std::vector<CaptureTake>& takes, int count, double)
        {
            ASSERT_EQ (count, takeCount);
            for (int t = 0; t < count; ++t)
            {
                const auto& take = takes[(size_t) t];
                ASSERT_GE (take.length, 241);
                ASSERT_LE (take.length, 4800);
                for (int s = 0; s < take.length; ++s)
                    ASSERT_EQ (take.right[(size_t) s], -take.left[(size_t) s]);
            }
        });

        // Stopped means stopped: nothing more arrives while blocks keep
        // running, over more blocks than lie between two hits.
        const int blocksAfter = blocks.load();
        ASSERT_TRUE (testsignals::waitFor ([&] { return blocks.load() - blocksAfter >= 10; }));
        EXPECT_EQ (store.recordedHitCount.load(), hitCount);
        EXPECT_EQ (store.takeCount.load(), takeCount);

        if (round % 3 == 2 || takeCount == CaptureStore::maxTakes)
            store.clearRecording();
    }
}
