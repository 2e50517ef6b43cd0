#include "dsp/OnsetDetector.h"

#include "dsp/MachineFeatures.h"
#include <algorithm>
#include <cmath>

namespace
{
float smoothingCoefficient (float sampleRate, float seconds) noexcept
{
    return 1.0f - std::exp (-1.0f / (sampleRate * seconds));
}
} // namespace

void OnsetDetector::prepare (double sampleRate) noexcept
{
    const auto sr = static_cast<float> (sampleRate);
    fastAttack = smoothingCoefficient (sr, 0.00005f);
    fastRelease = smoothingCoefficient (sr, 0.0015f);
    slowAttack = smoothingCoefficient (sr, 0.008f);
    slowRelease = smoothingCoefficient (sr, 0.06f);
    reset();
}

void OnsetDetector::reset() noexcept
{
    onsetStarted = false;
    fastEnv = slowEnv = 0.0f;
    retriggerBar = 0.0f;
    scanPeak = heldPeak = 0.0f;
    scanning = extending = false;
    scanRemaining = extendRemaining = holdRemaining = 0;
}


namespace
{
// The recursive part of `process`, held in locals for the loops of
// processQuiet. With `worked`, the envelopes come worked out already.
template <bool worked>
struct Envelopes
{
    const float* x;
    const float* given; // fast and slow envelope of each sample, side by side
    float fast, slow, bar;
    const float fa, fr, sa, sr, decay;
    float quietPeak; // the largest magnitude among the quiet samples run

    // Steps 1 to 4 of `process` on sample i; returns its magnitude.
    __attribute__ ((always_inline)) inline float step (int i) noexcept
    {
        const float a = std::fabs (x[i]);
        if (worked)
        {
            fast = given[2 * i];
            slow = given[2 * i + 1];
        }
        else
        {
            fast = OnsetDetector::followEnvelope (fast, a, fa, fr);
            slow = OnsetDetector::followEnvelope (slow, a, sa, sr);
        }
        bar *= decay;
        return a;
    }
};

// Short of the sample that ends the countdown: that one reports a hit, or
// starts the extension, and is left to `process`.
template <bool scanning, typename E>
__attribute__ ((always_inline)) inline int countDown (E& e, int& remaining, float& scanPeak, int n) noexcept
{
    const int limit = std::clamp (remaining - 1, 0, n);
    float peak = scanPeak, quietPeak = e.quietPeak;
    for (int i = 0; i < limit; ++i)
    {
        const float a = e.step (i);
        if (scanning)
            peak = std::max (a, peak);
        quietPeak = std::max (quietPeak, a);
    }
    e.quietPeak = quietPeak;
    scanPeak = peak;
    remaining -= limit;
    return limit;
}

// Up to and including the sample on which an onset is accepted; its
// magnitude goes into `onsetPeak`.
template <typename E>
__attribute__ ((always_inline)) inline int idle (E& e, int holdRemaining, int n, const OnsetSettings& settings,
                                                 bool& onset, float& onsetPeak) noexcept
{
    // While the hold runs nothing can be accepted: it has run out on a
    // sample when the samples run so far, that one included, reach
    // holdRemaining.
    const int held = std::clamp (holdRemaining - 1, 0, n);
    float quietPeak = e.quietPeak;
    int i = 0;
    for (; i < held; ++i)
        quietPeak = std::max (quietPeak, e.step (i));

    const float threshold = settings.thresholdGain, rise = settings.riseRatio;
    while (i < n)
    {
        const float a = e.step (i++);
        if (e.fast > threshold && e.fast > e.slow * rise && e.fast > e.bar)
        {
            onset = true;
            onsetPeak = a;
            break;
        }
        quietPeak = std::max (quietPeak, a);
    }
    e.quietPeak = quietPeak;
    return i;
}

template <bool worked>
__attribute__ ((always_inline)) inline int quiet (OnsetDetector& d, const float* x, const float* envelopes, int n,
                                                  const OnsetSettings& settings, float& quietPeak) noexcept
{
    Envelopes<worked> e { x, envelopes, d.fastEnv, d.slowEnv, d.retriggerBar, d.fastAttack, d.fastRelease,
                         d.slowAttack, d.slowRelease, settings.barDecay, quietPeak };
    bool onset = false;
    float onsetPeak = 0.0f;
    int ran;
    if (d.extending)
        ran = countDown<false> (e, d.extendRemaining, d.heldPeak, n);
    else if (d.scanning)
        ran = countDown<true> (e, d.scanRemaining, d.scanPeak, n);
    else
        ran = idle (e, d.holdRemaining, n, settings, onset, onsetPeak);

    d.fastEnv = e.fast;
    d.slowEnv = e.slow;
    d.retriggerBar = e.bar;
    quietPeak = e.quietPeak;
    d.holdRemaining = std::max (0, d.holdRemaining - ran);
    d.onsetStarted = onset;
    if (onset)
    {
        d.scanning = true;
        d.scanRemaining = std::max (1, settings.scanSamples);
        d.scanPeak = onsetPeak;
    }
    return ran;
}

#if defined(__x86_64__) || defined(__i386__)
template <bool worked>
__attribute__ ((target ("avx2"))) int quietAvx2 (OnsetDetector& d, const float* x, const float* envelopes, int n,
                                                  const OnsetSettings& s, float& quietPeak) noexcept
{
    return quiet<worked> (d, x, envelopes, n, s, quietPeak);
}
#endif
} // namespace

int OnsetDetector::processQuiet (const float* x, int n, const OnsetSettings& settings, float& quietPeak) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2)
        return quietAvx2<false> (*this, x, nullptr, n, settings, quietPeak);
#endif
    return quiet<false> (*this, x, nullptr, n, settings, quietPeak);
}

int OnsetDetector::processQuietPortableForTesting (const float* x, int n, const OnsetSettings& settings,
                                                   float& quietPeak) noexcept
{
    return quiet<false> (*this, x, nullptr, n, settings, quietPeak);
}

int OnsetDetector::processQuietWithEnvelopes (const float* x, const float* envelopes, int n,
                                              const OnsetSettings& settings, float& quietPeak) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2)
        return quietAvx2<true> (*this, x, envelopes, n, settings, quietPeak);
#endif
    return quiet<true> (*this, x, envelopes, n, settings, quietPeak);
}

int OnsetDetector::processQuietWithEnvelopesPortableForTesting (const float* x, const float* envelopes, int n,
                                                                const OnsetSettings& settings,
                                                                float& quietPeak) noexcept
{
    return quiet<true> (*this, x, envelopes, n, settings, quietPeak);
}
