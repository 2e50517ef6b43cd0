/*
 * Checks the arithmetic that turns a listening period into detector settings. Column peaks are
 * sorted into a histogram with one bin per decibel, the noise floor is read from its low end, and
 * evaluateCalibration combines that floor with the number of hits and the loudest peak to give a
 * threshold and a maximum level, or fixed values when it fails.
 */
#include <gtest/gtest.h>

#include "dsp/Calibration.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

struct Columns
{
    float dB;
    int count;
};

LevelHistogram histogramOf (const std::vector<Columns>& columns)
{
    LevelHistogram h;
    for (const auto& c : columns)
        for (int i = 0; i < c.count; ++i)
            h.addColumn (gainOf (c.dB));
    return h;
}
} // namespace

TEST (CalibrationMath, ColumnPeakBins)
{
    struct Case
    {
        float peak;
        int bin;
    };
    // The bin is the level rounded to a whole decibel plus 90, held to 0 to 90: 0.5 is -6.02 dB,
    // so -6 + 90 = 84. NaN lands in the bottom bin and infinity in the top one.
    const Case cases[] = {
        { 1.0f, 90 },
        { 0.5f, 84 },              // -6.02 dB
        { gainOf (-70.0f), 20 },
        { gainOf (-12.4f), 78 },   // nearest dB
        { gainOf (-12.6f), 77 },
        { 2.0f, 90 },              // above 0 dB piles up at the top
        { 1.0e-6f, 0 },            // -120 dB, below the bottom
        { 0.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 90 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LevelHistogram::binForPeak (c.peak), c.bin) << c.peak;
}

TEST (CalibrationMath, FloorIsTheTenthPercentile)
{
    struct Case
    {
        const char* what;
        std::vector<Columns> columns;
        float floorDb;
    };
    // The floor is the lowest bin at which the running count exceeds a tenth of the columns. Of
    // 1200 columns a tenth is 120, so 120 quiet ones are passed over and 121 are not; of six
    // columns a single one is enough.
    const Case cases[] = {
        { "noise with hits", { { -70, 1000 }, { -12, 200 } }, -70 },
        { "a tenth exactly is not yet above a tenth", { { -80, 120 }, { -20, 1080 } }, -20 },
        { "one more and it is", { { -80, 121 }, { -20, 1079 } }, -80 },
        { "silence sits in the bottom bin", { { -200, 1200 } }, -90 },
        { "nothing heard", {}, -90 },
        { "a few columns", { { -40, 1 }, { -30, 5 } }, -40 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (histogramOf (c.columns).floorDb(), c.floorDb) << c.what;
}

TEST (CalibrationMath, Outcomes)
{
    struct Case
    {
        const char* what;
        float floorDb;
        int hits;
        float loudestDb;
        bool succeeded;
        float thresholdDb, maxLevelDb, expectLoudestDb;
    };
    // On success Max Level is 1 dB under the loudest hit, held to -40 to 0. With floors of -30 and
    // -20 the threshold sits 9 dB above them; over -40 that would be -31, too near a Max Level of
    // -28.9, so it becomes -34.9. Failing rows expect -30 and -6 whatever was measured.
    const Case cases[] = {
        { "room noise at -70, hits at -12", -70, 20, -12.0f, true, -49.0f, -13.0f, -12.0f },
        { "noise at -30, hits at -3", -30, 20, -3.0f, true, -21.0f, -4.0f, -3.0f },
        { "clipping hits at +2 over a -20 floor", -20, 20, 2.0f, true, -11.0f, 0.0f, 2.0f },
        { "close to the floor: kept 6 dB under Max Level", -40, 20, -27.9f, true, -34.9f, -28.9f, -27.9f },
        { "hits in silence: threshold at the bottom", -90, 20, -30.0f, true, -60.0f, -31.0f, -30.0f },
        { "Max Level held at -40", -90, 20, -45.0f, true, -60.0f, -40.0f, -45.0f },
        { "hot floor, 8.5 dB under the hits", -8, 20, 0.5f, false, -30.0f, -6.0f, 0.5f },
        { "11.9 dB apart is not enough", -40, 20, -28.1f, false, -30.0f, -6.0f, -28.1f },
        { "hits below -60", -90, 3, -61.0f, false, -30.0f, -6.0f, -61.0f },
        { "no hits at all", -90, 0, -100.0f, false, -30.0f, -6.0f, -100.0f },
    };

    for (const auto& c : cases)
    {
        // With every column at one level the floor is exactly that level, so each row sets it
        // directly.
        const auto h = histogramOf ({ { c.floorDb, 1200 } });
        // Without hits the peak is 0, which has no finite level in decibels; the table expects
        // -100 for it.
        const auto r = evaluateCalibration (h, c.hits, c.hits > 0 ? gainOf (c.loudestDb) : 0.0f);
        EXPECT_TRUE (r.valid) << c.what;
        EXPECT_EQ (r.succeeded, c.succeeded) << c.what;
        EXPECT_EQ (r.hitsHeard, c.hits) << c.what;
        EXPECT_EQ (r.floorDb, c.floorDb) << c.what;
        EXPECT_NEAR (r.loudestDb, c.expectLoudestDb, 1.0e-4f) << c.what;
        EXPECT_NEAR (r.maxLevelDb, c.maxLevelDb, 1.0e-4f) << c.what;
        EXPECT_NEAR (r.thresholdDb, c.thresholdDb, 1.0e-4f) << c.what;
    }
}
