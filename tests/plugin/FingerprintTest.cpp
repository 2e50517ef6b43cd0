#include "common/LoopingThread.h"
#include "common/WaitFor.h"
#include "plugin/DrumSignals.h"
#include "plugin/ProcessorFixture.h"

#include <cmath>

using drums::Kind;
using testsignals::MidiEvent;

namespace
{
// Every track here keeps its hits this far apart, so one hit's analysis window is over well before
// the next hit comes.
constexpr int spacing = 9600; // 200 ms at 48 kHz

// Plays hits through the processor in uneven blocks; returns the MIDI.
std::vector<MidiEvent> play (ProcessorHarness& h, const std::vector<drums::Hit>& hits, uint32_t seed = 1)
{
    // The track ends one spacing after its latest hit, which leaves that hit room for its window
    // and its note-on. Hits at 1000, 10600 and 20200 give 29800 samples; an empty list gives one
    // spacing.
    int length = spacing;
    for (const auto& hit : hits)
        length = std::max (length, hit.at + spacing);
    std::vector<MidiEvent> midi;
    // The one seed goes to both the drum sounds and the block sizes, so changing it varies the two
    // together.
    h.run (drums::track (hits, length, seed), testsignals::randomBlockSizes (length, 64, 1500, seed), &midi);
    return midi;
}

// Runs one short block so that a command written by the editor is taken.
void takeCommands (ProcessorHarness& h)
{
    h.run (silence (2, 64), { 64 });
}

// Starts a learning and plays into it, the command being taken with the first block. It sends no
// closing command: with 24 hits or more the learning closes itself, with fewer it is still open on
// return.
void learn (ProcessorHarness& h, Kind kind, int hits, uint32_t seed)
{
    h.proc->learnCommand = 1;
    play (h, drums::evenly (kind, hits, 1000, spacing), seed);
}

std::vector<float> stored (const TolvaneTriggerProcessor& p)
{
    const auto values = p.getFingerprint().values;
    return { values.begin(), values.end() };
}

// Euclidean length, summed in double to keep rounding small. Profiles and finished fingerprints
// are expected to have length 1.
float lengthOf (const std::vector<float>& v)
{
    double s = 0.0;
    for (float x : v)
        s += (double) x * x;
    return (float) std::sqrt (s);
}
} // namespace

// The first run stops one hit short, so nothing may be stored yet. The first hit of the second run
// is the 24th and closes the learning; the six after it must not be counted into the fingerprint.
TEST (Fingerprint, LearningClosesItselfAtTheTwentyFourthHit)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.proc->learnCommand = 1;

    play (h, drums::evenly (Kind::snare, 23, 1000, spacing), 10);
    EXPECT_TRUE (h.proc->learning.load());
    EXPECT_EQ (h.proc->learnedHits.load(), 23);
    EXPECT_FALSE (h.proc->getFingerprint().has);
    // 576 samples are 12 ms at 48 kHz, against 96 for the 2 ms scan alone.
    EXPECT_EQ (h.proc->lastBlockSnapshot().analysisWindow, 576); // learning widens the window

    const auto midi = play (h, drums::evenly (Kind::snare, 7, 1000, spacing), 40);
    EXPECT_FALSE (h.proc->learning.load());
    EXPECT_EQ (h.proc->learnedHits.load(), 24);
    EXPECT_EQ (h.proc->getFingerprint().hits, 24);
    EXPECT_TRUE (h.proc->getFingerprint().has);
    EXPECT_NEAR (lengthOf (stored (*h.proc)), 1.0f, 1.0e-5f);
    EXPECT_EQ (noteOnsOf (midi).size(), 7u); // every hit passed while learning, and after it with matching off
    EXPECT_EQ (h.proc->hitCount.load(), 30);
    // -1 means that no hit has been compared. A real comparison would have replaced it.
    EXPECT_EQ (h.proc->lastSimilarity.load(), -1.0f);
    EXPECT_EQ (h.proc->lastBlockSnapshot().analysisWindow, 96); // back to the scan once learning is over

    float profile[12];
    EXPECT_TRUE (h.proc->getLastProfile (profile));
    EXPECT_NEAR (lengthOf ({ profile, profile + 12 }), 1.0f, 1.0e-5f);
}

// Each row starts a learning, with or without an older fingerprint in place, plays some hits,
// sends its commands and checks what is stored. All rows must end with learning off.
TEST (Fingerprint, CloseClearAndRestart)
{
    // Has length 1, like a learned fingerprint (four times 0.25). The values are exact in binary,
    // so they can be compared with plain equality after the round trip.
    const std::vector<float> previous = { 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0 };

    struct Case
    {
        const char* what;
        bool hadFingerprint;
        int hitsWhileLearning;
        std::vector<int> commandsAfter; // each taken in its own block
        bool expectFingerprint;
        int expectHits;
        bool expectPreviousValues;
    };
    // In the restart row, command 1 drops the five hits and begins again from none. Command 2 then
    // closes a learning without hits, which stores nothing, so the older fingerprint with its 10
    // hits stays.
    const Case cases[] = {
        { "close with no hits, nothing stored before", false, 0, { 2 }, false, 0, false },
        { "close with no hits keeps the previous fingerprint", true, 0, { 2 }, true, 10, true },
        { "close after five hits replaces it", true, 5, { 2 }, true, 5, false },
        { "clear, then close: nothing happens", true, 5, { 3, 2 }, false, 0, true },
        { "restart throws away the hits so far", true, 5, { 1, 2 }, true, 10, true },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        if (c.hadFingerprint)
        {
            FingerprintSnapshot f;
            std::copy (previous.begin(), previous.end(), f.values.begin());
            f.hits = 10;
            f.has = true;
            h.proc->setFingerprint (f);
        }

        h.proc->learnCommand = 1;
        takeCommands (h);
        EXPECT_TRUE (h.proc->learning.load()) << c.what;
        if (c.hitsWhileLearning > 0)
            play (h, drums::evenly (Kind::snare, c.hitsWhileLearning, 1000, spacing));
        // Checked before the further commands, since clearing sets this count back to 0.
        EXPECT_EQ (h.proc->learnedHits.load(), c.hitsWhileLearning) << c.what;

        for (int command : c.commandsAfter)
        {
            h.proc->learnCommand = command;
            takeCommands (h);
        }

        EXPECT_FALSE (h.proc->learning.load()) << c.what;
        EXPECT_EQ (h.proc->getFingerprint().has, c.expectFingerprint) << c.what;
        EXPECT_EQ (h.proc->getFingerprint().hits, c.expectHits) << c.what;
        // In the clearing row this branch runs although no fingerprint is left: clearing resets
        // the flag and the hit count but leaves the twelve values as they were. Code that reads
        // the values must therefore look at the flag first.
        if (c.expectPreviousValues && c.hadFingerprint)
        {
            EXPECT_EQ (stored (*h.proc), previous) << c.what;
        }
        else if (c.expectFingerprint)
        {
            EXPECT_NE (stored (*h.proc), previous) << c.what;
        }
    }
}

// A matched hit first has to move the similarity off -1, or the check after clearing would pass
// without proving anything.
TEST (Fingerprint, ClearForgetsTheSimilarity)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    learn (h, Kind::snare, 24, 3);
    h.set (ParamIds::fingerprint, 1.0f);
    play (h, drums::evenly (Kind::snare, 1, 1000, spacing), 99);
    EXPECT_GT (h.proc->lastSimilarity.load(), 0.0f);

    h.proc->learnCommand = 3;
    takeCommands (h);
    EXPECT_EQ (h.proc->lastSimilarity.load(), -1.0f);
    EXPECT_FALSE (h.proc->getFingerprint().has);
    EXPECT_EQ (h.proc->learnedHits.load(), 0);
}

// At a Match of 0.99 a hat or a kick would hardly pass a comparison, so three notes and no
// rejection show that none was made.
TEST (Fingerprint, RejectBleedWithoutAFingerprintPassesEverything)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::fingerprint, 1.0f);
    h.set (ParamIds::match, 0.99f);

    const auto midi = play (h, { { Kind::snare, 1000 }, { Kind::hat, 1000 + spacing }, { Kind::kick, 1000 + 2 * spacing } });
    EXPECT_EQ (noteOnsOf (midi).size(), 3u);
    EXPECT_EQ (h.proc->rejectedCount.load(), 0);
    EXPECT_EQ (h.proc->lastSimilarity.load(), -1.0f);
    EXPECT_TRUE (h.proc->lastProfileValid.load()); // measured all the same, for the display
}

TEST (Fingerprint, LearningWhileRejectBleedIsOnAcceptsEveryHit)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    learn (h, Kind::hat, 24, 5);
    ASSERT_TRUE (h.proc->getFingerprint().has);
    h.set (ParamIds::fingerprint, 1.0f);

    // Matched against the hat, a snare is bleed…
    auto midi = play (h, drums::evenly (Kind::snare, 1, 1000, spacing), 60);
    EXPECT_TRUE (noteOnsOf (midi).empty());
    EXPECT_EQ (h.proc->rejectedCount.load(), 1);

    // …but while a new fingerprint is learned nothing is matched.
    h.proc->learnCommand = 1;
    // The start command goes in with the first block of this run, so all five snares fall under
    // the learning. The rejected count stays at the 1 from before, and the similarity goes back to
    // -1.
    midi = play (h, drums::evenly (Kind::snare, 5, 1000, spacing), 70);
    EXPECT_EQ (noteOnsOf (midi).size(), 5u);
    EXPECT_EQ (h.proc->rejectedCount.load(), 1);
    EXPECT_EQ (h.proc->lastSimilarity.load(), -1.0f);
    EXPECT_EQ (h.proc->learnedHits.load(), 5);
    EXPECT_EQ (h.proc->getFingerprint().hits, 24); // the hat stays until the new one is finished
}

TEST (Fingerprint, LearnedSnareRejectsHatAndKickBleed)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    learn (h, Kind::snare, 24, 7);
    ASSERT_TRUE (h.proc->getFingerprint().has);

    h.set (ParamIds::fingerprint, 1.0f);
    h.set (ParamIds::match, 0.95f);

    // A snare track with the hi-hat and the kick leaking into its microphone,
    // loud enough to pass the threshold.
    std::vector<drums::Hit> hits;
    // Three snares, three hats and two kicks. Played three times over, that makes 9 snares to
    // accept and 15 other hits to reject.
    const Kind pattern[] = { Kind::snare, Kind::hat, Kind::kick, Kind::hat, Kind::snare, Kind::kick, Kind::hat, Kind::snare };
    for (int k = 0; k < 24; ++k)
        hits.push_back ({ pattern[k % 8], 1000 + k * spacing });

    // Hits heard while learning count as accepted too, so hitCount needs a baseline. rejectedCount
    // needs none, as learning rejects nothing.
    const int hitsBefore = h.proc->hitCount.load();
    const auto midi = play (h, hits, 500);
    const auto ons = noteOnsOf (midi);

    std::vector<int> snares;
    for (const auto& hit : hits)
        if (hit.kind == Kind::snare)
            snares.push_back (hit.at);

    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ (ons.size(), snares.size());
    for (size_t k = 0; k < ons.size(); ++k)
    {
        // The note comes the fingerprint window after the snare's onset.
        EXPECT_GE (ons[k].sample, snares[k] + 576) << k;
        // The detector may fire a few samples into the drum's attack, hence the slack of 8. The
        // snare at 1000 must give its note between 1576 and 1584.
        EXPECT_LE (ons[k].sample, snares[k] + 576 + 8) << k;
    }
    EXPECT_EQ (h.proc->hitCount.load() - hitsBefore, (int) snares.size());
    EXPECT_EQ (h.proc->rejectedCount.load(), (int) (hits.size() - snares.size()));

    // The last hit was a snare: close to the fingerprint.
    EXPECT_GT (h.proc->lastSimilarity.load(), 0.95f);
}

TEST (Fingerprint, WhatEachDrumLooksLikeAgainstALearnedSnare)
{
    // Guards the margins the test above relies on, so a change that narrows
    // them shows up as such and not as a flaky rejection.
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    learn (h, Kind::snare, 24, 7);
    h.set (ParamIds::fingerprint, 1.0f);
    h.set (ParamIds::match, 0.3f);

    struct Case
    {
        Kind kind;
        float lo, hi;
    };
    // The Match of 0.95 in the test above lies between the kick's ceiling of 0.92 and the snare's
    // floor of 0.99. Both tests learn with the same seed, so the margins hold for the same
    // fingerprint.
    const Case cases[] = { { Kind::snare, 0.99f, 1.0f }, { Kind::hat, 0.0f, 0.8f }, { Kind::kick, 0.0f, 0.92f } };
    for (const auto& c : cases)
    {
        play (h, drums::evenly (c.kind, 1, 1000, spacing), 900 + (uint32_t) c.kind);
        const float s = h.proc->lastSimilarity.load();
        EXPECT_GE (s, c.lo) << (int) c.kind;
        EXPECT_LE (s, c.hi) << (int) c.kind;
    }
}

TEST (Fingerprint, AnalysisWindowAndLatencyFollowRejectBleed)
{
    struct Case
    {
        const char* what;
        bool rejectBleed, learning;
        float scanMs, fpWindowMs;
        int window, latency;
    };
    // With Reject Bleed on, the window is the longer of the scan and the fingerprint window: 10 ms
    // against 4 ms gives 480 samples. Learning alone widens the window as well, but the latency
    // reported to the host stays at the 96 of the scan.
    const Case cases[] = {
        { "matching off", false, false, 2.0f, 12.0f, 96, 96 },
        { "Reject Bleed on", true, false, 2.0f, 12.0f, 576, 576 },
        { "Reject Bleed on, 30 ms window", true, false, 2.0f, 30.0f, 1440, 1440 },
        { "scan longer than the fingerprint window", true, false, 10.0f, 4.0f, 480, 480 },
        { "learning with Reject Bleed off: only the delay widens", false, true, 2.0f, 12.0f, 576, 96 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set (ParamIds::align, 1.0f);
        h.set (ParamIds::fingerprint, c.rejectBleed ? 1.0f : 0.0f);
        h.set (ParamIds::scan, c.scanMs);
        h.set (ParamIds::fpWindow, c.fpWindowMs);
        h.proc->prepareToPlay (48000.0, 512);
        if (c.learning)
            h.proc->learnCommand = 1;

        std::vector<MidiEvent> midi;
        // The block of 100 samples ends well before the click at 700, so the learn command is
        // already in force when the hit arrives.
        const auto out = h.run (testsignals::clickTrain (2, 6000, { 700 }, 0.9f), { 100, 5900 }, &midi);
        EXPECT_EQ (h.proc->lastBlockSnapshot().analysisWindow, c.window) << c.what;
        EXPECT_EQ (h.proc->getLatencySamples(), c.latency) << c.what;
        ASSERT_EQ (noteOnsOf (midi).size(), 1u) << c.what;
        // With matching off the click at 700 gives its note at 796, with Reject Bleed on at 1276.
        // In the learning row it is 1276 too, since the note follows the window and not the
        // reported latency.
        EXPECT_EQ (noteOnsOf (midi)[0].sample, 700 + c.window) << c.what;
        EXPECT_EQ (out.getSample (0, 700 + c.window), 0.9f) << c.what; // the original lines up with the note
    }
}

namespace
{
// Joins the values and the hit count into one string, so that a single comparison covers the whole
// fingerprint and a mixture of two would show. Gives an empty string if the state does not parse
// or holds no fingerprint.
juce::String fingerprintIn (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* fp = xml != nullptr ? xml->getChildByName ("TRIGGER_FINGERPRINT") : nullptr;
    return fp == nullptr ? juce::String() : fp->getStringAttribute ("values") + " / " + fp->getStringAttribute ("hits");
}

// Also saves Reject Bleed on and Match at 0.95. Two such states differ in their fingerprints but
// not in these settings, so switching between them keeps matching active.
juce::MemoryBlock stateWithFingerprintOf (Kind kind, uint32_t seed)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    learn (h, kind, 24, seed);
    EXPECT_TRUE (h.proc->getFingerprint().has);
    h.set (ParamIds::fingerprint, 1.0f);
    h.set (ParamIds::match, 0.95f);
    juce::MemoryBlock state;
    h.proc->getStateInformation (state);
    return state;
}
} // namespace

// Meant for the ThreadSanitizer build, like the two below: a host saves on a
// thread of its own while the audio thread finishes a learning. A save that
// holds a fingerprint holds all of it.
TEST (Concurrency, AHostThreadSavesWhileTheAudioThreadFinishesALearning)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    const auto snares = drums::track (drums::evenly (Kind::snare, 24, 1000, spacing), 25 * spacing, 7);

    // Only the host thread adds to this list, and the test reads it only after stop(), so it needs
    // no lock. The counter is read while the thread runs and therefore has to be atomic.
    std::vector<juce::String> seen;
    std::atomic<int> saves { 0 };
    LoopingThread host ([&]
    {
        juce::MemoryBlock state;
        h.proc->getStateInformation (state);
        const auto fp = fingerprintIn (state);
        if (fp.isNotEmpty())
            seen.push_back (fp);
        ++saves;
    });

    h.proc->learnCommand = 1;
    h.run (snares, testsignals::randomBlockSizes (snares.getNumSamples(), 64, 1500, 3));
    ASSERT_FALSE (h.proc->learning.load());
    ASSERT_TRUE (h.proc->getFingerprint().has);
    const int savesWhenLearned = saves.load();
    // The first save counted after this point may have begun before the learning closed. Those
    // after it begin with the fingerprint in place, so waiting for three makes sure that the list
    // is not empty.
    EXPECT_TRUE (testsignals::waitFor ([&] { return saves.load() >= savesWhenLearned + 3; }));
    host.stop();

    juce::MemoryBlock last;
    h.proc->getStateInformation (last);
    const auto learned = fingerprintIn (last);
    EXPECT_TRUE (learned.endsWith (" / 24"));
    EXPECT_FALSE (seen.empty());
    for (const auto& fp : seen)
        ASSERT_EQ (fp, learned);
}

// A restore writes the fingerprint from the message thread while the audio
// thread matches hits against it: every hit is still decided once, and both
// fingerprints were in force while the snares played.
TEST (Concurrency, ARestoreWritesTheFingerprintWhileTheAudioThreadMatches)
{
    const juce::MemoryBlock states[] = { stateWithFingerprintOf (Kind::snare, 7), stateWithFingerprintOf (Kind::hat, 9) };

    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.proc->setStateInformation (states[0].getData(), (int) states[0].getSize());
    const auto snares = drums::track (drums::evenly (Kind::snare, 8, 1000, spacing), 9 * spacing, 11);
    const auto blocks = testsignals::randomBlockSizes (snares.getNumSamples(), 64, 1500, 5);

    std::atomic<int> plays { 0 };
    LoopingThread audio ([&]
    {
        h.run (snares, blocks);
        ++plays;
    });

    // Which fingerprint a hit meets depends on how the two threads happen to
    // take turns: restores go on until each one has decided a hit, rather than
    // assuming that a number of restores makes it so.
    int restores = 0;
    EXPECT_TRUE (testsignals::waitFor ([&]
    {
        const auto& state = states[restores++ % 2];
        h.proc->setStateInformation (state.getData(), (int) state.getSize());
        return plays.load() >= 20 && restores >= 100 && h.proc->hitCount.load() > 0 && h.proc->rejectedCount.load() > 0;
    }, 60000));
    audio.stop();

    EXPECT_EQ (h.proc->hitCount.load() + h.proc->rejectedCount.load(), 8 * plays.load());
    EXPECT_GT (h.proc->hitCount.load(), 0);
    EXPECT_GT (h.proc->rejectedCount.load(), 0);

    // The last restore is the fingerprint that stays.
    juce::MemoryBlock now;
    h.proc->getStateInformation (now);
    EXPECT_EQ (fingerprintIn (now), fingerprintIn (states[(restores - 1) % 2]));
}
