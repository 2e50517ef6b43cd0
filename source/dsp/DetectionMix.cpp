#include "dsp/DetectionMix.h"

#include "dsp/MachineFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Index of the first sample that is not exactly zero (a NaN counts as
// signal), or n when there is none.
int firstNonZero (const float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (x[i] != 0.0f)
            return i;
    return n;
}

// The sum of the two channels times `scale`. Where one channel is all zeros
// the sum is the other channel, so a scale of 1 gives it at its own level.
// W lanes at a time (eight on AVX2, four on the code every x86-64 runs), the
// same arithmetic in each lane and in the tail: the same bits either way.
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
__attribute__ ((always_inline)) inline void mixScaledOn (const float* left, const float* right, int from, int to,
                                                         float scale, float* out) noexcept
{
    using Floats = typename Vectors<W>::Floats;
    using Ints = typename Vectors<W>::Ints;
    int i = from;
    for (; i + W <= to; i += W)
    {
        Floats l, r;
        std::memcpy (&l, left + i, sizeof (l));
        std::memcpy (&r, right + i, sizeof (r));
        const Floats d = scale * (l + r);
        Ints bits;
        std::memcpy (&bits, &d, sizeof (bits));
        Ints magnitudeBits = bits & 0x7fffffff;
        Floats magnitude;
        std::memcpy (&magnitude, &magnitudeBits, sizeof (magnitude));
        bits &= magnitude <= 3.0e38f; // all ones where finite, so a NaN or infinity becomes +0
        std::memcpy (out + i, &bits, sizeof (bits));
    }
    for (; i < to; ++i)
    {
        float d = scale * (left[i] + right[i]);
        if (! (std::fabs (d) <= 3.0e38f))
            d = 0.0f;
        out[i] = d;
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx2"))) void mixScaledAvx2 (const float* left, const float* right, int from, int to,
                                                       float scale, float* out) noexcept
{
    mixScaledOn<8> (left, right, from, to, scale, out);
}
#endif

} // namespace

void DetectionMix::mixScaled (const float* left, const float* right, int from, int to, float scale,
                              float* out) const noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2 && ! portableOnly)
        return mixScaledAvx2 (left, right, from, to, scale, out);
#endif
    mixScaledOn<4> (left, right, from, to, scale, out);
}

void DetectionMix::mix (const float* left, const float* right, int n, float* out) noexcept
{
    if (carried[0] && carried[1])
    {
        mixScaled (left, right, 0, n, 0.5f, out);
        return;
    }

    // Only while a channel has not carried anything yet: where in this chunk
    // each channel joins (0 when it already has, n when it does not).
    const int joinL = carried[0] ? 0 : firstNonZero (left, n);
    const int joinR = carried[1] ? 0 : (right == left ? joinL : firstNonZero (right, n));
    const int first = std::min (joinL, joinR), second = std::max (joinL, joinR);

    // Before `first` neither channel has carried anything (all zeros: the
    // average is what it always was); between the two joins only one has;
    // from `second` on both have.
    mixScaled (left, right, 0, first, 0.5f, out);
    mixScaled (left, right, first, second, 1.0f, out);
    mixScaled (left, right, second, n, 0.5f, out);

    carried[0] = joinL < n;
    carried[1] = joinR < n;
}
