/*
 * Checks that barSkyline joins a row of evenly spaced bars into one filled path whose top edge is
 * the highest bar at each x. The expected top comes from a plain scan over the bars; points a
 * hundredth above and below it are then tested against the path, so the tests rely on the filled
 * area and not on how its points are ordered. y grows downwards: the highest bar has the smallest
 * top.
 */
#include <gtest/gtest.h>

#include "widgets/BarSkyline.h"

#include <random>
#include <vector>

namespace
{
constexpr float baseline = 100.0f;

// The top of the highest bar over x, found bar by bar; the baseline where no
// bar stands.
float topAt (const std::vector<float>& tops, float x0, float step, float width, float x)
{
    float top = baseline;
    for (size_t i = 0; i < tops.size(); ++i)
    {
        const auto left = x0 + (float) i * step;
        if (x >= left && x < left + width)
            top = std::min (top, tops[i]);
    }
    return top;
}

::testing::AssertionResult outlineFollows (const juce::Path& outline, const std::vector<float>& tops, float x0,
                                           float step, float width, float x)
{
    const auto top = topAt (tops, x0, step, width, x);
    // Where no bar rises above the baseline there is no inside to find, so only the point above is
    // tested. The 0.01 offset keeps the query off the edge itself, where contains could answer
    // either way.
    const bool below = top >= baseline || outline.contains (x, top + 0.01f);
    const bool above = outline.contains (x, top - 0.01f);
    if (below && ! above)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at x " << x << " the top should be " << top;
}
} // namespace

TEST (BarSkyline, NoBarsNoShape)
{
    EXPECT_TRUE (barSkyline ({}, 0.0f, 1.0f, 1.0f, baseline).isEmpty());
}

TEST (BarSkyline, HighestOfTheOverlappingBarsMakesTheTop)
{
    // Bars [0, 1), [0.5, 1.5), [1, 2) with tops 10, 5, 20.
    const std::vector<float> tops { 10.0f, 5.0f, 20.0f };
    const auto outline = barSkyline (tops, 0.0f, 0.5f, 1.0f, baseline);

    for (const auto x : { 0.25f, 0.75f, 1.25f, 1.75f })
        EXPECT_TRUE (outlineFollows (outline, tops, 0.0f, 0.5f, 1.0f, x));
    // From x 0 to the last bar's end at 2 * 0.5 + 1 = 2, and from the highest top, 5, down to the
    // baseline: 100 - 5 = 95.
    EXPECT_EQ (outline.getBounds(), juce::Rectangle<float> (0.0f, 5.0f, 2.0f, 95.0f));
}

TEST (BarSkyline, GapsBetweenNarrowBarsStayOpen)
{
    // The bars cover [10, 11), [13, 14) and [16, 17), so 11.5, 12 and 15 lie in gaps.
    const std::vector<float> tops { 50.0f, 60.0f, 40.0f };
    const auto outline = barSkyline (tops, 10.0f, 3.0f, 1.0f, baseline);
    for (const auto x : { 10.5f, 11.5f, 13.5f, 15.0f, 16.5f })
        EXPECT_TRUE (outlineFollows (outline, tops, 10.0f, 3.0f, 1.0f, x));
    EXPECT_FALSE (outline.contains (12.0f, 99.0f));
}

TEST (BarSkyline, MatchesTheBarsOneByOne)
{
    struct Case
    {
        int bars;
        float step, width;
    };
    // The scope's widths: 532 px for 800 columns (two bars over most
    // pixels), a narrow scope (many), one pixel per column, a partial history.
    const Case cases[] = { { 800, 0.665f, 1.0f }, { 800, 0.05f, 1.0f }, { 800, 1.0f, 1.0f }, { 37, 0.665f, 1.0f } };

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> height (0.0f, 120.0f);
    for (const auto& c : cases)
    {
        std::vector<float> tops;
        // Heights run past the baseline to 120 and are cut back to 100, so about one bar in six
        // has no height.
        for (int i = 0; i < c.bars; ++i)
            tops.push_back (std::min (baseline, height (rng)));
        const auto x0 = 40.25f;
        const auto outline = barSkyline (tops, x0, c.step, c.width, baseline);

        const auto end = x0 + (float) (c.bars - 1) * c.step + c.width;
        // Two units beyond either end, so that some points fall where no bar stands.
        std::uniform_real_distribution<float> where (x0 - 2.0f, end + 2.0f);
        for (int k = 0; k < 400; ++k)
            EXPECT_TRUE (outlineFollows (outline, tops, x0, c.step, c.width, where (rng))) << c.step;
    }
}
