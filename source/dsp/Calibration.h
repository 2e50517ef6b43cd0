#pragma once

#include <array>
#include <cstddef>

// What a finished calibration found, as the editor shows it.
struct CalibrationResult
{
    bool valid = false;     // false until a first calibration has ended
    bool succeeded = false;
    float thresholdDb = -30.0f;
    float maxLevelDb = -6.0f;
    float loudestDb = -100.0f;
    float floorDb = -100.0f;
    int hitsHeard = 0;
};

namespace calibration
{
// Six seconds of 5 ms monitor columns.
inline constexpr int listenColumns = 1200;

// Hits quieter than this are not heard by the calibration's own detector.
inline constexpr float detectorThresholdGain = 0.001f;
} // namespace calibration

// How often each column peak level (whole dB from -90 to 0) was seen while
// listening. Audio thread only.
class LevelHistogram
{
public:
    static constexpr int numBins = 91;

    // Bin of a column peak: bin b stands for b - 90 dB; louder and quieter
    // columns pile up in the end bins.
    static int binForPeak (float columnPeak) noexcept;

    void clear() noexcept { bins.fill (0); }
    void addColumn (float columnPeak) noexcept { ++bins[(std::size_t) binForPeak (columnPeak)]; }

    // The level below which a tenth of the columns lay: the noise floor.
    float floorDb() const noexcept;

    std::array<int, numBins> bins {};
};

// Turns what was heard into the result: Max Level just under the loudest hit,
// the threshold above the floor. `loudest` is the largest linear hit peak;
// the returned result has `valid` set.
CalibrationResult evaluateCalibration (const LevelHistogram& histogram, int hitsHeard, float loudest) noexcept;
