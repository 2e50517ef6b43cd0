#include "dsp/OnsetDetector.h"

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
// The loops of processQuiet, on the detector's fields held in locals.
struct QuietState
{
    float fast, slow, bar, scanPeak;
    int remaining, holdRemaining;
    bool onset;
};

template <bool scanning>
__attribute__ ((always_inline)) inline int countDown (QuietState& q, const float* x, int n, float fa, float fr,
                                                      float sa, float sr, float decay) noexcept
{
    // Short of the sample that ends the countdown: that one reports a hit,
    // or starts the extension, and is left to `process`.
    const int limit = std::clamp (q.remaining - 1, 0, n);
    float fast = q.fast, slow = q.slow, bar = q.bar, peak = q.scanPeak;
    for (int i = 0; i < limit; ++i)
    {
        const float a = std::fabs (x[i]);
        fast += (a - fast) * (a > fast ? fa : fr);
        slow += (a - slow) * (a > slow ? sa : sr);
        bar *= decay;
        if (scanning)
            peak = std::max (a, peak);
    }
    q.fast = fast;
    q.slow = slow;
    q.bar = bar;
    q.scanPeak = peak;
    q.remaining -= limit;
    return limit;
}

__attribute__ ((always_inline)) inline int idle (QuietState& q, const float* x, int n, float fa, float fr, float sa,
                                                 float sr, const OnsetSettings& settings) noexcept
{
    // A sample may be accepted once the hold has run out on it: when the
    // samples run so far, itself included, reach holdRemaining.
    const float threshold = settings.thresholdGain, rise = settings.riseRatio, decay = settings.barDecay;
    const int holdLeft = q.holdRemaining;
    float fast = q.fast, slow = q.slow, bar = q.bar;
    int i = 0;
    while (i < n)
    {
        const float a = std::fabs (x[i]);
        fast += (a - fast) * (a > fast ? fa : fr);
        slow += (a - slow) * (a > slow ? sa : sr);
        bar *= decay;
        ++i;
        if (fast > threshold && i >= holdLeft && fast > slow * rise && fast > bar)
        {
            q.onset = true;
            q.scanPeak = a;
            break;
        }
    }
    q.fast = fast;
    q.slow = slow;
    q.bar = bar;
    return i;
}

template <typename Detector>
__attribute__ ((always_inline)) inline int quiet (Detector& d, const float* x, int n, const OnsetSettings& settings) noexcept
{
    QuietState q { d.fastEnv, d.slowEnv, d.retriggerBar, d.scanPeak,
                   d.extending ? d.extendRemaining : d.scanRemaining, d.holdRemaining, false };
    int ran;
    if (d.extending)
        ran = countDown<false> (q, x, n, d.fastAttack, d.fastRelease, d.slowAttack, d.slowRelease, settings.barDecay);
    else if (d.scanning)
        ran = countDown<true> (q, x, n, d.fastAttack, d.fastRelease, d.slowAttack, d.slowRelease, settings.barDecay);
    else
        ran = idle (q, x, n, d.fastAttack, d.fastRelease, d.slowAttack, d.slowRelease, settings);

    d.fastEnv = q.fast;
    d.slowEnv = q.slow;
    d.retriggerBar = q.bar;
    d.holdRemaining = std::max (0, d.holdRemaining - ran);
    if (d.extending)
        d.extendRemaining = q.remaining;
    else if (d.scanning)
    {
        d.scanRemaining = q.remaining;
        d.scanPeak = q.scanPeak;
    }
    d.onsetStarted = q.onset;
    if (q.onset)
    {
        d.scanning = true;
        d.scanRemaining = std::max (1, settings.scanSamples);
        d.scanPeak = q.scanPeak;
    }
    return ran;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx2"))) int quietAvx2 (OnsetDetector& d, const float* x, int n, const OnsetSettings& s) noexcept
{
    return quiet (d, x, n, s);
}

// Decided once, before the first block: the machine does not change under us.
const bool hasAvx2 = __builtin_cpu_supports ("avx2");
#else
constexpr bool hasAvx2 = false;
#endif
} // namespace

int OnsetDetector::processQuiet (const float* x, int n, const OnsetSettings& settings) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2)
        return quietAvx2 (*this, x, n, settings);
#endif
    return quiet (*this, x, n, settings);
}

int OnsetDetector::processQuietPortableForTesting (const float* x, int n, const OnsetSettings& settings) noexcept
{
    return quiet (*this, x, n, settings);
}
