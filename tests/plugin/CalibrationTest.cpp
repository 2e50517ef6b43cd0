#include "common/WaitFor.h"
#include "dsp/DetectionFilter.h"
#include "plugin/HostLog.h"
#include "plugin/LoopedPlayback.h"
#include "plugin/ProcessorFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int sixSeconds = 288000; // 1200 columns of 240 samples
constexpr int burstsInSixSeconds = 20; // one every 14400 samples

void timerTick (TolvaneTriggerProcessor& p) { static_cast<juce::Timer&> (p).timerCallback(); }

float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

// A burst of 1 kHz, 60 ms long, decaying.
float burst (int t)
{
    return (float) (std::sin (2.0 * M_PI * 1000.0 / rate * t) * std::exp (-t / 2400.0));
}

// The burst's sudden start makes the detection filter overshoot a little; this
// is the gain that brings the filtered peak, which is what the engine hears,
// to 0 dB.
float burstCorrection()
{
    DetectionFilter f;
    f.setSampleRate (rate);
    f.setDetectionCutoffs (60.0f, 14000.0f); // the defaults
    float peak = 0.0f;
    for (int t = 0; t < 2880; ++t)
        peak = std::max (peak, std::fabs (f.process (burst (t))));
    return 1.0f / peak;
}

// A steady 1 kHz floor (none when floorDb is -inf) with a burst every 300 ms
// that replaces it for 60 ms. A steady 1 kHz sine passes the detection filter
// at unity, so the levels the engine sees are the levels asked for here.
// The first burst starts at sample 7392, so six seconds listened to from the
// start hold exactly twenty of them, the last one ending well before the end.
juce::AudioBuffer<float> floorWithHits (int length, float floorDb, float hitDb)
{
    juce::AudioBuffer<float> b (2, length);
    const double w = 2.0 * M_PI * 1000.0 / rate;
    const float floorGain = std::isfinite (floorDb) ? gainOf (floorDb) : 0.0f;
    const float hitGain = std::isfinite (hitDb) ? gainOf (hitDb) * burstCorrection() : 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const int t = (i + 7008) % 14400; // in phase with the floor: no step where a burst takes over
        float s = floorGain * (float) std::sin (w * i);
        if (hitGain > 0.0f && t < 2880)
            s = hitGain * burst (t);
        b.setSample (0, i, s);
        b.setSample (1, i, s);
    }
    return b;
}

void listen (ProcessorHarness& h, const juce::AudioBuffer<float>& audio)
{
    h.run (audio, testsignals::randomBlockSizes (audio.getNumSamples(), 1, 2048, 21));
}
} // namespace

TEST (Calibration, SetsThresholdAndMaxLevelFromWhatItHeard)
{
    const float none = -INFINITY;
    struct Case
    {
        const char* what;
        float floorDb, hitDb;
        bool succeeded;
        float expectFloor, expectMax, expectThreshold;
        float tolerance = 0.1f;
    };
    const Case cases[] = {
        { "room noise at -70, hits at -12", -70.0f, -12.0f, true, -70.0f, -13.0f, -49.0f },
        { "noise at -30, hits at -3", -30.0f, -3.0f, true, -30.0f, -4.0f, -21.0f },
        { "clipping hits over a -20 floor", -20.0f, 2.0f, true, -20.0f, 0.0f, -11.0f },
        { "hits at -50: below the threshold, still heard", none, -50.0f, true, -90.0f, -40.0f, -60.0f },
        // Over so hot a floor the onset comes a little into the burst, past its very peak.
        { "hot floor 8.5 dB under the hits", -8.0f, 0.5f, false, -8.0f, -6.0f, -30.0f, 0.5f },
        { "silence", none, none, false, -90.0f, -6.0f, -30.0f },
    };

    // The detector starts listening from nothing, so a floor may rise fast
    // enough at the very start to be heard as a hit of its own: the same
    // floor alone says how many such hits come before the bursts.
    const auto hitsOfTheFloorAlone = [] (float floorDb)
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (rate, 512);
        h.proc->calibrationCommand = 1;
        listen (h, floorWithHits (sixSeconds + 2000, floorDb, -INFINITY));
        timerTick (*h.proc);
        return h.proc->calibrationResult.hitsHeard;
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (rate, 512);
        h.set (ParamIds::threshold, -33.3f);
        h.set (ParamIds::maxLevel, -7.7f);
        h.proc->calibrationCommand = 1;

        listen (h, floorWithHits (sixSeconds + 2000, c.floorDb, c.hitDb));
        EXPECT_FALSE (h.proc->calibrating.load()) << c.what;
        EXPECT_EQ (h.proc->calibrationProgress(), 0.0f) << c.what;
        EXPECT_FALSE (h.proc->calibrationResult.valid) << c.what; // not before the timer hands it over

        timerTick (*h.proc);
        const auto r = h.proc->calibrationResult;
        ASSERT_TRUE (r.valid) << c.what;
        EXPECT_EQ (r.succeeded, c.succeeded) << c.what;
        EXPECT_EQ (r.floorDb, c.expectFloor) << c.what;

        const int floorHits = hitsOfTheFloorAlone (c.floorDb);
        EXPECT_LE (floorHits, 1) << c.what;
        const int bursts = std::isfinite (c.hitDb) ? burstsInSixSeconds : 0;
        EXPECT_EQ (r.hitsHeard, floorHits + bursts) << c.what; // each burst once
        if (! std::isfinite (c.hitDb))
            EXPECT_EQ (r.loudestDb, -100.0f) << c.what;
        else
            EXPECT_NEAR (r.loudestDb, c.hitDb, c.tolerance) << c.what;
        EXPECT_NEAR (r.maxLevelDb, c.expectMax, 0.1f) << c.what;
        EXPECT_NEAR (r.thresholdDb, c.expectThreshold, 0.1f) << c.what;

        // Succeeded: the parameters take the result, on their 0.1 dB grid.
        // Failed: they stay where the user left them.
        const float threshold = h.get (ParamIds::threshold), maxLevel = h.get (ParamIds::maxLevel);
        if (c.succeeded)
        {
            EXPECT_NEAR (threshold, r.thresholdDb, 0.05f + 1.0e-4f) << c.what;
            EXPECT_NEAR (maxLevel, r.maxLevelDb, 0.05f + 1.0e-4f) << c.what;
            EXPECT_NEAR (threshold * 10.0f, std::round (threshold * 10.0f), 1.0e-3f) << c.what;
        }
        else
        {
            EXPECT_NEAR (threshold, -33.3f, 1.0e-4f) << c.what;
            EXPECT_NEAR (maxLevel, -7.7f, 1.0e-4f) << c.what;
        }

        // Handed over once only.
        h.proc->calibrationResult = {};
        timerTick (*h.proc);
        EXPECT_FALSE (h.proc->calibrationResult.valid) << c.what;
    }
}

TEST (Calibration, HandOverIsOneGesturePerParameter)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 512);
    HostLog log;
    log.proc = h.proc.get();
    h.proc->calibrationCommand = 1;
    listen (h, floorWithHits (sixSeconds + 1000, -70.0f, -12.0f));

    h.proc->addListener (&log);
    // Through the real timer, as in a host.
    ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return h.proc->calibrationResult.valid; }));
    h.proc->removeListener (&log);

    EXPECT_EQ (log.events, (std::vector<std::string> { "begin threshold", "set threshold", "end threshold",
                                                        "begin maxLevel", "set maxLevel", "end maxLevel" }));
}

TEST (Calibration, ProgressAndInterruptions)
{
    struct Case
    {
        const char* what;
        int interrupt; // 0 none, 1 cancel command, 2 prepareToPlay, 3 a new start
    };
    const Case cases[] = {
        { "cancel after three seconds", 1 },
        { "prepareToPlay while listening", 2 },
        { "a new start listens six more seconds", 3 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (rate, 512);

        // A first, successful calibration whose result must survive.
        h.proc->calibrationCommand = 1;
        listen (h, floorWithHits (sixSeconds + 1000, -70.0f, -12.0f));
        timerTick (*h.proc);
        const auto first = h.proc->calibrationResult;
        ASSERT_TRUE (first.succeeded) << c.what;
        h.set (ParamIds::threshold, -33.3f);

        // Louder hits this time: a result would differ from the first.
        h.proc->calibrationCommand = 1;
        listen (h, floorWithHits (sixSeconds / 2, -70.0f, -3.0f));
        EXPECT_TRUE (h.proc->calibrating.load()) << c.what;
        EXPECT_EQ (h.proc->calibrationCountdown.load(), 600) << c.what;
        EXPECT_NEAR (h.proc->calibrationProgress(), 0.5f, 1.0e-6f) << c.what;

        if (c.interrupt == 1)
            h.proc->calibrationCommand = 2;
        else if (c.interrupt == 2)
            h.proc->prepareToPlay (rate, 512);
        else
            h.proc->calibrationCommand = 1;

        listen (h, floorWithHits (sixSeconds / 2 + 1000, -70.0f, -3.0f));
        timerTick (*h.proc);

        if (c.interrupt == 3)
        {
            EXPECT_TRUE (h.proc->calibrating.load()) << c.what;
            EXPECT_EQ (h.proc->calibrationCountdown.load(), 600 - 4) << c.what; // restarted from 1200
            continue;
        }

        EXPECT_FALSE (h.proc->calibrating.load()) << c.what;
        EXPECT_EQ (h.proc->calibrationResult.thresholdDb, first.thresholdDb) << c.what;
        EXPECT_EQ (h.proc->calibrationResult.loudestDb, first.loudestDb) << c.what;
        EXPECT_NEAR (h.get (ParamIds::threshold), -33.3f, 1.0e-4f) << c.what;
    }
}

TEST (Calibration, BypassPausesTheListening)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 512);
    h.set (ParamIds::bypass, 1.0f);
    h.proc->calibrationCommand = 1; // taken even while bypassed
    listen (h, floorWithHits (48000, -70.0f, -12.0f));
    EXPECT_TRUE (h.proc->calibrating.load());
    EXPECT_EQ (h.proc->calibrationCountdown.load(), 1200);

    h.set (ParamIds::bypass, 0.0f);
    listen (h, floorWithHits (2400, -70.0f, -12.0f));
    EXPECT_EQ (h.proc->calibrationCountdown.load(), 1190);
}

TEST (Calibration, DetectorHearsQuietHitsWithoutTheFingerprintWindow)
{
    ProcessorHarness h;
    h.set (ParamIds::fingerprint, 1.0f);
    h.set (ParamIds::fpWindow, 30.0f);
    h.proc->prepareToPlay (rate, 512);
    h.proc->calibrationCommand = 1;

    // One click at -40 dB: under the -30 dB threshold, over the calibration's -60.
    auto quiet = testsignals::clickTrain (2, 4000, { 1000 }, gainOf (-40.0f));
    h.run (quiet, { 1000 + 96 + 3 });
    EXPECT_FALSE (h.proc->getCalibrationDetector().scanning);
    EXPECT_FALSE (h.proc->getCalibrationDetector().extending);
    EXPECT_GT (h.proc->getCalibrationDetector().holdRemaining, 0); // reported after the scan alone
    EXPECT_FALSE (h.proc->getDetector().scanning || h.proc->getDetector().extending); // the main one never started
    EXPECT_EQ (h.proc->hitCount.load(), 0);

    // A loud one: the main detector still waits out the fingerprint window.
    auto loud = testsignals::clickTrain (2, 4000, { 100 }, 0.9f);
    h.run (loud, { 100 + 96 + 3 });
    EXPECT_TRUE (h.proc->getDetector().extending);
    EXPECT_FALSE (h.proc->getCalibrationDetector().extending);
}

// Meant for the ThreadSanitizer build: the outcome crosses from a real audio
// thread to the processor's own timer, run by the message loop, again and
// again; every hand-over must be whole.
TEST (Concurrency, TheCalibrationOutcomeCrossesFromTheAudioThreadToTheTimer)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 512);

    // 7.2 s that loop seamlessly: a whole number of 300 ms hit periods, of
    // monitor columns and of blocks.
    const auto signal = floorWithHits (345600, -70.0f, -12.0f);
    std::atomic<bool> startWanted { true };
    LoopedPlayback audio (*h.proc, signal, [&]
    {
        if (startWanted.exchange (false))
            h.proc->calibrationCommand = 1;
    });

    int handOvers = 0;
    const bool done = testsignals::runMessagesUntil ([&]
    {
        auto& r = h.proc->calibrationResult;
        if (r.valid)
        {
            SCOPED_TRACE (handOvers);
            EXPECT_TRUE (r.succeeded);
            EXPECT_EQ (r.floorDb, -70.0f);
            EXPECT_NEAR (r.maxLevelDb, -13.0f, 0.1f);
            EXPECT_NEAR (r.thresholdDb, -49.0f, 0.1f);
            EXPECT_NEAR (r.loudestDb, -12.0f, 0.1f);
            EXPECT_EQ (r.hitsHeard, burstsInSixSeconds);
            EXPECT_NEAR (h.get (ParamIds::threshold), r.thresholdDb, 0.05f + 1.0e-4f);
            r = {};
            ++handOvers;
            startWanted = true; // listen again
        }
        return handOvers >= 3;
    }, 120000);
    audio.stop();
    EXPECT_TRUE (done) << handOvers << " hand-overs";
}
