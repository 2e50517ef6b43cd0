#include <gtest/gtest.h>

#include "CaptureTestSupport.h"
#include "common/LoopingThread.h"
#include "common/WaitFor.h"

#include <thread>

namespace
{
std::vector<CaptureTake> completeTakes (const CaptureStore& store)
{
    std::vector<CaptureTake> out;
    store.readTakes ([&] (const std::vector<CaptureTake>& takes, int count, double)
    {
        for (int t = 0; t < count; ++t)
        {
            auto take = takes[(size_t) t];
            take.left.resize ((size_t) take.length);
            take.right.resize ((size_t) take.length);
            out.push_back (std::move (take));
        }
    });
    return out;
}

void expectTakeHoldsInput (const CaptureTake& take, const std::vector<float>& left,
                           const std::vector<float>& right, juce::int64 firstSample)
{
    for (int k = 0; k < take.length; ++k)
    {
        ASSERT_EQ (take.left[(size_t) k], left[(size_t) (firstSample + k)]) << "left, index " << k;
        ASSERT_EQ (take.right[(size_t) k], right[(size_t) (firstSample + k)]) << "right, index " << k;
    }
}
} // namespace

TEST (CaptureStore, ArmingAllocatesOneSecondAtTheCurrentRateOnce)
{
    CaptureRig rig (44100.0);
    EXPECT_EQ (rig.store.getTakeCapacity(), 0);

    rig.store.setRecording (true);
    EXPECT_EQ (rig.store.getTakeCapacity(), 44100);
    EXPECT_TRUE (rig.store.recordingHits.load());
    EXPECT_TRUE (rig.store.captureArmed.load());

    rig.store.prepare (48000.0);   // a new rate frees the takes
    rig.store.setRecording (true);
    EXPECT_EQ (rig.store.getTakeCapacity(), 48000);
}

TEST (CaptureStore, TakesEndAtTheNextOnset)
{
    // A hit every 150 ms under a 1000 ms capture length: each take runs from
    // 3 ms before its onset to the sample before the next onset.
    CaptureRig rig;
    rig.store.setRecording (true);

    std::vector<float> left, right;
    makeNoise (left, right, 48000, 0.3f, 1);
    const std::vector<juce::int64> onsets { 2000, 9200, 16400, 23600, 30800 };
    rig.runWithOnsets (left, right, onsets);

    const auto takes = completeTakes (rig.store);
    ASSERT_EQ (takes.size(), 4u);   // the fifth is still open
    for (size_t t = 0; t < takes.size(); ++t)
    {
        EXPECT_EQ (takes[t].length, 7200 + 144);
        EXPECT_EQ (takes[t].onsetOffset, 144);
        expectTakeHoldsInput (takes[t], left, right, onsets[t] - 144);
    }
}

TEST (CaptureStore, SingleHitEndsFortyMillisecondsAfterTheSignalTurnsQuiet)
{
    CaptureRig rig;
    rig.store.setRecording (true);

    // Loud from the onset at 1000 to 3999, then just under the quiet level.
    std::vector<float> left, right;
    makeNoise (left, right, 12000, 0.3f, 2);
    std::fill (left.begin(), left.begin() + 1000, 0.0f);
    std::fill (right.begin(), right.begin() + 1000, 0.0f);
    for (size_t i = 4000; i < left.size(); ++i)
        left[i] = right[i] = 0.00049f;

    const juce::int64 lastQuietSample = 4000 + 1920 - 1;
    const std::vector<float> headL (left.begin(), left.begin() + lastQuietSample), headR (right.begin(), right.begin() + lastQuietSample);
    rig.runWithOnsets (headL, headR, { 1000 });
    EXPECT_EQ (rig.store.takeCount.load(), 0) << "closed before 40 ms of quiet";

    rig.run ({ left[(size_t) lastQuietSample] }, { right[(size_t) lastQuietSample] }, {}, {});
    const auto takes = completeTakes (rig.store);
    ASSERT_EQ (takes.size(), 1u);
    EXPECT_EQ (takes[0].length, (int) (lastQuietSample + 1 - (1000 - 144)));
    expectTakeHoldsInput (takes[0], left, right, 1000 - 144);
}

TEST (CaptureStore, CaptureLengthBoundsTheTake)
{
    CaptureRig rig;
    rig.capLengthMs = 100.0;
    rig.store.setRecording (true);

    std::vector<float> left, right;
    makeNoise (left, right, 20000, 0.3f, 3);
    rig.runWithOnsets (left, right, { 1000 });

    const auto takes = completeTakes (rig.store);
    ASSERT_EQ (takes.size(), 1u);
    EXPECT_EQ (takes[0].length, 4800);   // pre-roll included
}

TEST (CaptureStore, OpeningCopiesTheOnsetWithItsPreRoll)
{
    struct Case { int analysisWindow; int expectedLength; int expectedOnsetOffset; };
    const Case cases[] = {
        { 96, 241, 144 },     // scan 2 ms at 48 kHz: n = 96 + 144
        { 8100, 8191, 90 },   // the ring holds at most 8191 samples back
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.analysisWindow);
        CaptureRig rig;
        rig.analysisWindow = c.analysisWindow;
        rig.store.setRecording (true);

        std::vector<float> left, right;
        makeNoise (left, right, 20000, 0.3f, 4);
        const juce::int64 onset = 9000, report = onset + c.analysisWindow;
        // A further onset right after the report closes the take before it grows.
        rig.run (left, right, { onset, report + 1 }, { { report, 77 } });

        const auto takes = completeTakes (rig.store);
        ASSERT_EQ (takes.size(), 1u);
        EXPECT_EQ (takes[0].length, c.expectedLength);
        EXPECT_EQ (takes[0].onsetOffset, c.expectedOnsetOffset);
        EXPECT_EQ (takes[0].velocity, 77);
        EXPECT_FLOAT_EQ (takes[0].peak, 0.5f);
        expectTakeHoldsInput (takes[0], left, right, report + 1 - c.expectedLength);
    }
}

TEST (CaptureStore, HitsArePlacedAtTheirOnsetInTheHostTimeline)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    constexpr double rate = 48000.0;

    auto playingFromBar5At90 = [] (juce::int64 blockStart)
    {
        PositionInfo p;
        p.setIsPlaying (true);
        p.setBpm (90.0);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 8 });
        p.setPpqPosition (16.0 + (double) blockStart * 90.0 / (60.0 * rate));
        return juce::Optional<PositionInfo> (p);
    };
    auto tempoOnlyInFirstBlock = [] (juce::int64 blockStart)
    {
        PositionInfo p;
        if (blockStart == 0)
            p.setBpm (90.0);
        return juce::Optional<PositionInfo> (p);
    };
    auto stoppedAt8With60 = [] (juce::int64)
    {
        PositionInfo p;
        p.setBpm (60.0);
        p.setPpqPosition (8.0);
        return juce::Optional<PositionInfo> (p);
    };

    struct Case
    {
        const char* name;
        std::function<juce::Optional<PositionInfo> (juce::int64)> script;   // empty: no play head
        int analysisWindow;
        double expectedPpq, expectedBpm;
        int expectedNumerator, expectedDenominator;
    };
    const Case cases[] = {
        { "host playing at 90 bpm from bar 5", playingFromBar5At90, 96, 17.5, 90.0, 3, 8 },
        { "reported in a later block", playingFromBar5At90, 576, 17.5, 90.0, 3, 8 },
        { "no play head: from 0 at 120 bpm", {}, 96, 2.0, 120.0, 4, 4 },
        { "tempo given once, then none", tempoOnlyInFirstBlock, 96, 1.5, 90.0, 4, 4 },
        { "stopped host: anchored, then runs on", stoppedAt8With60, 96, 9.0, 60.0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CaptureRig rig (rate);
        rig.analysisWindow = c.analysisWindow;
        rig.usePlayHead = (bool) c.script;
        rig.playHead.script = c.script;
        rig.store.setRecording (true);

        // The onset lies one second after playback started.
        std::vector<float> left, right;
        makeNoise (left, right, 60000, 0.3f, 5);
        rig.runWithOnsets (left, right, { 48000 });

        rig.store.setRecording (false);
        const auto log = rig.store.copyHitLog();
        ASSERT_EQ (log.hits.size(), 1u);
        EXPECT_NEAR (log.hits[0].ppq, c.expectedPpq, 1e-9);
        EXPECT_EQ (log.hits[0].velocity, 100);
        EXPECT_EQ (log.hits[0].note, 38);
        EXPECT_EQ (log.hits[0].channel, 10);
        EXPECT_DOUBLE_EQ (log.bpm, c.expectedBpm);
        EXPECT_EQ (log.numerator, c.expectedNumerator);
        EXPECT_EQ (log.denominator, c.expectedDenominator);
    }
}

TEST (CaptureStore, StoppingAndArmingAgainAppends)
{
    CaptureRig rig;
    std::vector<float> left, right;
    makeNoise (left, right, 4800, 0.3f, 6);

    rig.store.setRecording (true);
    rig.runWithOnsets (left, right, { 1000, 3000 }, 40);
    rig.store.setRecording (false);

    rig.runWithOnsets (left, right, { rig.position + 1000 }, 50);   // not recorded
    EXPECT_EQ (rig.store.recordedHitCount.load(), 2);
    EXPECT_EQ (rig.store.takeCount.load(), 2);

    rig.store.setRecording (true);
    rig.runWithOnsets (left, right, { rig.position + 1000, rig.position + 3000 }, 60);
    rig.store.setRecording (false);
    rig.runSilence (480);   // the first disarmed block closes the open take

    std::vector<int> velocities;
    rig.store.takeVelocities (velocities);
    EXPECT_EQ (velocities, (std::vector<int> { 40, 40, 60, 60 }));
    const auto log = rig.store.copyHitLog();
    ASSERT_EQ (log.hits.size(), 4u);
    EXPECT_EQ (log.hits[2].velocity, 60);
}

TEST (CaptureStore, ClearingForgetsEverythingButKeepsTheBuffers)
{
    CaptureRig rig;
    std::vector<float> left, right;
    makeNoise (left, right, 4800, 0.3f, 7);
    rig.store.setRecording (true);
    rig.runWithOnsets (left, right, { 1000, 3000 });

    rig.store.clearRecording();
    EXPECT_FALSE (rig.store.recordingHits.load());
    EXPECT_FALSE (rig.store.captureArmed.load());
    EXPECT_EQ (rig.store.recordedHitCount.load(), 0);
    EXPECT_EQ (rig.store.takeCount.load(), 0);
    EXPECT_EQ (rig.store.getTakeCapacity(), 48000);

    rig.runSilence (480);   // the disarmed block must not bring the open take back
    EXPECT_EQ (rig.store.takeCount.load(), 0);
}

TEST (CaptureStore, PreparingAtANewRateEmptiesTheStore)
{
    struct Case { double newRate; bool emptied; };
    const Case cases[] = { { 48000.0, false }, { 48000.4, false }, { 44100.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newRate);
        CaptureRig rig;
        std::vector<float> left, right;
        makeNoise (left, right, 4800, 0.3f, 8);
        rig.store.setRecording (true);
        rig.runWithOnsets (left, right, { 1000, 3000 });

        rig.store.prepare (c.newRate);
        EXPECT_EQ (rig.store.getTakeCapacity(), c.emptied ? 0 : 48000);
        EXPECT_EQ (rig.store.recordingHits.load(), ! c.emptied);
        EXPECT_EQ (rig.store.captureArmed.load(), ! c.emptied);
        EXPECT_EQ (rig.store.recordedHitCount.load(), c.emptied ? 0 : 2);
        // The take open at the second hit is dropped either way.
        EXPECT_EQ (rig.store.takeCount.load(), c.emptied ? 0 : 1);
    }
}

TEST (CaptureStore, NoTakeOpensWhileTheStorageIsUnallocated)
{
    CaptureRig rig;
    rig.store.captureArmed = true;   // armed without the allocation that setRecording does
    std::vector<float> left, right;
    makeNoise (left, right, 4800, 0.3f, 9);
    rig.runWithOnsets (left, right, { 1000, 3000 });
    EXPECT_EQ (rig.store.takeCount.load(), 0);
    EXPECT_EQ (rig.store.recordedHitCount.load(), 0);
}

TEST (CaptureStore, SixtyFourTakesAndSixteenThousandHitsBoundTheStore)
{
    CaptureRig rig;
    rig.analysisWindow = 10;
    rig.preRoll = 5;
    rig.blockSize = 4096;
    rig.store.setRecording (true);

    constexpr int hits = CaptureStore::maxLoggedHits + 20;
    std::vector<float> left, right;
    makeNoise (left, right, hits * 100 + 200, 0.3f, 10);
    std::vector<juce::int64> onsets;
    for (int k = 0; k < hits; ++k)
        onsets.push_back (100 + (juce::int64) k * 100);
    rig.runWithOnsets (left, right, onsets);

    EXPECT_EQ (rig.store.recordedHitCount.load(), CaptureStore::maxLoggedHits);
    EXPECT_EQ (rig.store.takeCount.load(), CaptureStore::maxTakes);
}

TEST (CaptureStore, WaitingGivesUpWhenNoBlocksRunAndNotWhenTheyDo)
{
    for (const bool blocksRun : { false, true })
    {
        SCOPED_TRACE (blocksRun ? "blocks run" : "no blocks run");
        std::atomic<int> blocks { 0 };
        CaptureStore store (blocks);
        store.waitLimitMs = 250;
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
    std::atomic<int> blocks { 0 };
    CaptureStore store (blocks);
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
        store.setRecording (false);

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
