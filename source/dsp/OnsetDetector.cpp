#include "dsp/OnsetDetector.h"

#include "dsp/MachineFeatures.h"
#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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
// The recursions of `process` as the chunk's arrays hold them.
struct Track
{
    const float* x;
    const OnsetDetector::Ahead& ahead;
    float quietPeak; // the largest magnitude among the quiet samples run

    float magnitude (int i) const noexcept { return std::fabs (x[i]); }
};

// Short of the sample that ends the countdown: that one reports a hit, or
// starts the extension, and is left to `processAhead`.
template <bool scanning>
__attribute__ ((always_inline)) inline int countDown (Track& t, int from, int& remaining, float& scanPeak,
                                                      int n) noexcept
{
    const int limit = std::clamp (remaining - 1, 0, n);
    float peak = scanPeak, quietPeak = t.quietPeak;
    for (int i = from; i < from + limit; ++i)
    {
        const float a = t.magnitude (i);
        if (scanning)
            peak = std::max (a, peak);
        quietPeak = std::max (quietPeak, a);
    }
    t.quietPeak = quietPeak;
    scanPeak = peak;
    remaining -= limit;
    return limit;
}

// Up to and including the sample on which an onset is accepted; its
// magnitude goes into `onsetPeak`.
__attribute__ ((always_inline)) inline int idle (Track& t, int from, int holdRemaining, int n,
                                                 const OnsetSettings& settings, bool& onset, float& onsetPeak) noexcept
{
    // While the hold runs nothing can be accepted: it has run out on a
    // sample when the samples run so far, that one included, reach
    // holdRemaining.
    const int held = std::clamp (holdRemaining - 1, 0, n);
    float quietPeak = t.quietPeak;
    int i = from;
    for (; i < from + held; ++i)
        quietPeak = std::max (quietPeak, t.magnitude (i));

    const float threshold = settings.thresholdGain, rise = settings.riseRatio;
    const float *fast = t.ahead.fast, *slow = t.ahead.slow, *bar = t.ahead.bar;
    while (i < from + n)
    {
        const float a = t.magnitude (i);
        const bool accepted = fast[i] > threshold && fast[i] > slow[i] * rise && fast[i] > bar[i];
        ++i;
        if (accepted)
        {
            onset = true;
            onsetPeak = a;
            break;
        }
        quietPeak = std::max (quietPeak, a);
    }
    t.quietPeak = quietPeak;
    return i - from;
}

// What a run leaves in the detector, the same on every path.
__attribute__ ((always_inline)) inline int finishRun (OnsetDetector& d, const OnsetDetector::Ahead& ahead, int from,
                                                      int ran, bool onset, float onsetPeak,
                                                      const OnsetSettings& settings) noexcept
{
    if (ran > 0)
    {
        d.fastEnv = ahead.fast[from + ran - 1];
        d.slowEnv = ahead.slow[from + ran - 1];
        d.retriggerBar = ahead.bar[from + ran - 1];
    }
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

int quietPortable (OnsetDetector& d, const float* x, const OnsetDetector::Ahead& ahead, int from, int n,
                   const OnsetSettings& settings, float& quietPeak) noexcept
{
    Track t { x, ahead, quietPeak };
    bool onset = false;
    float onsetPeak = 0.0f;
    int ran;
    if (d.extending)
        ran = countDown<false> (t, from, d.extendRemaining, d.heldPeak, n);
    else if (d.scanning)
        ran = countDown<true> (t, from, d.scanRemaining, d.scanPeak, n);
    else
        ran = idle (t, from, d.holdRemaining, n, settings, onset, onsetPeak);
    quietPeak = t.quietPeak;
    return finishRun (d, ahead, from, ran, onset, onsetPeak, settings);
}

#if defined(__x86_64__) || defined(__i386__)
// Eight samples at a time. The largest magnitude is the same whatever the
// order it is taken in: magnitudes are never −0, and a NaN, which
// std::max (quietPeak, a) in the plain code passes over, is passed over as
// the first operand of the vector maximum as well.
__attribute__ ((target ("avx2"), always_inline)) inline __m256 magnitudes (const float* x) noexcept
{
    return _mm256_and_ps (_mm256_loadu_ps (x), _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
}

__attribute__ ((target ("avx2"))) float largestMagnitude (const float* x, int from, int to, float peak) noexcept
{
    __m256 most = _mm256_setzero_ps();
    int i = from;
    for (; i + 8 <= to; i += 8)
        most = _mm256_max_ps (magnitudes (x + i), most);
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, most);
    for (const float v : lanes)
        peak = std::max (peak, v);
    for (; i < to; ++i)
        peak = std::max (peak, std::fabs (x[i]));
    return peak;
}

__attribute__ ((target ("avx2"))) int quietAvx2 (OnsetDetector& d, const float* x, const OnsetDetector::Ahead& ahead,
                                                  int from, int n, const OnsetSettings& settings,
                                                  float& quietPeak) noexcept
{
    // The scan's peak keeps the plain code's way with a NaN (std::max (a,
    // peak) takes it, the next number drops it), which no vector maximum
    // has; a scan is a few hundred samples a hit.
    if (d.scanning)
        return quietPortable (d, x, ahead, from, n, settings, quietPeak);
    if (d.extending)
    {
        const int limit = std::clamp (d.extendRemaining - 1, 0, n);
        quietPeak = largestMagnitude (x, from, from + limit, quietPeak);
        d.extendRemaining -= limit;
        return finishRun (d, ahead, from, limit, false, 0.0f, settings);
    }

    const int held = std::clamp (d.holdRemaining - 1, 0, n);
    const int end = from + n;
    float peak = largestMagnitude (x, from, from + held, quietPeak);

    // The first sample on which all three tests pass, eight at a time; the
    // plain loop takes the last few.
    const __m256 threshold = _mm256_set1_ps (settings.thresholdGain), rise = _mm256_set1_ps (settings.riseRatio);
    __m256 most = _mm256_setzero_ps();
    int i = from + held;
    int found = -1;
    for (; i + 8 <= end; i += 8)
    {
        const __m256 fast = _mm256_loadu_ps (ahead.fast + i);
        const __m256 above = _mm256_and_ps (
            _mm256_and_ps (_mm256_cmp_ps (fast, threshold, _CMP_GT_OQ),
                           _mm256_cmp_ps (fast, _mm256_mul_ps (_mm256_loadu_ps (ahead.slow + i), rise), _CMP_GT_OQ)),
            _mm256_cmp_ps (fast, _mm256_loadu_ps (ahead.bar + i), _CMP_GT_OQ));
        const int mask = _mm256_movemask_ps (above);
        if (mask != 0)
        {
            found = i + __builtin_ctz ((unsigned) mask);
            break;
        }
        most = _mm256_max_ps (magnitudes (x + i), most);
    }
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, most);
    for (const float v : lanes)
        peak = std::max (peak, v);

    if (found < 0)
    {
        Track t { x, ahead, peak };
        bool onset = false;
        float onsetPeak = 0.0f;
        const int ran = (i - from) + idle (t, i, 0, end - i, settings, onset, onsetPeak);
        quietPeak = t.quietPeak;
        return finishRun (d, ahead, from, ran, onset, onsetPeak, settings);
    }

    for (; i < found; ++i)
        peak = std::max (peak, std::fabs (x[i]));
    quietPeak = peak;
    return finishRun (d, ahead, from, found + 1 - from, true, std::fabs (x[found]), settings);
}
#endif
} // namespace

int OnsetDetector::processQuietAhead (const float* x, const Ahead& ahead, int from, int n,
                                      const OnsetSettings& settings, float& quietPeak) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2)
        return quietAvx2 (*this, x, ahead, from, n, settings, quietPeak);
#endif
    return quietPortable (*this, x, ahead, from, n, settings, quietPeak);
}

int OnsetDetector::processQuietAheadPortableForTesting (const float* x, const Ahead& ahead, int from, int n,
                                                        const OnsetSettings& settings, float& quietPeak) noexcept
{
    return quietPortable (*this, x, ahead, from, n, settings, quietPeak);
}
