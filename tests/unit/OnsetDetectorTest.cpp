#include <gtest/gtest.h>

#include "dsp/BlockSnapshot.h"
#include "dsp/OnsetDetector.h"
#include "InstructionSetPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
OnsetSettings defaults48k (bool fingerprintOn = false)
{
    RawParameters raw;
    raw.fingerprint = fingerprintOn ? 1.0f : 0.0f;
    return detectorSettingsFor (makeBlockSnapshot (raw, 48000.0, false, 0));
}

struct Report
{
    int sample;
    float peak;
};

struct Run
{
    std::vector<int> onsets;
    std::vector<Report> reports;
};

Run run (OnsetDetector& d, const std::vector<float>& signal, const OnsetSettings& s)
{
    Run r;
    for (int i = 0; i < (int) signal.size(); ++i)
    {
        float peak = -1.0f;
        if (d.process (signal[(size_t) i], s, peak))
            r.reports.push_back ({ i, peak });
        if (d.onsetStarted)
            r.onsets.push_back (i);
    }
    return r;
}
} // namespace

TEST (OnsetDetector, CoefficientsBeforeAndAfterPrepare)
{
    OnsetDetector d;
    EXPECT_FLOAT_EQ (d.fastAttack, 0.3f);
    EXPECT_FLOAT_EQ (d.fastRelease, 0.01f);
    EXPECT_FLOAT_EQ (d.slowAttack, 0.003f);
    EXPECT_FLOAT_EQ (d.slowRelease, 0.0004f);

    // 1 - e^(-1 / (rate x time constant)) for 0.05 ms, 1.5 ms, 8 ms and 60 ms,
    // worked out beforehand (at 48 kHz the fast attack is the 0.341 by which a
    // lone sample lifts the fast envelope). Single precision leaves the slow
    // ones, which are 1 minus a number close to 1, a few parts in 10^4 off.
    struct Case
    {
        double rate;
        float fastAttack, fastRelease, slowAttack, slowRelease;
    };
    const Case cases[] = {
        { 44100.0, 0.364609f, 0.01500347f, 0.002830454f, 0.0003778575f },
        { 48000.0, 0.3407594f, 0.01379288f, 0.002600779f, 0.0003471619f },
        { 96000.0, 0.1880637f, 0.006920388f, 0.001301236f, 0.000173596f },
    };
    for (const auto& c : cases)
    {
        d.prepare (c.rate);
        EXPECT_NEAR (d.fastAttack, c.fastAttack, 1.0e-6f * c.fastAttack) << c.rate;
        EXPECT_NEAR (d.fastRelease, c.fastRelease, 1.0e-5f * c.fastRelease) << c.rate;
        EXPECT_NEAR (d.slowAttack, c.slowAttack, 5.0e-5f * c.slowAttack) << c.rate;
        EXPECT_NEAR (d.slowRelease, c.slowRelease, 5.0e-4f * c.slowRelease) << c.rate;
    }
}

TEST (OnsetDetector, SingleImpulseIsReportedScanSamplesLaterWithItsPeak)
{
    OnsetDetector d;
    d.prepare (48000.0);
    const auto s = defaults48k();
    ASSERT_EQ (s.scanSamples, 96);
    ASSERT_EQ (s.extendSamples, 0);

    std::vector<float> x (2000, 0.0f);
    x[100] = 0.5f;

    float peak = 0.0f;
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE (d.process (x[(size_t) i], s, peak));
    EXPECT_FALSE (d.process (x[100], s, peak));
    EXPECT_TRUE (d.onsetStarted);
    EXPECT_NEAR (d.fastEnv, 0.5f * 0.3408f, 1.0e-3); // about 0.17

    OnsetDetector fresh;
    fresh.prepare (48000.0);
    const auto r = run (fresh, x, s);
    ASSERT_EQ (r.onsets, std::vector<int> ({ 100 }));
    ASSERT_EQ (r.reports.size(), 1u);
    EXPECT_EQ (r.reports[0].sample, 196);
    EXPECT_EQ (r.reports[0].peak, 0.5f);
}

TEST (OnsetDetector, RetriggerHoldAndDecayingBar)
{
    const auto s = defaults48k(); // hold 1680 samples, bar decays by e^-1 per 35 ms
    struct Case
    {
        const char* what;
        int secondAt;      // samples after the first report
        float secondLevel;
        bool accepted;
    };
    const Case cases[] = {
        { "louder, inside the hold", 1000, 0.9f, false },
        { "louder, after the hold, above the decayed bar", 1700, 0.9f, true },
        { "above threshold but under the decayed bar", 1700, 0.25f, false },
        { "long after, bar gone", 20000, 0.25f, true },
    };

    for (const auto& c : cases)
    {
        OnsetDetector d;
        d.prepare (48000.0);
        std::vector<float> x (30000, 0.0f);
        x[100] = 0.3f;
        const int firstReport = 100 + s.scanSamples;
        x[(size_t) (firstReport + c.secondAt)] = c.secondLevel;

        const auto r = run (d, x, s);
        EXPECT_EQ (r.reports.size(), c.accepted ? 2u : 1u) << c.what;
        if (c.accepted && r.reports.size() == 2)
        {
            EXPECT_EQ (r.reports[1].sample, firstReport + c.secondAt + s.scanSamples) << c.what;
            EXPECT_EQ (r.reports[1].peak, c.secondLevel) << c.what;
        }
    }
}

TEST (OnsetDetector, SlowSwellNeverTriggersButAStepDoes)
{
    const auto s = defaults48k();
    std::vector<float> swell (96000), step (96000, 0.0f);
    for (size_t i = 0; i < swell.size(); ++i)
        swell[i] = (float) i / (float) swell.size(); // silence to full scale over two seconds
    for (size_t i = 48000; i < step.size(); ++i)
        step[i] = 1.0f;

    OnsetDetector a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    EXPECT_TRUE (run (a, swell, s).onsets.empty());
    EXPECT_EQ (run (b, step, s).onsets, std::vector<int> ({ 48000 }));
}

TEST (OnsetDetector, ExtensionDelaysTheReportWithoutChangingThePeak)
{
    std::vector<float> x (4000, 0.0f);
    x[200] = 0.2f;
    x[230] = 0.6f;  // inside the scan: raises the peak
    x[400] = 0.95f; // inside the extension: must not raise it, nor start an onset

    const auto plain = defaults48k (false);
    const auto extended = defaults48k (true);
    ASSERT_EQ (extended.extendSamples, 576 - 96);

    OnsetDetector a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    const auto ra = run (a, x, plain);
    const auto rb = run (b, x, extended);

    ASSERT_EQ (rb.reports.size(), 1u);
    ASSERT_GE (ra.reports.size(), 1u);
    EXPECT_EQ (rb.onsets, std::vector<int> ({ 200 }));
    EXPECT_EQ (ra.reports[0].peak, 0.6f);
    EXPECT_EQ (rb.reports[0].peak, 0.6f);
    EXPECT_EQ (rb.reports[0].sample - ra.reports[0].sample, 480);
}

TEST (OnsetDetector, ResetKeepsCoefficients)
{
    OnsetDetector d;
    d.prepare (96000.0);
    const float fa = d.fastAttack;
    std::vector<float> x (500, 0.0f);
    x[10] = 1.0f;
    run (d, x, defaults48k());
    d.reset();
    EXPECT_EQ (d.fastAttack, fa);
    EXPECT_EQ (d.fastEnv, 0.0f);
    EXPECT_EQ (d.holdRemaining, 0);
    EXPECT_FALSE (d.scanning || d.extending);
}

TEST (OnsetDetector, QuietRunsGiveTheSameDecisionsAndBits)
{
    // Runs of quiet samples, the way the processor drives them (chunks whose
    // recursions are worked out ahead; in each, a run, then one sample
    // through `processAhead` when the run stopped short), against `process`
    // on every sample: the same onsets, reports and peaks at the same
    // samples, and every field the same to the bit at the end. Hits soft and
    // loud, some inside the hold, with and without the extension, in runs of
    // odd lengths and chunks of several sizes, on the fastest code and on
    // the portable one.
    std::vector<float> x (48000);
    unsigned seed = 7;
    auto noise = [&seed] { seed = seed * 1664525u + 1013904223u; return (float) (seed >> 8) / 8388608.0f - 1.0f; };
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.003f * noise();
    for (const int at : { 100, 2000, 2500, 2600, 9000, 9050, 20000, 30001, 47990 })
        for (int k = 0; k < 3000 && at + k < (int) x.size(); ++k)
            x[(size_t) (at + k)] += (at % 3 == 0 ? 0.8f : 0.1f) * std::exp (-(float) k / 600.0f) * noise();

    // The envelopes depend on no decision: worked out once for the whole signal.
    std::vector<float> fast (x.size()), slow (x.size());
    {
        OnsetDetector d;
        d.prepare (48000.0);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float a = std::fabs (x[i]);
            fast[i] = d.fastEnv = OnsetDetector::followEnvelope (d.fastEnv, a, d.fastAttack, d.fastRelease);
            slow[i] = d.slowEnv = OnsetDetector::followEnvelope (d.slowEnv, a, d.slowAttack, d.slowRelease);
        }
    }

    // Without AVX2 the fastest code is the portable one: run once, and named.
    PathsNotRun notRun;
    const bool avx2 = notRun.runsAvx2();
    for (const bool fingerprintOn : { false, true })
        for (const bool portable : { false, true })
        {
            if (! portable && ! avx2)
                continue;
            SCOPED_TRACE (testing::Message() << "fingerprint " << fingerprintOn << ", portable " << portable);
            const OnsetSettings settings = defaults48k (fingerprintOn);
            OnsetDetector each, runs;
            each.prepare (48000.0);
            runs.prepare (48000.0);

            // Events: a report at i as i, an onset at i as -i.
            std::vector<int> eachEvents, runEvents;
            std::vector<float> eachPeaks, runPeaks;
            for (int i = 0; i < (int) x.size(); ++i)
            {
                float peak = 0.0f;
                if (each.process (x[(size_t) i], settings, peak))
                {
                    eachEvents.push_back (i);
                    eachPeaks.push_back (peak);
                }
                if (each.onsetStarted)
                    eachEvents.push_back (-i);
            }

            const int chunks[] = { 256, 1, 100, 256, 7 };
            const int lengths[] = { 1, 250, 3, 0, 97, 4096, 17, 600, 9, 8, 16 };
            std::vector<float> bar (256);
            int start = 0, chunkIndex = 0, k = 0;
            while (start < (int) x.size())
            {
                const int chunk = std::min (chunks[chunkIndex++ % 5], (int) x.size() - start);
                // The chunk's arrays, as the front end leaves them.
                runs.followBar (bar.data(), chunk, settings.barDecay);
                const OnsetDetector::Ahead ahead { fast.data() + start, slow.data() + start, bar.data(), chunk };
                const float* const cx = x.data() + start;

                int c = 0;
                while (c < chunk)
                {
                    const int n = std::min (lengths[k++ % 11], chunk - c);
                    float quietPeak = 0.0f;
                    const int ran = portable ? runs.processQuietAheadPortableForTesting (cx, ahead, c, n, settings, quietPeak)
                                             : runs.processQuietAhead (cx, ahead, c, n, settings, quietPeak);
                    ASSERT_LE (ran, n);
                    float expectedPeak = 0.0f;
                    for (int j = c; j < c + ran - (runs.onsetStarted ? 1 : 0); ++j)
                        expectedPeak = std::max (expectedPeak, std::fabs (cx[j]));
                    ASSERT_EQ (quietPeak, expectedPeak) << start + c;
                    c += ran;
                    if (runs.onsetStarted)
                        runEvents.push_back (-(start + c - 1));
                    else if (ran < n)
                    {
                        float peak = 0.0f;
                        if (runs.processAhead (cx[c], ahead, c, settings, peak))
                        {
                            runEvents.push_back (start + c);
                            runPeaks.push_back (peak);
                        }
                        if (runs.onsetStarted)
                            runEvents.push_back (-(start + c));
                        ++c;
                    }
                }
                start += chunk;
            }

            EXPECT_GE (eachPeaks.size(), 5u);
            EXPECT_EQ (runEvents, eachEvents) << fingerprintOn << portable;
            EXPECT_EQ (runPeaks, eachPeaks) << fingerprintOn << portable;
            const auto bits = [] (float v) { uint32_t b; std::memcpy (&b, &v, 4); return b; };
            EXPECT_EQ (bits (runs.fastEnv), bits (each.fastEnv));
            EXPECT_EQ (bits (runs.slowEnv), bits (each.slowEnv));
            EXPECT_EQ (bits (runs.retriggerBar), bits (each.retriggerBar));
            EXPECT_EQ (bits (runs.scanPeak), bits (each.scanPeak));
            EXPECT_EQ (bits (runs.heldPeak), bits (each.heldPeak));
            EXPECT_EQ (runs.scanning, each.scanning);
            EXPECT_EQ (runs.extending, each.extending);
            EXPECT_EQ (runs.scanRemaining, each.scanRemaining);
            EXPECT_EQ (runs.extendRemaining, each.extendRemaining);
            EXPECT_EQ (runs.holdRemaining, each.holdRemaining);
        }
    TOLVANE_NAME_PATHS_NOT_RUN (notRun);
}
