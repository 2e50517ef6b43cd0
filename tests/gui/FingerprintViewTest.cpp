/*
 * Paints the fingerprint display into an image and checks it in two ways: text against a reference
 * drawn with the same font and rectangle, bars and ticks by reading single pixels. Each test feeds
 * the view through setData, which takes the stored profile and whether it exists, the last hit's
 * profile and whether it exists, then the learning flag. Expected heights follow from one scale:
 * value / loudest value * 94 px, measured up from y 100.
 */
#include "MonitorTestSupport.h"

#include "widgets/FingerprintView.h"

using gui::LookAndFeelTest;

namespace
{
// 256 x 120: columns of 20 px from x 8 (band i at 8 + 20 i), bars stand on
// y 100 and are at most 94 px tall; the labels row is (8, 106, 240, 14).
constexpr int viewW = 256, viewH = 120;
const juce::Rectangle<float> labelsRow (8, 106, 240, 14);
// The bar colour is translucent, so the pixel to expect is its mix with the track behind it.
const auto barColour = gui::over (TolvaneColours::track, juce::Colour (0xffff9a7a).withAlpha (0.75f));

FingerprintView::Profile filled (float value)
{
    FingerprintView::Profile p;
    p.fill (value);
    return p;
}

// The middle of the 20 px column, well away from the gaps between bars: band 3 is read at x 78.
int bandCentre (int band)
{
    return 8 + 20 * band + 10;
}

::testing::AssertionResult showsLabels (const juce::Image& image, const juce::Font& font, bool learning)
{
    return gui::matchesDrawing (image, labelsRow, TolvaneColours::track,
                                [&] (juce::Graphics& g)
                                {
                                    g.setColour (TolvaneColours::textDim);
                                    g.setFont (font);
                                    g.drawText ("90 Hz", labelsRow, juce::Justification::centredLeft, true);
                                    g.drawText ("11 kHz", labelsRow, juce::Justification::centredRight, true);
                                    // The learning word is drawn into the same row as the two
                                    // frequency labels, between them, and does not replace them.
                                    if (learning)
                                        g.drawText ("APRENDIENDO", labelsRow, juce::Justification::centred, true);
                                },
                                learning ? "labels while learning" : "labels");
}
} // namespace

TEST_F (LookAndFeelTest, FingerprintViewEmptyText)
{
    FingerprintView view;
    view.setLookAndFeel (&lookAndFeel);
    // Painted without any setData call, so this is the state of a newly made view.
    const auto image = gui::paintComponent (view, viewW, viewH);

    const juce::Rectangle<int> textArea (8, 8, 240, 104);
    EXPECT_TRUE (gui::matchesDrawing (image, textArea.toFloat(), TolvaneColours::track,
                                      [&] (juce::Graphics& g)
                                      {
                                          g.setColour (TolvaneColours::textDim);
                                          g.setFont (lookAndFeel.getMonoFont (14.0f));
                                          g.drawFittedText ("SIN HUELLA: toca solo el instrumento y apreta APRENDER",
                                                            textArea, juce::Justification::centred, 3);
                                      },
                                      "empty text"));
    // The comparison above would also pass if the font drew nothing in both images; this makes
    // sure that bright text is really there.
    EXPECT_GT (gui::brightness (gui::brightestIn (image, textArea)), gui::brightness (TolvaneColours::track) + 60);
}

TEST_F (LookAndFeelTest, FingerprintBarsAndTicksShareOneScale)
{
    // The loudest value is 1.0, so band 3 gets 94 px (top at y 6) and the others 47 px (top at y
    // 53). Pixels are read a few rows to either side of those edges.
    auto stored = filled (0.5f);
    stored[3] = 1.0f;

    FingerprintView view;
    view.setLookAndFeel (&lookAndFeel);

    // Only the fingerprint: its loudest band fills the height.
    view.setData (stored, true, filled (0.0f), false, false);
    auto image = gui::paintComponent (view, viewW, viewH);
    EXPECT_TRUE (gui::colourNear (image, bandCentre (3), 10, barColour, 1));
    EXPECT_TRUE (gui::colourNear (image, bandCentre (3), 4, TolvaneColours::track, 0));
    EXPECT_TRUE (gui::colourNear (image, bandCentre (0), 56, barColour, 1)); // half: from y 53
    EXPECT_TRUE (gui::colourNear (image, bandCentre (0), 50, TolvaneColours::track, 0));
    EXPECT_TRUE (gui::colourNear (image, 8 + 20 * 3 + 1, 60, TolvaneColours::track, 0)); // 2 px between bars
    EXPECT_TRUE (showsLabels (image, lookAndFeel.getMonoFont (12.0f), false));

    // A last hit with a band twice as loud as any learned one sets the scale.
    auto last = filled (0.25f);
    // The loudest value is now 2.0, taken from the last hit, and the stored bars shrink with it:
    // band 3 to 1 / 2 * 94 = 47 px, band 0 to 0.5 / 2 * 94 = 23.5 px.
    last[7] = 2.0f;
    view.setData (stored, true, last, true, false);
    image = gui::paintComponent (view, viewW, viewH);
    EXPECT_TRUE (gui::colourNear (image, bandCentre (3), 60, barColour, 1)); // from y 53
    EXPECT_TRUE (gui::colourNear (image, bandCentre (3), 50, TolvaneColours::track, 0));
    EXPECT_TRUE (gui::colourNear (image, bandCentre (0), 80, barColour, 1)); // from y 76.5
    EXPECT_TRUE (gui::colourNear (image, bandCentre (0), 73, TolvaneColours::track, 0));
    // Ticks 3 px high: band 7 at the top (y 6), band 0 at y 88.25.
    EXPECT_TRUE (gui::colourNear (image, bandCentre (7), 5, TolvaneColours::text, 0));
    // The tick is centred on its value, so at y 6 it covers 4.5 to 7.5. Only rows 5 and 6 are
    // fully covered, which a tolerance of 0 needs.
    EXPECT_TRUE (gui::colourNear (image, bandCentre (7), 6, TolvaneColours::text, 0));
    EXPECT_TRUE (gui::colourNear (image, bandCentre (0), 88, TolvaneColours::text, 0));
    EXPECT_TRUE (gui::colourNear (image, 8 + 20 * 0 + 1, 88, TolvaneColours::text, 0)); // ticks 2 px wider than bars
    // Band 0's bar spans this height, yet x 9 shows the track: the bar starts further right, and
    // the pixel found at y 88 belongs to the tick alone.
    EXPECT_TRUE (gui::colourNear (image, 8 + 20 * 0 + 1, 95, TolvaneColours::track, 0));
}

TEST_F (LookAndFeelTest, FingerprintViewLearningShowsOnlyTheLabels)
{
    FingerprintView view;
    view.setLookAndFeel (&lookAndFeel);
    view.setData (filled (0.0f), false, filled (0.0f), false, true);
    const auto image = gui::paintComponent (view, viewW, viewH);

    // The area ends at y 104, above the labels row at 106, so a bar, a tick or the empty text
    // would show up as something brighter than the track.
    EXPECT_EQ (gui::brightestIn (image, { 8, 4, 240, 100 }), TolvaneColours::track);
    EXPECT_TRUE (showsLabels (image, lookAndFeel.getMonoFont (12.0f), true));
}

TEST_F (LookAndFeelTest, FingerprintViewAllZeroProfilesDrawNothingAboveTheBaseLine)
{
    FingerprintView view;
    view.setLookAndFeel (&lookAndFeel);
    // Both profiles count as present but their loudest value is 0, so the scale has nothing to
    // divide by; the ticks still have to land on the base line.
    view.setData (filled (0.0f), true, filled (0.0f), true, false);
    const auto image = gui::paintComponent (view, viewW, viewH);

    // Ticks of zero straddle the base line at y 100 (98.5..101.5).
    EXPECT_EQ (gui::brightestIn (image, { 8, 4, 240, 94 }), TolvaneColours::track);
    // Row 99 lies wholly inside the tick. Row 98 is only half covered, which is why the area above
    // stops before it.
    EXPECT_TRUE (gui::colourNear (image, bandCentre (5), 99, TolvaneColours::text, 0));

    // No pixel is read here; painting just has to return. These sizes leave little or no room once
    // the 8 px side margins and the 20 px under the base line are taken off: a width of 10 gives
    // 10 - 16 = -6.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 10, 10 }, { 30, 20 } })
        gui::paintComponent (view, w, h);
}
