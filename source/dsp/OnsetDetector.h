#pragma once

#include <algorithm>
#include <cmath>

// Per-block settings, built once per block by the pipeline.
struct OnsetSettings
{
    float thresholdGain = 0.0316227766f;
    int scanSamples = 1;
    int extendSamples = 0;
    int holdSamples = 1;
    float barDecay = 0.0f;
    float riseRatio = 1.0f;
};

// Finds hit onsets on the filtered detection signal: a fast envelope must rise
// above the threshold, above the slow envelope times the attack rise, and above
// the decaying bar left by the previous hit. After an onset it scans for the
// peak, optionally waits out the rest of the analysis window, then reports.
class OnsetDetector
{
public:
    void prepare (double sampleRate) noexcept;

    // Clears everything except the four coefficients.
    void reset() noexcept;

    // One sample. Returns true when a hit is reported here, and then writes its
    // linear, rectified peak into `peak`.
    // Inline: it runs once per sample in the middle of the processor's loop.
    inline bool process (float sample, const OnsetSettings& settings, float& peak) noexcept;

    // The detector's three recursions worked out over a chunk ahead of its
    // decisions, by DetectionFrontEnd: after each sample the fast and the
    // slow envelope (steps 2 and 3 of `process`) and the retrigger bar. The
    // envelopes depend on no decision. The bar starts again from each
    // reported peak, so it is worked out as though no report came, and
    // `processAhead` writes the rest of the chunk again after one does.
    struct Ahead
    {
        float* fast;
        float* slow;
        float* bar;
        int length; // samples in the chunk
    };

    // `process` on sample i of the chunk, its recursions taken from `ahead`.
    inline bool processAhead (float sample, const Ahead& ahead, int i, const OnsetSettings& settings,
                              float& peak) noexcept;

    // `processAhead` over the samples from … from + n − 1 of the chunk
    // (x[i] the detection sample of chunk sample i), with the same decisions,
    // up to and including the first on which an onset is accepted
    // (onsetStarted then tells it was the last one run) and short of the one
    // on which a hit would be reported, which the caller runs through
    // `processAhead`. Returns how many samples it ran. Most samples are
    // quiet, and with their recursions already known a quiet run is a
    // search, several samples at a time, for the first on which all three
    // tests of an onset pass. `quietPeak` is raised to the largest magnitude
    // among the samples run, an accepted onset's own left out (the monitor
    // column wants it, and taking it here saves a second pass over the run).
    int processQuietAhead (const float* x, const Ahead& ahead, int from, int n, const OnsetSettings& settings,
                           float& quietPeak) noexcept;

    // The same with the code every x86-64 runs, so tests can hold the faster
    // code to it.
    int processQuietAheadPortableForTesting (const float* x, const Ahead& ahead, int from, int n,
                                             const OnsetSettings& settings, float& quietPeak) noexcept;

    // The retrigger bar as it decays from where it stands, into bar[0 … n − 1].
    void followBar (float* bar, int n, float decay) const noexcept
    {
        float b = retriggerBar;
        for (int i = 0; i < n; ++i)
            bar[i] = b *= decay;
    }

    // Steps 2 and 3 of `process` on one envelope, for the magnitude a.
    static inline float followEnvelope (float env, float a, float attack, float release) noexcept
    {
        return env + (a - env) * (a > env ? attack : release);
    }

    // True only for the sample at which an onset was accepted.
    bool onsetStarted = false;

    // Visible for tests and the calibration code.
    float fastAttack = 0.3f, fastRelease = 0.01f, slowAttack = 0.003f, slowRelease = 0.0004f;
    float fastEnv = 0.0f, slowEnv = 0.0f;
    float retriggerBar = 0.0f;
    float scanPeak = 0.0f, heldPeak = 0.0f;
    bool scanning = false, extending = false;
    int scanRemaining = 0, extendRemaining = 0, holdRemaining = 0;

private:
    inline bool report (float p, const OnsetSettings& settings, float& peak) noexcept;
    // Steps 5 to 9 of `process`, the envelopes and the bar already advanced.
    inline bool decide (float a, const OnsetSettings& settings, float& peak) noexcept;
};

inline bool OnsetDetector::report (float p, const OnsetSettings& settings, float& peak) noexcept
{
    peak = p;
    retriggerBar = p;
    holdRemaining = settings.holdSamples;
    return true;
}

inline bool OnsetDetector::process (float sample, const OnsetSettings& settings, float& peak) noexcept
{
    const float a = std::fabs (sample);
    fastEnv = followEnvelope (fastEnv, a, fastAttack, fastRelease);
    slowEnv = followEnvelope (slowEnv, a, slowAttack, slowRelease);
    retriggerBar *= settings.barDecay;
    return decide (a, settings, peak);
}

inline bool OnsetDetector::processAhead (float sample, const Ahead& ahead, int i, const OnsetSettings& settings,
                                         float& peak) noexcept
{
    fastEnv = ahead.fast[i];
    slowEnv = ahead.slow[i];
    retriggerBar = ahead.bar[i];
    if (! decide (std::fabs (sample), settings, peak))
        return false;
    followBar (ahead.bar + i + 1, ahead.length - i - 1, settings.barDecay);
    return true;
}

inline bool OnsetDetector::decide (float a, const OnsetSettings& settings, float& peak) noexcept
{
    onsetStarted = false;

    if (holdRemaining > 0)
        --holdRemaining;

    if (extending)
    {
        if (--extendRemaining > 0)
            return false;

        extending = false;
        return report (heldPeak, settings, peak);
    }

    if (scanning)
    {
        scanPeak = std::max (a, scanPeak);
        if (--scanRemaining > 0)
            return false;

        scanning = false;
        if (settings.extendSamples > 0)
        {
            extending = true;
            extendRemaining = settings.extendSamples;
            heldPeak = scanPeak;
            return false;
        }
        return report (scanPeak, settings, peak);
    }

    if (holdRemaining == 0
        && fastEnv > settings.thresholdGain
        && fastEnv > slowEnv * settings.riseRatio
        && fastEnv > retriggerBar)
    {
        scanning = true;
        scanRemaining = std::max (1, settings.scanSamples);
        scanPeak = a;
        onsetStarted = true;
    }
    return false;
}

