/*
 * Mixes voice and original into an output buffer and finds the largest magnitude, on vectors of
 * four or eight floats. The public functions choose the width from machine::hasAvx2, and both
 * widths run the same templates, so a change to the arithmetic reaches every path at once. Each
 * template works through whole double-vector steps, folds the lane maxima into one float and
 * finishes the remaining samples one by one.
 */
#include "dsp/OutputMix.h"

#include "dsp/MachineFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// W lanes at a time, two vectors a step; the AVX2 code takes eight, the
// portable code four. The same arithmetic in every lane and in the tail, so
// every width writes the same bits; the largest magnitude does not depend on
// the order it is taken in (magnitudes are never −0, and a NaN is passed
// over the same way everywhere).
template <int W> struct Vectors;
template <> struct Vectors<4>
{
    typedef float Floats __attribute__ ((vector_size (16)));
    typedef int Ints __attribute__ ((vector_size (16)));
};
template <> struct Vectors<8>
{
    typedef float Floats __attribute__ ((vector_size (32)));
    typedef int Ints __attribute__ ((vector_size (32)));
};

template <int W>
struct Lanes
{
    using Floats = typename Vectors<W>::Floats;
    using Ints = typename Vectors<W>::Ints;

    // Raises each lane of `most` to the magnitude of `y`. A comparison with NaN is false and keeps
    // the old maximum, so the operand order matters: `most`, which starts at zero, never becomes
    // NaN.
    static __attribute__ ((always_inline)) inline void takeLargest (Floats& most, const Floats& y) noexcept
    {
        Ints bits;
        // Copying the bits reinterprets the floats as integers without breaking the aliasing
        // rules, and the copies in the loops below also accept unaligned buffers.
        std::memcpy (&bits, &y, sizeof (bits));
        bits &= 0x7fffffff; // the sign bit cleared: the magnitude
        Floats magnitude;
        std::memcpy (&magnitude, &bits, sizeof (magnitude));
        most = most < magnitude ? magnitude : most;
    }

    static __attribute__ ((always_inline)) inline float largest (const Floats (&most)[2]) noexcept
    {
        float peak = 0.0f;
        for (int k = 0; k < W; ++k)
            peak = std::max (peak, std::max (most[0][k], most[1][k]));
        return peak;
    }
};

template <int W, bool silent>
__attribute__ ((always_inline)) inline float mixLanes (float* out, const float* voice, const float* original, float gain,
                                                       float trim, int n) noexcept
{
    using L = Lanes<W>;
    // One running maximum for each vector of a step, so the two comparisons in a step do not
    // depend on each other.
    typename L::Floats most[2] {};
    int i = 0;
    // Runs only while a full step fits: with W = 8 and n = 37 it covers samples 0 to 31 and leaves
    // 32 to 36 to the tail.
    for (; i + 2 * W <= n; i += 2 * W)
        for (int k = 0; k < 2; ++k)
        {
            // `v` stays +0 when silent, and `voice` is then never read, as it may be null. The
            // addition below still matters: it turns a −0 product into +0.
            typename L::Floats v {}, o;
            if (! silent)
                std::memcpy (&v, voice + i + W * k, sizeof (v));
            // Loaded before the store to the same indices, which is what lets `out` be `original`.
            std::memcpy (&o, original + i + W * k, sizeof (o));
            const typename L::Floats y = (v + o * gain) * trim;
            std::memcpy (out + i + W * k, &y, sizeof (y));
            L::takeLargest (most[k], y);
        }
    float peak = L::largest (most);
    for (; i < n; ++i)
    {
        out[i] = ((silent ? 0.0f : voice[i]) + original[i] * gain) * trim;
        const float magnitude = std::fabs (out[i]);
        peak = peak < magnitude ? magnitude : peak;
    }
    return peak;
}

template <int W>
__attribute__ ((always_inline)) inline float mixOn (float* out, const float* voice, const float* original, float gain,
                                                    float trim, int n) noexcept
{
    // Settles the null test once per call, so the loops carry no test per sample.
    return voice == nullptr ? mixLanes<W, true> (out, voice, original, gain, trim, n)
                            : mixLanes<W, false> (out, voice, original, gain, trim, n);
}

template <int W>
__attribute__ ((always_inline)) inline float peakOn (const float* x, int n) noexcept
{
    using L = Lanes<W>;
    typename L::Floats most[2] {};
    int i = 0;
    for (; i + 2 * W <= n; i += 2 * W)
        for (int k = 0; k < 2; ++k)
        {
            typename L::Floats y;
            std::memcpy (&y, x + i + W * k, sizeof (y));
            L::takeLargest (most[k], y);
        }
    float peak = L::largest (most);
    for (; i < n; ++i)
    {
        const float magnitude = std::fabs (x[i]);
        peak = peak < magnitude ? magnitude : peak;
    }
    return peak;
}

#if defined(__x86_64__) || defined(__i386__)
// The always_inline templates are compiled into this function and so take on its AVX2 target. It
// may only be called once the machine is known to have AVX2.
__attribute__ ((target ("avx2"))) float mixAvx2 (float* out, const float* voice, const float* original, float gain,
                                                  float trim, int n) noexcept
{
    return mixOn<8> (out, voice, original, gain, trim, n);
}

__attribute__ ((target ("avx2"))) float peakAvx2 (const float* x, int n) noexcept
{
    return peakOn<8> (x, n);
}
#endif
} // namespace

namespace outputmix
{
float mixWithPeak (float* out, const float* voice, const float* original, float gain, float trim, int n) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2)
        return mixAvx2 (out, voice, original, gain, trim, n);
#endif
    // Reached without AVX2 and on other processors. With n = 0 nothing is written and the peak is
    // 0.
    return mixOn<4> (out, voice, original, gain, trim, n);
}

float peakMagnitude (const float* x, int n) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2)
        return peakAvx2 (x, n);
#endif
    return peakOn<4> (x, n);
}

float mixWithPeakPortableForTesting (float* out, const float* voice, const float* original, float gain, float trim,
                                     int n) noexcept
{
    return mixOn<4> (out, voice, original, gain, trim, n);
}

float peakMagnitudePortableForTesting (const float* x, int n) noexcept
{
    return peakOn<4> (x, n);
}
} // namespace outputmix
