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

    // `process` over up to n samples, with the same arithmetic, up to and
    // including the first on which an onset is accepted (onsetStarted then
    // tells it was the last one run) and short of the one on which a hit
    // would be reported, which the caller runs through `process`. Returns how
    // many samples it ran. Most samples are quiet: here they cost the
    // recursive envelopes and, while idle, one comparison with the threshold.
    // `quietPeak` is raised to the largest magnitude among the samples run,
    // an accepted onset's own left out (the monitor column wants it, and
    // taking it here saves a second pass over the run).
    int processQuiet (const float* x, int n, const OnsetSettings& settings, float& quietPeak) noexcept;

    // The same with the code every x86-64 runs, so tests can hold the faster
    // code to it.
    int processQuietPortableForTesting (const float* x, int n, const OnsetSettings& settings,
                                        float& quietPeak) noexcept;

    // The same two calls on samples whose envelopes are already known: the
    // fast and the slow envelope that steps 2 and 3 of `process` give on the
    // sample (followEnvelope, from the envelopes as they stood before it),
    // for x[i] in envelopes[2i] and envelopes[2i + 1]. The envelopes do not
    // depend on any decision, so they can be worked out over a chunk ahead,
    // alongside the filters (DetectionFrontEnd).
    inline bool processWithEnvelopes (float sample, const float* envelopes, const OnsetSettings& settings,
                                      float& peak) noexcept;
    int processQuietWithEnvelopes (const float* x, const float* envelopes, int n, const OnsetSettings& settings,
                                   float& quietPeak) noexcept;
    int processQuietWithEnvelopesPortableForTesting (const float* x, const float* envelopes, int n,
                                                     const OnsetSettings& settings, float& quietPeak) noexcept;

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
    // Steps 4 to 9 of `process`, the envelopes already advanced.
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
    return decide (a, settings, peak);
}

inline bool OnsetDetector::processWithEnvelopes (float sample, const float* envelopes, const OnsetSettings& settings,
                                                 float& peak) noexcept
{
    fastEnv = envelopes[0];
    slowEnv = envelopes[1];
    return decide (std::fabs (sample), settings, peak);
}

inline bool OnsetDetector::decide (float a, const OnsetSettings& settings, float& peak) noexcept
{
    onsetStarted = false;
    retriggerBar *= settings.barDecay;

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

