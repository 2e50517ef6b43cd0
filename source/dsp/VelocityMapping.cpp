/*
 * Turns a hit's peak into a MIDI velocity by placing its dB level between the threshold and the
 * top level, bending that with a power curve and scaling it into the velocity range.
 */
#include "dsp/VelocityMapping.h"

// The comparison is written so that a NaN peak falls to the floor too.

#include <algorithm>
#include <cmath>

int velocityForPeak (float peak, const VelocitySettings& s) noexcept
{
    if (s.fixedVelocity)
        return std::clamp (s.velMax, 1, 127);

    const float level = 20.0f * std::log10 (peak > 1.0e-9f ? peak : 1.0e-9f);
    const float top = std::max (s.maxLevelDb, s.thresholdDb + 1.0f);
    const float t = std::clamp ((level - s.thresholdDb) / (top - s.thresholdDb), 0.0f, 1.0f);
    const float e = std::exp2 (s.curve * 1.5f);
    const float shaped = std::pow (t, e);
    const int lo = std::min (s.velMin, s.velMax);
    const int hi = std::max (s.velMin, s.velMax);
    // With the default settings, t = 0.5 gives 107 * 0.5 + 20 = 73.5, which rounds to 74.
    const long v = std::lround (static_cast<float> (hi - lo) * shaped + static_cast<float> (lo));
    return static_cast<int> (std::clamp (v, 1L, 127L));
}
