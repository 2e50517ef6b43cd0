/*
 * Converts the alignment settings into a delay in whole samples, capped at maxAlignDelay.
 */
#include "dsp/AlignDelay.h"

#include <algorithm>

int alignLatencySamples (const RawParameters& p, double sr) noexcept
{
    // Written negated so that NaN also gives 0.
    if (! (p.align > 0.5f))
        return 0;

    auto latency = std::max (1LL, nearestInteger ((double) p.scan * 0.001 * sr));
    if (p.fingerprint > 0.5f)
        latency = std::max (latency, nearestInteger ((double) p.fpWindow * 0.001 * sr));
    return (int) std::min<long long> (latency, maxAlignDelay);
}
