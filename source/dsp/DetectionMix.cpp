#include "dsp/DetectionMix.h"

#include <algorithm>
#include <cmath>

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
void mixScaled (const float* left, const float* right, int from, int to, float scale, float* out) noexcept
{
    for (int i = from; i < to; ++i)
    {
        float d = scale * (left[i] + right[i]);
        if (! (std::fabs (d) <= 3.0e38f))
            d = 0.0f;
        out[i] = d;
    }
}
} // namespace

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
