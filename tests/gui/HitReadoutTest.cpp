/*
 * Paints the readout panel into images at fixed sizes and compares pixels and text rows with a
 * layout worked out by hand. Each painting test gives a fresh readout the fixture's look and feel,
 * feeds it one whole state through update and then paints it. The expected rectangles and colours
 * are shared by the tests, so a change to the panel's margins or row heights has to be repeated
 * here.
 */
#include "MonitorTestSupport.h"

#include "widgets/HitReadout.h"

using gui::LookAndFeelTest;

namespace
{
// 200 x 176: a content column from x 12, 176 wide; rows from y 8: title
// 8..26, velocity 26..92, note 92..110, bar 110..122, gap, hits 128..144,
// similarity 144..160.
constexpr int readoutW = 200, readoutH = 176;
// Given as x, y, width, height in the panel's own pixels. Rows stack downwards from y 8, so the
// velocity and note rows keep these places in the shorter panels too.
const juce::Rectangle<float> titleRow (12, 8, 176, 18), velocityRow (12, 26, 176, 66), noteRow (12, 92, 176, 18),
    hitsRow (12, 128, 176, 16), similarityRow (12, 144, 176, 16);
// Expected for both the velocity digits and the bar's fill.
const auto accentLight = juce::Colour (0xffff9a7a);

// The note name is the same in every state, so the note row's expected text never depends on the
// case.
ReadoutState stateOf (int velocity, int hits, int rejected, float similarity, bool rejectBleed, float flash)
{
    ReadoutState s;
    s.lastVelocity = velocity;
    s.noteName = "D2";
    s.hitCount = hits;
    s.rejectedCount = rejected;
    s.lastSimilarity = similarity;
    s.rejectBleed = rejectBleed;
    s.flash = flash;
    return s;
}
} // namespace

TEST (HitReadout, StartsEmpty)
{
    HitReadout readout;
    const auto& s = readout.getState();
    EXPECT_EQ (s.lastVelocity, 0);
    EXPECT_TRUE (s.noteName.isEmpty());
    EXPECT_EQ (s.hitCount, 0);
    EXPECT_EQ (s.rejectedCount, 0);
    // Minus one stands for no similarity yet; 0.0 would be a real reading, printed as 0.00.
    EXPECT_EQ (s.lastSimilarity, -1.0f);
    EXPECT_FALSE (s.rejectBleed);
    EXPECT_EQ (s.flash, 0.0f);
}

TEST_F (LookAndFeelTest, ReadoutBeforeTheFirstHit)
{
    HitReadout readout;
    readout.setLookAndFeel (&lookAndFeel);
    // Velocity 0 means no hit so far: dashes in the dim colour take the place of a number in the
    // accent colour.
    readout.update (stateOf (0, 0, 0, -1.0f, false, 0.0f));
    const auto image = gui::paintComponent (readout, readoutW, readoutH);
    const auto font = [&] (float h) { return lookAndFeel.getMonoFont (h); };
    const auto dim = TolvaneColours::textDim;
    const auto back = TolvaneColours::track;

    EXPECT_TRUE (gui::showsText (image, titleRow, "ULTIMO GOLPE", font (16), dim, juce::Justification::centred, back));
    EXPECT_TRUE (gui::showsText (image, velocityRow, "--", font (66), dim, juce::Justification::centred, back));
    EXPECT_TRUE (gui::showsText (image, noteRow, "VELOCITY  /  D2", font (16), dim, juce::Justification::centred, back));
    EXPECT_TRUE (gui::showsText (image, hitsRow, "GOLPES: 0", font (16), dim, juce::Justification::centred, back));
    // An empty velocity bar, and no similarity row.
    for (const int x : { 22, 100, 178 })
        EXPECT_TRUE (gui::colourNear (image, x, 116, TolvaneColours::bg, 0)) << x;
    // Text would leave pixels brighter than the panel, so a brightest pixel equal to the
    // background proves the row blank.
    EXPECT_EQ (gui::brightestIn (image, similarityRow.toNearestInt()), back);
}

TEST_F (LookAndFeelTest, ReadoutVelocityBarAndFlash)
{
    struct Case
    {
        int velocity;
        float flash, tint;
        int filledTo; // the bar's fill ends before this x
    };
    // The tint is 0.35 times the flash, so 0.5 gives 0.175, and 4 would give 1.4 but stops at 1.
    const Case cases[] = {
        { 127, 1.0f, 0.35f, 182 },
        { 127, 0.0f, 0.0f, 182 },
        { 64, 0.5f, 0.175f, 100 }, // 64 * 164 / 127 = 82.6 from x 18
        { 1, 4.0f, 1.0f, 19 },     // the tint never goes past opaque
    };

    for (const auto& c : cases)
    {
        HitReadout readout;
        readout.setLookAndFeel (&lookAndFeel);
        readout.update (stateOf (c.velocity, 5, 0, -1.0f, false, c.flash));
        const auto image = gui::paintComponent (readout, readoutW, readoutH);

        // The flash tints the whole panel, so the digits must be compared over this mixed colour
        // and not over the plain track. The probe at x 6 lies left of the content column, where no
        // text or bar reaches.
        const auto background = gui::over (TolvaneColours::track, TolvaneColours::hot.withAlpha (c.tint));
        EXPECT_TRUE (gui::colourNear (image, 6, 100, background, 1)) << c.velocity << " " << c.flash;
        EXPECT_TRUE (gui::showsText (image, velocityRow, juce::String (c.velocity), lookAndFeel.getMonoFont (66),
                                     accentLight, juce::Justification::centred, background))
            << c.flash;
        // Velocity 1 fills little more than one pixel, too narrow for the probes inside the fill.
        if (c.filledTo > 24)
        {
            EXPECT_TRUE (gui::colourNear (image, 20, 116, accentLight, 0)) << c.velocity;
            EXPECT_TRUE (gui::colourNear (image, c.filledTo - 2, 116, accentLight, 0)) << c.velocity;
        }
        // A full bar has no empty part to probe. For velocity 64 the fill ends at x 100.6, so
        // pixel 101 is the first one wholly empty.
        if (c.filledTo < 180)
        {
            EXPECT_TRUE (gui::colourNear (image, c.filledTo + 1, 116, TolvaneColours::bg, 0)) << c.velocity;
        }
    }
}

TEST_F (LookAndFeelTest, ReadoutSimilarityRowOnlyWithRejectBleed)
{
    struct Case
    {
        bool rejectBleed;
        float similarity;
        int rejected;
        const char* row; // empty: no row
    };
    // The first case has a valid similarity, so only the switched-off bleed rejection can explain
    // the missing row.
    const Case cases[] = {
        { false, 0.8f, 3, "" },
        { true, -1.0f, 3, "PARECIDO --   RECHAZ. 3" },
        { true, 0.87f, 12, "PARECIDO 0.87   RECHAZ. 12" },
        { true, 0.0f, 0, "PARECIDO 0.00   RECHAZ. 0" },
    };

    for (const auto& c : cases)
    {
        HitReadout readout;
        readout.setLookAndFeel (&lookAndFeel);
        readout.update (stateOf (90, 40, c.rejected, c.similarity, c.rejectBleed, 0.0f));
        const auto image = gui::paintComponent (readout, readoutW, readoutH);
        EXPECT_TRUE (gui::showsText (image, similarityRow, c.row, lookAndFeel.getMonoFont (16),
                                     TolvaneColours::textDim, juce::Justification::centred, TolvaneColours::track))
            << c.row;
        // The hits row must stay the same whether or not the similarity row is shown below it.
        EXPECT_TRUE (gui::showsText (image, hitsRow, "GOLPES: 40", lookAndFeel.getMonoFont (16),
                                     TolvaneColours::textDim, juce::Justification::centred, TolvaneColours::track));
    }
}

TEST_F (LookAndFeelTest, ReadoutRowsShrinkInAShortPanel)
{
    HitReadout readout;
    readout.setLookAndFeel (&lookAndFeel);
    readout.update (stateOf (64, 40, 2, 0.5f, true, 0.0f));

    // 100 px: 84 px of rows, the title and the velocity take them all.
    auto image = gui::paintComponent (readout, readoutW, 100);
    EXPECT_TRUE (gui::showsText (image, velocityRow, "64", lookAndFeel.getMonoFont (66), accentLight,
                                 juce::Justification::centred, TolvaneColours::track));
    // These 8 px are the bottom margin: rows that no longer fit must vanish and not spill into it.
    EXPECT_EQ (gui::brightestIn (image, { 12, 92, 176, 8 }), TolvaneColours::track);

    // 120 px: 104 px; the note row gets its 18 and the bar the 2 px left.
    image = gui::paintComponent (readout, readoutW, 120);
    EXPECT_TRUE (gui::showsText (image, noteRow, "VELOCITY  /  D2", lookAndFeel.getMonoFont (16),
                                 TolvaneColours::textDim, juce::Justification::centred, TolvaneColours::track));
    // Velocity 64 fills up to x 100 as in the full-size panel, so x 60 is lit and x 150 empty even
    // in a bar 2 px high.
    EXPECT_TRUE (gui::colourNear (image, 60, 110, accentLight, 0));
    EXPECT_TRUE (gui::colourNear (image, 60, 111, accentLight, 0));
    EXPECT_TRUE (gui::colourNear (image, 150, 111, TolvaneColours::bg, 0));
    EXPECT_EQ (gui::brightestIn (image, { 12, 112, 176, 8 }), TolvaneColours::track);

    // Margins of 12 px at the sides and 8 px above and below use up 24 x 16 exactly and exceed the
    // smaller sizes. The pictures are not examined; painting only has to finish with no room for
    // content.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 10, 10 }, { 24, 16 } })
        gui::paintComponent (readout, w, h);
}
