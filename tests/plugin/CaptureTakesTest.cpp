/*
 * Plays noise with clicks at chosen samples through a real processor and checks which hits, takes
 * and timeline positions the capture store keeps. Each test builds a rig, arms the store, runs
 * blocks and then compares the closed takes sample by sample with the input, or the hit log with
 * computed positions. A take counts once it has closed, through the next hit, 40 ms of quiet, the
 * capture length or the first block after disarming, so several tests expect one take fewer than
 * there were hits. Rig positions are absolute and carry on from one run to the next.
 */
#include "capture/MidiExport.h"
#include "capture/SampleSetCreation.h"
#include "common/Signals.h"
#include "plugin/CaptureRig.h"

// What the recording keeps of the hits, fed by the processor's own block and
// per-sample loop.
namespace
{
// Copies the closed takes out of the store so that a test can go on using them after the read has
// ended. An open take is not among them, so callers check the size before indexing.
std::vector<CaptureTake> completeTakes (const CaptureStore& store)
{
    std::vector<CaptureTake> out;
    store.readTakes ([&] (const std::vector<CaptureTake>& takes, int count, double)
    {
        for (int t = 0; t < count; ++t)
        {
            // The element is copied before it is trimmed, which leaves the store's own take as it
            // was. Its buffers can be longer than the recorded audio, and the resize cuts them to
            // `length`.
            auto take = takes[(size_t) t];
            take.left.resize ((size_t) take.length);
            take.right.resize ((size_t) take.length);
            out.push_back (std::move (take));
        }
    });
    return out;
}

// Compares for exact equality, so a take must hold the input unprocessed. `firstSample` is the
// absolute input position of the take's index 0, usually the onset minus the 144 samples of
// pre-roll. A failed assertion leaves only this helper, and the calling test carries on.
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

TEST (CaptureTakes, TakesEndAtTheNextOnset)
{
    // A hit every 150 ms under a 1000 ms capture length: each take runs from
    // 3 ms before its onset to the sample before the next onset.
    CaptureRig rig;
    rig.harness.set (ParamIds::capLength, 1000.0f);
    rig.store.setRecording (true);

    std::vector<float> left, right;
    makeNoise (left, right, 48000, 0.3f, 1);
    const std::vector<juce::int64> onsets { 2000, 9200, 16400, 23600, 30800 };
    rig.run (left, right, onsets);

    const auto takes = completeTakes (rig.store);
    ASSERT_EQ (takes.size(), 4u);   // the fifth is still open
    for (size_t t = 0; t < takes.size(); ++t)
    {
        // The first take starts at 2000 - 144 = 1856 and ends at 9199, which makes 7344 samples.
        // The second starts at 9056, so neighbouring takes share the 144 samples before an onset.
        EXPECT_EQ (takes[t].length, 7200 + 144);
        EXPECT_EQ (takes[t].onsetOffset, 144);
        EXPECT_EQ (takes[t].velocity, 100);
        expectTakeHoldsInput (takes[t], left, right, onsets[t] - 144);
    }
}

TEST (CaptureTakes, SingleHitEndsFortyMillisecondsAfterTheSignalTurnsQuiet)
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

    // 40 ms at 48 kHz are 1920 samples, so the quiet that begins at 4000 is complete with sample
    // 5919. The head holds samples 0 to 5918 and stops one short of that.
    const juce::int64 lastQuietSample = 4000 + 1920 - 1;
    const std::vector<float> headL (left.begin(), left.begin() + lastQuietSample), headR (right.begin(), right.begin() + lastQuietSample);
    rig.run (headL, headR, { 1000 });
    EXPECT_EQ (rig.store.takeCount.load(), 0) << "closed before 40 ms of quiet";

    // A block of a single sample at position 5919 completes the quiet stretch and must close the
    // take. This works because the rig's position continues from the first run.
    rig.run ({ left[(size_t) lastQuietSample] }, { right[(size_t) lastQuietSample] }, {});
    const auto takes = completeTakes (rig.store);
    ASSERT_EQ (takes.size(), 1u);
    // The quiet stretch stays in the take: it runs from 856 to 5919, which is 5064 samples.
    EXPECT_EQ (takes[0].length, (int) (lastQuietSample + 1 - (1000 - 144)));
    expectTakeHoldsInput (takes[0], left, right, 1000 - 144);
}

TEST (CaptureTakes, CaptureLengthBoundsTheTake)
{
    CaptureRig rig;
    rig.harness.set (ParamIds::capLength, 100.0f);
    rig.store.setRecording (true);

    std::vector<float> left, right;
    makeNoise (left, right, 20000, 0.3f, 3);
    rig.run (left, right, { 1000 });

    const auto takes = completeTakes (rig.store);
    ASSERT_EQ (takes.size(), 1u);
    // 100 ms at 48 kHz are 4800 samples, counted from the start of the pre-roll. The take
    // therefore covers 856 to 5655 and holds 4656 samples from the onset on.
    EXPECT_EQ (takes[0].length, 4800);   // pre-roll included
    expectTakeHoldsInput (takes[0], left, right, 1000 - 144);
}

TEST (CaptureTakes, OpeningCopiesTheOnsetWithItsPreRoll)
{
    // The take opens at the report with what the ring holds back to 3 ms
    // before the onset, then grows to the capture length. At 250 kHz with the
    // 30 ms fingerprint window the onset lies 7500 samples back and the
    // pre-roll 750 more, past the 8191 samples the ring can give.
    struct Case
    {
        const char* what;
        double rate;
        bool fingerprintWindow;
        int analysisWindow, expectedOpening, expectedOnsetOffset;
    };
    // The opening counts the pre-roll, the analysis window and the reporting sample itself: 144 +
    // 96 + 1 = 241. In the second case 750 + 7500 + 1 = 8251 would exceed the 8191 available, so
    // the pre-roll shrinks to 8190 - 7500 = 690 samples.
    const Case cases[] = {
        { "scan 2 ms at 48 kHz", 48000.0, false, 96, 96 + 144 + 1, 144 },
        { "the ring's limit", 250000.0, true, 7500, 8191, 8190 - 7500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CaptureRig rig (c.rate);
        rig.harness.set (ParamIds::fingerprint, c.fingerprintWindow ? 1.0f : 0.0f);
        rig.harness.set (ParamIds::fpWindow, 30.0f);
        rig.harness.set (ParamIds::capLength, 100.0f);
        rig.harness.set (ParamIds::threshold, -60.0f);
        rig.blockSize = 4096;
        rig.store.setRecording (true);

        const int capture = (int) std::llround (0.1 * c.rate);
        std::vector<float> left, right;
        // The noise reaches past the point where the take is full, so the take closes at the
        // capture length within the run and no further block is needed after recording is switched
        // off.
        makeNoise (left, right, 9000 + c.analysisWindow + capture + 1000, 0.3f, 4);
        rig.run (left, right, { 9000 }, 77);

        // At 250 kHz the click, filtered by the detection sections, needs two
        // samples to cross even the lowest threshold: the onset is where the
        // hit log (120 bpm, no play head) places it.
        rig.store.setRecording (false);
        const auto log = rig.store.copyHitLog();
        ASSERT_EQ (log.hits.size(), 1u);
        // At 120 bpm two quarter notes pass each second, so a position in quarter notes times rate
        // / 2 gives samples. At 48 kHz, 0.375 * 24000 = 9000.
        const auto onset = (juce::int64) std::llround (log.hits[0].ppq * c.rate / 2.0);
        EXPECT_GE (onset, 9000);
        EXPECT_LE (onset, 9002);
        const juce::int64 report = onset + c.analysisWindow;

        const auto takes = completeTakes (rig.store);
        ASSERT_EQ (takes.size(), 1u);
        EXPECT_EQ (takes[0].length, capture);
        EXPECT_EQ (takes[0].onsetOffset, c.expectedOnsetOffset);
        EXPECT_EQ (takes[0].velocity, 77);
        // The reporting sample is the last one of the opening, hence the + 1. At 48 kHz with the
        // onset at 9000 the report falls on 9096, and 9097 - 241 = 8856 is the onset less 144.
        expectTakeHoldsInput (takes[0], left, right, report + 1 - c.expectedOpening);
    }
}

TEST (CaptureTakes, HitsArePlacedAtTheirOnsetInTheHostTimeline)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    constexpr double rate = 48000.0;

    // Position in quarter notes at the start of the block, advancing by bpm / 60 per second. The
    // hit one second in belongs at 16 + 1.5 = 17.5.
    auto playingFromBar5At90 = [] (juce::int64 blockStart)
    {
        PositionInfo p;
        p.setIsPlaying (true);
        p.setBpm (90.0);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 8 });
        p.setPpqPosition (16.0 + (double) blockStart * 90.0 / (60.0 * rate));
        return juce::Optional<PositionInfo> (p);
    };
    // Later blocks still return a position, but with no field set. The expected 1.5 shows that the
    // 90 bpm from the first block must stay in force, since one second at the default 120 would
    // give 2.0.
    auto tempoOnlyInFirstBlock = [] (juce::int64 blockStart)
    {
        PositionInfo p;
        if (blockStart == 0)
            p.setBpm (90.0);
        return juce::Optional<PositionInfo> (p);
    };
    // Gives the same position for each block and never sets the playing flag. The hit is expected
    // at 8 + 1 = 9.0, so the repeated 8.0 must not pull the timeline back on later blocks.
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
        bool fingerprintWindow;   // 576 samples instead of the 96 of the scan
        double expectedPpq, expectedBpm;
        int expectedNumerator, expectedDenominator;
    };
    const Case cases[] = {
        { "host playing at 90 bpm from bar 5", playingFromBar5At90, false, 17.5, 90.0, 3, 8 },
        { "reported in a later block", playingFromBar5At90, true, 17.5, 90.0, 3, 8 },
        { "no play head: from 0 at 120 bpm", {}, false, 2.0, 120.0, 4, 4 },
        { "tempo given once, then none", tempoOnlyInFirstBlock, false, 1.5, 90.0, 4, 4 },
        { "stopped host: anchored, then runs on", stoppedAt8With60, false, 9.0, 60.0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CaptureRig rig (rate);
        rig.harness.set (ParamIds::fingerprint, c.fingerprintWindow ? 1.0f : 0.0f);
        // An empty script converts to false, which makes the rig pass a null play head to the
        // processor.
        rig.usePlayHead = (bool) c.script;
        rig.playHead.script = c.script;
        rig.store.setRecording (true);

        // The onset lies one second after playback started, 3 samples before
        // the end of a block: with the fingerprint window, it is reported in a
        // later block.
        std::vector<float> left, right;
        makeNoise (left, right, 60000, 0.3f, 5);
        rig.run (left, right, { 48000 });

        rig.store.setRecording (false);
        const auto log = rig.store.copyHitLog();
        ASSERT_EQ (log.hits.size(), 1u);
        // With the 576-sample window the report falls on 48576, in the block starting at 48480.
        // The position must still be that of the onset, not of the report or of the block that
        // reports it.
        EXPECT_NEAR (log.hits[0].ppq, c.expectedPpq, 1e-9);
        EXPECT_EQ (log.hits[0].velocity, 100);
        EXPECT_EQ (log.hits[0].note, 38);
        EXPECT_EQ (log.hits[0].channel, 10);
        EXPECT_DOUBLE_EQ (log.bpm, c.expectedBpm);
        EXPECT_EQ (log.numerator, c.expectedNumerator);
        EXPECT_EQ (log.denominator, c.expectedDenominator);
    }
}

TEST (CaptureTakes, StoppingAndArmingAgainAppends)
{
    CaptureRig rig;
    std::vector<float> left, right;
    makeNoise (left, right, 4800, 0.3f, 6);

    rig.store.setRecording (true);
    rig.run (left, right, { 1000, 3000 }, 40);
    rig.store.setRecording (false);

    // These hits carry velocity 50 so that they would stand out in the list below if they were
    // recorded. The run also closes the take left open by the hit at 3000, which is why two takes
    // are counted afterwards.
    rig.run (left, right, { rig.position + 1000 }, 50);   // not recorded
    EXPECT_EQ (rig.store.recordedHitCount.load(), 2);
    EXPECT_EQ (rig.store.takeCount.load(), 2);

    rig.store.setRecording (true);
    rig.run (left, right, { rig.position + 1000, rig.position + 3000 }, 60);
    rig.store.setRecording (false);
    rig.runSilence (480);   // the first disarmed block closes the open take

    std::vector<int> velocities;
    rig.store.takeVelocities (velocities);
    EXPECT_EQ (velocities, (std::vector<int> { 40, 40, 60, 60 }));
    const auto log = rig.store.copyHitLog();
    ASSERT_EQ (log.hits.size(), 4u);
    EXPECT_EQ (log.hits[2].velocity, 60);
}

TEST (CaptureTakes, ClearingForgetsEverythingButKeepsTheBuffers)
{
    CaptureRig rig;
    std::vector<float> left, right;
    makeNoise (left, right, 4800, 0.3f, 7);
    rig.store.setRecording (true);
    rig.run (left, right, { 1000, 3000 });

    rig.store.clearRecording();
    EXPECT_FALSE (rig.store.recordingHits.load());
    EXPECT_FALSE (rig.store.captureArmed.load());
    EXPECT_EQ (rig.store.recordedHitCount.load(), 0);
    EXPECT_EQ (rig.store.takeCount.load(), 0);
    // The capacity is one second at 48 kHz. It stays at 48000 after clearing, whereas preparing at
    // a different rate brings it down to 0.
    EXPECT_EQ (rig.store.getTakeCapacity(), 48000);

    rig.runSilence (480);   // the disarmed block must not bring the open take back
    EXPECT_EQ (rig.store.takeCount.load(), 0);
}

TEST (CaptureTakes, PreparingAtANewRateEmptiesTheStore)
{
    struct Case { double newRate; bool emptied; };
    // A difference of 0.4 Hz must count as the same rate and leave recording on, while 44100 Hz
    // must discard the hits, the takes and the storage, and disarm the store.
    const Case cases[] = { { 48000.0, false }, { 48000.4, false }, { 44100.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newRate);
        CaptureRig rig;
        std::vector<float> left, right;
        makeNoise (left, right, 4800, 0.3f, 8);
        rig.store.setRecording (true);
        rig.run (left, right, { 1000, 3000 });

        rig.proc.prepareToPlay (c.newRate, CaptureRig::maxBlockSize);
        EXPECT_EQ (rig.store.getTakeCapacity(), c.emptied ? 0 : 48000);
        EXPECT_EQ (rig.store.recordingHits.load(), ! c.emptied);
        EXPECT_EQ (rig.store.captureArmed.load(), ! c.emptied);
        EXPECT_EQ (rig.store.recordedHitCount.load(), c.emptied ? 0 : 2);
        // The take open at the second hit is dropped either way.
        EXPECT_EQ (rig.store.takeCount.load(), c.emptied ? 0 : 1);
    }
}

// Arming by the flag alone must neither open a take nor log a hit, yet the processor's own hit
// counter still reaches 2, so detection does not depend on the store.
TEST (CaptureTakes, NoTakeOpensWhileTheStorageIsUnallocated)
{
    CaptureRig rig;
    rig.store.captureArmed = true;   // armed without the allocation that setRecording does
    std::vector<float> left, right;
    makeNoise (left, right, 4800, 0.3f, 9);
    rig.run (left, right, { 1000, 3000 });
    EXPECT_EQ (rig.store.takeCount.load(), 0);
    EXPECT_EQ (rig.store.recordedHitCount.load(), 0);
    EXPECT_EQ (rig.proc.hitCount.load(), 2);
}

TEST (CaptureTakes, SixtyFourTakesAndSixteenThousandHitsBoundTheStore)
{
    // At 8 kHz the shortest scan (0.5 ms) and retrigger time (5 ms) are a few
    // samples, so sixteen thousand hits fit in under four minutes.
    CaptureRig rig (8000.0);
    rig.harness.set (ParamIds::scan, 0.5f);
    rig.blockSize = 4096;
    rig.store.setRecording (true);

    // Twenty hits more than the log can hold, so its limit is really crossed. The onsets lie 100
    // samples apart, 12.5 ms at 8 kHz, which is longer than the 5 ms retrigger time.
    constexpr int hits = CaptureStore::maxLoggedHits + 20;
    std::vector<float> left, right;
    makeNoise (left, right, hits * 100 + 200, 0.3f, 10);
    std::vector<juce::int64> onsets;
    for (int k = 0; k < hits; ++k)
        onsets.push_back (100 + (juce::int64) k * 100);
    rig.run (left, right, onsets);

    EXPECT_EQ (rig.proc.hitCount.load(), hits);
    // The two limits act separately: hits go on being logged after the last take slot is used, and
    // the processor counts hits beyond both.
    EXPECT_EQ (rig.store.recordedHitCount.load(), CaptureStore::maxLoggedHits);
    EXPECT_EQ (rig.store.takeCount.load(), CaptureStore::maxTakes);
}

TEST (CaptureTakes, MidiExportStopsRecordingAndKeepsTheLog)
{
    CaptureRig rig;
    std::vector<float> left, right;
    makeNoise (left, right, 9600, 0.3f, 11);
    rig.store.setRecording (true);
    rig.run (left, right, { 1000, 5000 });

    testsignals::TempFolder temp;
    // The second attempt starts with recording already off and must write the same two notes, so
    // exporting may not consume the log.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto result = exportMidi (rig.store, 40.0, "Toma", temp.dir.getFullPathName());
        EXPECT_FALSE (rig.store.recordingHits.load());
        EXPECT_FALSE (rig.store.captureArmed.load());
        EXPECT_EQ (result.notesWritten, 2);
        EXPECT_EQ (rig.store.recordedHitCount.load(), 2);
    }
}

TEST (CaptureTakes, SampleSetCreationStopsRecordingAndKeepsTheTakes)
{
    CaptureRig rig;
    std::vector<float> left, right;
    makeNoise (left, right, 12000, 0.3f, 12);
    rig.store.setRecording (true);
    rig.run (left, right, { 1000, 4000, 7000 });   // the third take is still open
    ASSERT_EQ (rig.store.takeCount.load(), 2);

    testsignals::TempFolder temp;
    int loads = 0;
    SlotOperations slots;
    slots.loadSample = [&] (int, const juce::File&) { ++loads; };
    slots.clearSlot = [] (int) {};
    slots.setVelocityRange = [] (int, int, int) {};
    slots.setGainDb = [] (int, float) {};
    slots.setTuneSemitones = [] (int, float) {};
    const auto result = createSamples (rig.store, "", 1, 4, temp.dir.getFullPathName(), slots);
    EXPECT_FALSE (rig.store.recordingHits.load());
    EXPECT_FALSE (rig.store.captureArmed.load());
    // The take opened at 7000 has not closed, because no block runs after the hits. Only the two
    // closed takes become samples, each with one load.
    EXPECT_EQ (result.samplesWritten, 2);
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (rig.store.takeCount.load(), 2);
}
