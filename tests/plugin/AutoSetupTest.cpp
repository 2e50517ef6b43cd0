/*
 * Plays synthetic drum tracks or silence through a processor and checks what an AUTO run leaves
 * behind in flags, parameters, fingerprint and undo state. A run takes three steps in order: a
 * command is stored in the processor, audio is played so that the audio side picks it up and
 * records ten seconds, and the timer callback then turns the recording into an outcome. Most tests
 * call that callback by hand to fix the moment of the hand-over; two let the message loop deliver
 * it. Signals and block sizes come from fixed seeds, so the exact hit counts expected here depend
 * on the stroke spacing and the listening length.
 */
#include "common/WaitFor.h"
#include "plugin/DrumSignals.h"
#include "plugin/HostLog.h"
#include "plugin/LoopedPlayback.h"
#include "plugin/ProcessorFixture.h"

#include <cmath>
#include <string>
#include <vector>

// AUTO through the processor: the listening on the audio thread, the
// hand-over on the timer, what it sets and how it is taken back.
namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

// Goes through the juce::Timer base, where timerCallback is public. The hand-over then happens
// inside this call, so the next line of a test can already check its outcome without running a
// message loop.
void timerTick (TolvaneTriggerProcessor& p) { static_cast<juce::Timer&> (p).timerCallback(); }

// Blocks stay within the 2048 samples the callers pass to prepareToPlay; raise both together. The
// fixed seed makes a failing split into blocks repeatable.
void listen (ProcessorHarness& h, const juce::AudioBuffer<float>& audio, uint32_t seed = 21)
{
    h.run (audio, testsignals::randomBlockSizes (audio.getNumSamples(), 1, 2048, seed));
}

// A snare close mic: strokes every 300 ms at three levels, kick and hi-hat
// bleed between them, 20 dB and more down.
constexpr int snareEvery = 14400;
// Stroke n starts at 1000 + 14400 n, with the hat 75 ms and the kick 150 ms after it. A stroke is
// placed only if 9600 samples remain, which leaves its kick at least 50 ms. Twelve seconds (576000
// samples) hold 40 strokes, n = 0 to 39. The quietest stroke's level, 0.08, is close to the hat's
// 0.05, so level alone separates them poorly.
juce::AudioBuffer<float> snareWithBleed (int length, int* snareCount = nullptr)
{
    juce::AudioBuffer<float> b (2, length);
    // A new juce::AudioBuffer has undefined contents, so it must be cleared before anything is
    // mixed in or it is played as silence.
    b.clear();
    const float levels[] = { 0.5f, 0.2f, 0.08f };
    int n = 0;
    for (int at = 1000; at + 9600 < length; at += snareEvery, ++n)
    {
        drums::add (b, drums::Kind::snare, at, levels[n % 3], (uint32_t) n + 1);
        drums::add (b, drums::Kind::kick, at + 7200, 0.04f, (uint32_t) n + 101);
        drums::add (b, drums::Kind::hat, at + 3600, 0.05f, (uint32_t) n + 201);
    }
    if (snareCount != nullptr)
        *snareCount = n;
    return b;
}

juce::AudioBuffer<float> silence (int length)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    return b;
}

// The parameters AUTO may set, as they stand.
struct Settings
{
    float threshold, maxLevel, retrigger, fingerprint, match, fpWindow, lowCut, highCut;
    // Exact comparison on purpose: a run that sets nothing, or an undo, must give back the very
    // same values. A field added to the struct must be added here too, or its changes go
    // unnoticed.
    bool operator== (const Settings& o) const
    {
        return threshold == o.threshold && maxLevel == o.maxLevel && retrigger == o.retrigger
               && fingerprint == o.fingerprint && match == o.match && fpWindow == o.fpWindow && lowCut == o.lowCut
               && highCut == o.highCut;
    }
};

// The values are listed in the order of the struct's fields. All are floats, so a swapped pair
// would still compile.
Settings settingsOf (const ProcessorHarness& h)
{
    return { h.get (ParamIds::threshold), h.get (ParamIds::maxLevel), h.get (ParamIds::retrigger),
             h.get (ParamIds::fingerprint), h.get (ParamIds::match), h.get (ParamIds::fpWindow),
             h.get (ParamIds::lowCut), h.get (ParamIds::highCut) };
}

} // namespace

TEST (AutoSetup, ListensSetsAndThenFindsEveryStrokeAndNoBleed)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 2048);
    int strokes = 0;
    const auto track = snareWithBleed (12 * second, &strokes);

    // At the defaults the bleed triggers too.
    h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    // Five of the ten seconds, to stop halfway: progress must read 0.5 and a timer tick must find
    // nothing to decide yet.
    juce::AudioBuffer<float> firstHalf (2, 5 * second);
    for (int ch = 0; ch < 2; ++ch)
        firstHalf.copyFrom (ch, 0, track, ch, 0, 5 * second);
    listen (h, firstHalf);
    EXPECT_TRUE (h.proc->autoListening.load());
    EXPECT_NEAR (h.proc->autoProgress(), 0.5f, 0.001f);
    timerTick (*h.proc);
    EXPECT_EQ (h.proc->autoOutcomeCount.load(), 0);

    juce::AudioBuffer<float> rest (2, track.getNumSamples() - 5 * second);
    for (int ch = 0; ch < 2; ++ch)
        rest.copyFrom (ch, 0, track, ch, 5 * second, rest.getNumSamples());
    // Seven more seconds: the listening ends after five of them and the last two play with the
    // recording waiting for the timer. Progress is back at 0 before the tick, so it does not show
    // whether an outcome is pending.
    listen (h, rest, 22);
    EXPECT_FALSE (h.proc->autoListening.load());
    EXPECT_EQ (h.proc->autoProgress(), 0.0f);
    timerTick (*h.proc);

    ASSERT_EQ (h.proc->autoOutcomeCount.load(), 1);
    const auto r = h.proc->autoResult;
    ASSERT_TRUE (r.valid);
    ASSERT_TRUE (r.succeeded) << (int) r.failure;
    EXPECT_TRUE (r.rejectBleed);
    // The 34th stroke starts at 1000 + 33 * 14400 = 476200, inside the 480000 samples recorded;
    // the next, at 490600, is outside.
    EXPECT_EQ (r.ownHits, 34); // the strokes of the first ten seconds
    EXPECT_GT (r.otherHits, 0);

    // The parameters hold what the result says, and the fingerprint is the drum's.
    const auto s = settingsOf (h);
    EXPECT_NEAR (s.threshold, r.thresholdDb, 1.0e-4f);
    EXPECT_NEAR (s.maxLevel, r.maxLevelDb, 1.0e-4f);
    EXPECT_NEAR (s.retrigger, r.retriggerMs, 1.0e-4f);
    EXPECT_EQ (s.fingerprint, 1.0f);
    EXPECT_NEAR (s.match, r.matchMin, 1.0e-4f);
    EXPECT_NEAR (s.fpWindow, r.fingerprintWindowMs, 1.0e-4f);
    const auto fp = h.proc->getFingerprint();
    EXPECT_TRUE (fp.has);
    for (size_t k = 0; k < fp.values.size(); ++k)
        EXPECT_EQ (fp.values[k], r.fingerprint[k]);
    EXPECT_TRUE (h.proc->canUndoAutoSetup());

    // The whole track again: every stroke a note, no bleed.
    const int hitsBefore = h.proc->hitCount.load();
    // The counter runs on from the listening passes, so only the difference counts: 40 for this
    // track.
    listen (h, track, 23);
    EXPECT_EQ (h.proc->hitCount.load() - hitsBefore, strokes);
}

TEST (AutoSetup, UndoBringsBackWhatAutoChangedButNotWhatTheUserMovedSince)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 2048);
    h.set (ParamIds::threshold, -40.0f); // the bleed triggers: AUTO has something to mend
    h.set (ParamIds::retrigger, 60.0f);
    // A recognisable fingerprint stored beforehand, so that the undo has to restore it and not
    // merely clear the one AUTO made.
    FingerprintSnapshot before;
    before.values.fill (0.25f);
    before.has = true;
    before.hits = 5;
    h.proc->setFingerprint (before);
    const auto start = settingsOf (h);

    h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    // One second more than the listening needs, so the recording is complete when the timer is
    // ticked.
    listen (h, snareWithBleed (11 * second));
    timerTick (*h.proc);
    ASSERT_TRUE (h.proc->autoResult.succeeded);
    ASSERT_TRUE (h.proc->canUndoAutoSetup());
    // Without this check the comparison after the undo would also pass if AUTO had never replaced
    // the fingerprint.
    EXPECT_NE (h.proc->getFingerprint(), before);

    // The user moves Max Level after AUTO.
    h.set (ParamIds::maxLevel, -2.0f);
    h.proc->undoAutoSetup();

    // Undo works per parameter: everything returns to its value before AUTO except Max Level,
    // which keeps the user's later -2 dB.
    auto expected = start;
    expected.maxLevel = -2.0f;
    EXPECT_TRUE (settingsOf (h) == expected);
    EXPECT_EQ (h.proc->getFingerprint(), before);
    EXPECT_FALSE (h.proc->canUndoAutoSetup());

    // A second undo does nothing.
    h.set (ParamIds::threshold, -11.0f);
    // If the undo data were still held, this would pull the threshold back to -40.
    h.proc->undoAutoSetup();
    EXPECT_NEAR (h.get (ParamIds::threshold), -11.0f, 1.0e-4f);
}

TEST (AutoSetup, InterruptionsSetNothing)
{
    struct Case
    {
        const char* what;
        int interrupt; // 1 cancel, 2 prepareToPlay, 3 state restored, 4 CALIBRAR, 5 APRENDER
        int outcomes;  // outcomes handed over
    };
    // A new rate or a restored state still delivers an outcome, marked as interrupted; a cancel or
    // another command taking over delivers none.
    const Case cases[] = {
        { "cancel", 1, 0 },
        { "prepareToPlay (a new rate)", 2, 1 },
        { "a state restored", 3, 1 },
        { "CALIBRAR pressed", 4, 0 },
        { "APRENDER pressed", 5, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.proc->prepareToPlay (rate, 2048);
        juce::MemoryBlock state;
        // Saved before AUTO starts, so restoring it leaves the settings equal to the starting ones
        // and the comparison below holds for that case too.
        h.proc->getStateInformation (state);
        const auto start = settingsOf (h);

        h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
        // Three of the ten seconds, so the interruption arrives in the middle of a recording.
        listen (h, snareWithBleed (3 * second));
        ASSERT_TRUE (h.proc->autoListening.load());

        switch (c.interrupt)
        {
            case 1: h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::cancel; break;
            case 2: h.proc->prepareToPlay (44100.0, 2048); break;
            case 3: h.proc->setStateInformation (state.getData(), (int) state.getSize()); break;
            case 4: h.proc->calibrationCommand = 1; break;
            default: h.proc->learnCommand = 1; break;
        }
        // Long enough for AUTO to have finished, had it gone on; short enough
        // that the calibration or learning that took over has not.
        listen (h, snareWithBleed (c.interrupt >= 4 ? 2 * second : 9 * second));
        timerTick (*h.proc);

        EXPECT_FALSE (h.proc->autoListening.load());
        EXPECT_EQ (h.proc->autoOutcomeCount.load(), c.outcomes);
        if (c.outcomes > 0)
        {
            EXPECT_EQ (h.proc->autoResult.failure, AutoSetupFailure::interrupted);
        }
        EXPECT_FALSE (h.proc->autoResult.succeeded);
        EXPECT_TRUE (settingsOf (h) == start);
        EXPECT_FALSE (h.proc->canUndoAutoSetup());
        // Both flags are checked in every case: the command that took over must be running, and
        // the other interruptions must not have started either one.
        EXPECT_EQ (h.proc->calibrating.load(), c.interrupt == 4);
        EXPECT_EQ (h.proc->learning.load(), c.interrupt == 5);
    }
}

TEST (AutoSetup, StartingItStopsCalibrationAndLearning)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 2048);
    h.proc->calibrationCommand = 1;
    h.proc->learnCommand = 1;
    // Commands take effect only when audio is processed, so a stretch must be played before the
    // flags can be read.
    listen (h, silence (second));
    ASSERT_TRUE (h.proc->calibrating.load());
    ASSERT_TRUE (h.proc->learning.load());

    h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    listen (h, silence (second));
    EXPECT_TRUE (h.proc->autoListening.load());
    EXPECT_FALSE (h.proc->calibrating.load());
    EXPECT_FALSE (h.proc->learning.load());
    EXPECT_FALSE (h.proc->getFingerprint().has); // the learning stored nothing

    // Pressed again while listening: starts over.
    h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    listen (h, silence (second / 10));
    // A tenth of a second out of ten is 0.01. Had the second press been ignored, the earlier
    // second would count too and give 0.11.
    EXPECT_NEAR (h.proc->autoProgress(), 0.01f, 0.0001f);
}

TEST (AutoSetup, BypassPausesAndTinyBlocksCount)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 2048);
    h.set (ParamIds::bypass, 1.0f);
    h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start; // taken while bypassed
    listen (h, silence (second));
    EXPECT_TRUE (h.proc->autoListening.load());
    EXPECT_EQ (h.proc->autoProgress(), 0.0f);

    h.set (ParamIds::bypass, 0.0f);
    // 480 blocks of one sample make 480 / 480000 = 0.001. One sample is about 0.000002 of the
    // progress, so the tolerance below catches a single sample lost or counted twice, including in
    // the empty blocks that follow.
    h.run (silence (480), std::vector<int> (480, 1));
    h.run (silence (0), { 0, 0, 0 });
    EXPECT_NEAR (h.proc->autoProgress(), 0.001f, 1.0e-6f);
}

TEST (AutoSetup, SilenceSetsNothingAndSaysWhy)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 2048);
    const auto start = settingsOf (h);
    h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    listen (h, silence (11 * second));
    timerTick (*h.proc);
    ASSERT_EQ (h.proc->autoOutcomeCount.load(), 1);
    // A valid result only means that an outcome was delivered; whether anything was set is told by
    // succeeded.
    EXPECT_TRUE (h.proc->autoResult.valid);
    EXPECT_FALSE (h.proc->autoResult.succeeded);
    EXPECT_EQ (h.proc->autoResult.failure, AutoSetupFailure::silence);
    EXPECT_TRUE (settingsOf (h) == start);
    EXPECT_FALSE (h.proc->canUndoAutoSetup());
}

TEST (AutoSetup, TheProcessorsOwnTimerAppliesItOneGesturePerParameter)
{
    // No window: the processor's timer hands the outcome over by itself.
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 2048);
    h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    listen (h, snareWithBleed (11 * second));

    HostLog log;
    log.proc = h.proc.get();
    // Attached after the audio has played, so the log holds only what the hand-over changes. It
    // must be removed again before the log, which is destroyed ahead of the processor, goes away.
    h.proc->addListener (&log);
    ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return h.proc->autoOutcomeCount.load() > 0; }));
    h.proc->removeListener (&log);
    ASSERT_TRUE (h.proc->autoResult.succeeded);

    // Every change is a begin, one set and an end of the same parameter.
    ASSERT_FALSE (log.events.empty());
    // Must hold before the loop, which reads three entries at a time.
    ASSERT_EQ (log.events.size() % 3, 0u);
    for (size_t i = 0; i < log.events.size(); i += 3)
    {
        // Drops the six characters of "begin " and keeps the parameter's id, which the set and the
        // end must repeat; overlapping gestures of two parameters would fail here.
        const auto id = log.events[i].substr (6);
        EXPECT_EQ (log.events[i], "begin " + id);
        EXPECT_EQ (log.events[i + 1], "set " + id);
        EXPECT_EQ (log.events[i + 2], "end " + id);
    }
}

TEST (Concurrency, AutoSetupRecordingCrossesFromTheAudioThreadToTheTimer)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 512);

    // Twelve seconds, a whole number of blocks; every listening starts where
    // the signal does, so each one hears the same strokes, whenever the
    // message thread asks for it.
    const auto signal = snareWithBleed (12 * second);
    // Set by the message thread and taken by the playback callback. The exchange clears it in the
    // same step, so one request gives one start. It is declared before the playback, whose
    // callback refers to it.
    std::atomic<bool> startWanted { true };
    LoopedPlayback audio (*h.proc, signal, [&]
    {
        if (startWanted.exchange (false))
            h.proc->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    });

    int seen = 0;
    const bool done = testsignals::runMessagesUntil ([&]
    {
        if (h.proc->autoOutcomeCount.load() > seen)
        {
            seen = h.proc->autoOutcomeCount.load();
            // Read without a lock: JUCE runs timer callbacks on the message thread, which is also
            // the thread running this check.
            const auto& r = h.proc->autoResult;
            SCOPED_TRACE (seen);
            EXPECT_TRUE (r.succeeded);
            EXPECT_TRUE (r.rejectBleed);
            EXPECT_EQ (r.ownHits, 34);
            EXPECT_NEAR (h.get (ParamIds::threshold), r.thresholdDb, 1.0e-4f);
            // Asked for only after the checks, so each round's result is compared with the
            // parameters before another listening can replace them.
            startWanted = true; // listen again
        }
        return seen >= 3;
    }, 120000);
    audio.stop();
    EXPECT_TRUE (done) << seen << " outcomes";
}
