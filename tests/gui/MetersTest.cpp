/*
 * Checks the two level meters in two stages: first the static mapping from decibels to a segment
 * count or needle angle, then the picture painted for a level. The painting tests write levelDb,
 * paint the meter into an image of a chosen size and sample pixels, so their coordinates depend on
 * that size. The ladder's picture test takes its expected count from litSegments itself, so a
 * wrong mapping shows in the table test and not in the picture.
 */
#include "GuiTestSupport.h"

#include "widgets/TolvaneLadderMeter.h"
#include "widgets/TolvaneVuArc.h"

#include <cmath>

using gui::LookAndFeelTest;

namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;

// Segment i of a 20 x 200 ladder: 11 px tall, 1 px gaps, from the bottom.
juce::Point<int> segmentCentre (int i)
{
    // The pitch is 12 px, 200 / 16 rounded down. Segment 0 starts at 201 - 12 = 189 and fills rows
    // 189 to 199, so its centre is 194; segment 15 is centred on row 14.
    return { 10, 200 + 1 - (i + 1) * 12 + 5 };
}

juce::Colour litColour (int i)
{
    if (i <= 10)
        return juce::Colour (0xffff9a7a);
    if (i <= 13)
        return juce::Colour (0xffffff00);
    return TolvaneColours::hot;
}
} // namespace

TEST (TolvaneMeters, StartSilent)
{
    EXPECT_EQ (TolvaneLadderMeter().levelDb, -100.0f);
    EXPECT_EQ (TolvaneVuArc().levelDb, -100.0f);
}

TEST (TolvaneMeters, LadderSegmentsPerLevel)
{
    struct Case
    {
        float db;
        int lit;
    };
    // The counts fit 3 dB a segment from -48 dB, rounded to the nearest and held within 0 to 16:
    // -46.4 is 1.6 dB up, 0.53 of a segment, and lights one; -46.6 is 0.47 of a segment and lights
    // none.
    const Case cases[] = {
        { -100.0f, 0 }, { -48.0f, 0 }, { -46.6f, 0 }, { -46.4f, 1 }, { -24.0f, 8 },
        { -4.0f, 15 }, { -1.0f, 16 }, { 0.0f, 16 }, { 2.0f, 16 }, { 40.0f, 16 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TolvaneLadderMeter::litSegments (c.db), c.lit) << c.db;
}

TEST (TolvaneMeters, NeedleAnglePerLevel)
{
    struct Case
    {
        float db;
        float angle;
    };
    // The angles fit a scale from -36 to 3 dB, 39 dB over pi, held at both ends. For -8.7 dB, 27.3
    // / 39 = 0.7 of the way gives 0.7 pi - pi / 2 = 0.628.
    const Case cases[] = {
        { -100.0f, -halfPi }, { -36.0f, -halfPi }, { -16.5f, 0.0f }, { -8.7f, 0.628f },
        { 2.0f, halfPi - juce::MathConstants<float>::pi / 39.0f }, { 3.0f, halfPi }, { 12.0f, halfPi },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TolvaneVuArc::needleAngle (c.db), c.angle, 0.003f) << c.db;
}

TEST_F (LookAndFeelTest, LadderLightsSegmentsInTheirColours)
{
    TolvaneLadderMeter meter;
    const auto unlit = gui::overBlack (TolvaneColours::textDim.withAlpha (0.15f));

    // -4 dB lights 15 segments and so reaches index 14, the first hot one; -1 dB lights all 16.
    for (const float db : { -100.0f, -20.0f, -4.0f, -1.0f, 2.0f })
    {
        meter.levelDb = db;
        const auto image = gui::paintComponent (meter, 20, 200);
        const auto lit = TolvaneLadderMeter::litSegments (db);
        for (int i = 0; i < 16; ++i)
        {
            const auto p = segmentCentre (i);
            EXPECT_TRUE (gui::colourNear (image, p.x, p.y, i < lit ? litColour (i) : unlit, 1)) << db << " dB, segment " << i;
        }
        // The gaps between segments stay black.
        EXPECT_TRUE (gui::colourNear (image, 10, 200 - 12, juce::Colours::black, 0));
    }
}

// Sixteen segments of one pixel with 15 gaps need 31 px. Below that the segments keep their size
// and the upper ones are lost.
TEST_F (LookAndFeelTest, LadderShorterThan31PixelsKeepsOnePixelSegments)
{
    TolvaneLadderMeter meter;
    meter.levelDb = -1.0f;
    // 20 px: segment i is the row 19 - 2i; the top six fall outside.
    const auto image = gui::paintComponent (meter, 12, 20);
    EXPECT_TRUE (gui::colourNear (image, 6, 19, juce::Colour (0xffff9a7a), 1));
    EXPECT_TRUE (gui::colourNear (image, 6, 18, juce::Colours::black, 0));
    EXPECT_TRUE (gui::colourNear (image, 6, 1, juce::Colour (0xffff9a7a), 1)); // segment 9

    // No pixel is checked at these sizes; they only have to get through painting, the empty one
    // included.
    for (const auto& [w, h] : { std::pair { 12, 5 }, { 0, 0 }, { 3, 1 } })
        gui::paintComponent (meter, w, h);
}

TEST_F (LookAndFeelTest, VuNeedlePointsAlongTheScale)
{
    // 120 x 80: pivot (60, 63.8), radius 52.
    TolvaneVuArc vu;
    const auto face = juce::Colour (0xff030304);

    vu.levelDb = -100.0f;
    auto image = gui::paintComponent (vu, 120, 80);
    // Both samples lie 26 px from the pivot, half the radius, in the pixel row that holds y =
    // 63.8. At silence the left one is on the needle and the right one on the bare face.
    EXPECT_TRUE (gui::colourNear (image, 34, 63, TolvaneColours::text, 3));
    EXPECT_TRUE (gui::colourNear (image, 86, 63, face, 1));
    // Track zones at the ends of the arc: the light accent left, the red right.
    EXPECT_TRUE (gui::colourNear (image, 60 - 52, 60, juce::Colour (0xffff9a7a), 3));
    // The - 1 picks pixel 111, whose right edge is at 60 + 52, to mirror pixel 8, whose left edge
    // is at 60 - 52.
    EXPECT_TRUE (gui::colourNear (image, 60 + 52 - 1, 60, TolvaneColours::hot, 3));

    // 10 dB is past the 3 dB end of the scale, so the needle must stop flat on the right.
    vu.levelDb = 10.0f;
    image = gui::paintComponent (vu, 120, 80);
    EXPECT_TRUE (gui::colourNear (image, 34, 63, face, 1));
    EXPECT_TRUE (gui::colourNear (image, 86, 63, TolvaneColours::text, 3));

    vu.levelDb = -16.5f; // straight up
    image = gui::paintComponent (vu, 120, 80);
    EXPECT_TRUE (gui::colourNear (image, 60, 30, TolvaneColours::text, 3));
    EXPECT_TRUE (gui::colourNear (image, 34, 63, face, 1));
}

TEST_F (LookAndFeelTest, VuArcTooSmallCollapsesOntoThePivot)
{
    // Radius 0: the needle has no length, so a full-scale level and silence
    // give the same picture.
    TolvaneVuArc vu;
    for (const auto& [w, h] : { std::pair { 15, 40 }, { 40, 11 }, { 12, 12 }, { 12, 60 }, { 0, 0 }, { 1, 1 } })
    {
        // The two levels put the needle at opposite ends, so any length left to it would show as a
        // difference.
        vu.levelDb = 3.0f;
        const auto loud = gui::paintComponent (vu, w, h);
        vu.levelDb = -100.0f;
        const auto quiet = gui::paintComponent (vu, w, h);
        for (int y = 0; y < loud.getHeight(); ++y)
            for (int x = 0; x < loud.getWidth(); ++x)
                ASSERT_EQ (loud.getPixelAt (x, y), quiet.getPixelAt (x, y)) << w << " x " << h << ": " << x << ", " << y;
    }

    // 12 x 60: half width 0, so radius 0; the pivot dot at (8, 46.8) is all that shows.
    const auto image = gui::paintComponent (vu, 12, 60);
    EXPECT_GT (gui::brightness (image.getPixelAt (8, 46)), 100);
}
