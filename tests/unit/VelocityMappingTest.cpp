/*
 * Checks how a peak level becomes a velocity: first a table of peaks and settings with the exact
 * velocity expected, then peaks such as NaN and infinity, which must still land in 1 to 127.
 */
#include <gtest/gtest.h>

#include "dsp/VelocityMapping.h"

#include <cmath>
#include <limits>

namespace
{
float dB (float v) { return std::pow (10.0f, v / 20.0f); }
} // namespace

TEST (VelocityMapping, Table)
{
    struct Case
    {
        const char* what;
        float peakDb;
        float threshold, maxLevel, curve;
        int velMin, velMax;
        bool fixed;
        int expected;
    };

    // The position between threshold and Max Level is taken in decibels: -18 is halfway from -30
    // to -6, so curve 0 gives 1 + 0.5 * 126 = 64. With Max Level below the threshold the span is 1
    // dB, which makes -29.5 halfway again.
    const Case cases[] = {
        { "linear, halfway", -18.0f, -30.0f, -6.0f, 0.0f, 1, 127, false, 64 },
        { "curve +1 gives more dynamics", -18.0f, -30.0f, -6.0f, 1.0f, 1, 127, false, 19 },
        { "curve -1 lifts soft hits", -18.0f, -30.0f, -6.0f, -1.0f, 1, 127, false, 100 },
        { "at threshold gets Vel Min", -30.0f, -30.0f, -6.0f, 0.0f, 20, 127, false, 20 },
        { "above Max Level gets Vel Max", 0.0f, -30.0f, -6.0f, 0.0f, 20, 127, false, 127 },
        { "fixed velocity ignores the peak (quiet)", -50.0f, -30.0f, -6.0f, 0.0f, 20, 100, true, 100 },
        { "fixed velocity ignores the peak (loud)", 0.0f, -30.0f, -6.0f, 0.0f, 20, 100, true, 100 },
        { "swapped range, at threshold", -30.0f, -30.0f, -6.0f, 0.0f, 100, 20, false, 20 },
        { "swapped range, at Max Level", -6.0f, -30.0f, -6.0f, 0.0f, 100, 20, false, 100 },
        { "Max Level below threshold acts as +1 dB", -29.0f, -30.0f, -40.0f, 0.0f, 1, 127, false, 127 },
        { "Max Level below threshold, halfway", -29.5f, -30.0f, -40.0f, 0.0f, 1, 127, false, 64 },
    };

    for (const auto& c : cases)
    {
        VelocitySettings s;
        s.thresholdDb = c.threshold;
        s.maxLevelDb = c.maxLevel;
        s.curve = c.curve;
        s.velMin = c.velMin;
        s.velMax = c.velMax;
        s.fixedVelocity = c.fixed;
        EXPECT_EQ (velocityForPeak (dB (c.peakDb), s), c.expected) << c.what;
    }
}

TEST (VelocityMapping, DegeneratePeaksStayInRange)
{
    VelocitySettings s;
    // The logarithm of zero is minus infinity, and NaN fails every ordered comparison, so an
    // ordinary clamp need not catch it.
    for (float p : { 0.0f, -0.0f, 1.0e-30f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        const int v = velocityForPeak (p, s);
        EXPECT_GE (v, 1) << p;
        EXPECT_LE (v, 127) << p;
    }
    // Uses the default settings, so changing those can break this line.
    EXPECT_EQ (velocityForPeak (0.0f, s), 20);
}
