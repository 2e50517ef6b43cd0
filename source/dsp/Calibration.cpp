#include "dsp/Calibration.h"

#include <algorithm>
#include <cmath>

int LevelHistogram::binForPeak (float c) noexcept
{
    if (! (c >= 1.0e-6f)) // NaN counts as silence
        c = 1.0e-6f;
    // Held well inside the int range before rounding; anything beyond lands in
    // the end bins anyway.
    const float level = std::min (20.0f * std::log10 (c), 1000.0f);
    const auto rounded = (int) std::lround (level);
    return std::clamp (rounded + 90, 0, numBins - 1);
}

float LevelHistogram::floorDb() const noexcept
{
    long long total = 0;
    for (int n : bins)
        total += n;

    const long long tenth = total / 10;
    long long running = 0;
    int floorBin = 0;
    for (int b = 0; b < numBins; ++b)
    {
        running += bins[(size_t) b];
        if (running > tenth)
        {
            floorBin = b;
            break;
        }
    }
    return (float) (floorBin - 90);
}

CalibrationResult evaluateCalibration (const LevelHistogram& histogram, int hitsHeard, float loudest) noexcept
{
    CalibrationResult r;
    r.valid = true;
    r.hitsHeard = hitsHeard;
    r.floorDb = histogram.floorDb();

    if (hitsHeard < 1)
        return r; // loudest -100, not succeeded, parameters left at their defaults

    r.loudestDb = 20.0f * std::log10 (std::max (loudest, 1.0e-9f));
    r.succeeded = r.loudestDb > -60.0f && r.loudestDb - r.floorDb >= 12.0f;
    if (! r.succeeded)
        return r;

    r.maxLevelDb = std::clamp (r.loudestDb - 1.0f, -40.0f, 0.0f);

    // Far enough under Max Level to catch soft hits, far enough over the floor
    // not to trigger on it; never closer than 6 dB to Max Level, so the
    // velocity range keeps some room.
    const float m = std::max (r.maxLevelDb - 36.0f, r.floorDb + 9.0f);
    r.thresholdDb = m > r.maxLevelDb - 6.0f ? r.maxLevelDb - 6.0f : std::max (m, -60.0f);
    return r;
}
