#include "GuiTestSupport.h"

using gui::LookAndFeelTest;

TEST_F (LookAndFeelTest, PanelBackgroundGradientFlatLowerPartAndEdge)
{
    // The editor's advanced size, corner 14.
    const auto image = gui::paintWith (1180, 880, [] (juce::Graphics& g) {
        TolvaneLookAndFeel::drawPanelBackground (g, { 0.0f, 0.0f, 1180.0f, 880.0f }, 14.0f);
    });

    // Away from the diagonal sheen (which lies between 42 % and 58 % of the
    // way from the top-left to the bottom-right corner).
    EXPECT_TRUE (gui::colourNear (image, 40, 860, juce::Colour (0xff14161f), 1));  // lower 40 %: flat
    EXPECT_TRUE (gui::colourNear (image, 300, 3, juce::Colour (0xff1c1f2b), 1));   // top
    EXPECT_TRUE (gui::colourNear (image, 300, 264, juce::Colour (0xff181a25), 2)); // half way to the 60 % stop
    // The sheen peaks on the anti-diagonal through the centre.
    EXPECT_GT (gui::brightness (image.getPixelAt (590, 440)), gui::brightness (image.getPixelAt (300, 440)) + 5);
    // The rounded corner leaves the very corner pixel unpainted.
    EXPECT_TRUE (gui::colourNear (image, 0, 0, juce::Colours::black, 0));
}

TEST_F (LookAndFeelTest, SectionBoxFillFollowsTheHighlight)
{
    for (const bool highlighted : { false, true })
    {
        const auto image = gui::paintWith (200, 100, [&] (juce::Graphics& g) {
            g.fillAll (TolvaneColours::panel);
            TolvaneLookAndFeel::drawSectionBox (g, { 10.0f, 10.0f, 180.0f, 80.0f }, highlighted, 8.0f);
        });
        const auto fill = highlighted ? juce::Colour (0xffe5533b).withAlpha (0.1f) : juce::Colours::white.withAlpha (0.015f);
        EXPECT_TRUE (gui::colourNear (image, 100, 50, gui::over (TolvaneColours::panel, fill), 1)) << highlighted;
        EXPECT_TRUE (gui::colourNear (image, 100, 5, TolvaneColours::panel, 0));

        // The edge: the accent when highlighted, the panel edge grey otherwise.
        const auto edge = image.getPixelAt (100, 10);
        EXPECT_EQ (edge.getRed() > edge.getBlue() + 10, highlighted) << edge.toDisplayString (false);
    }
}

TEST_F (LookAndFeelTest, RailsStraddleTheEdgesWithStripes)
{
    const auto image = gui::paintWith (240, 120, [] (juce::Graphics& g) {
        TolvaneLookAndFeel::drawSideRails (g, { 20.0f, 0.0f, 200.0f, 120.0f });
    });

    // Left rail: x 12..28, y 10..110; stripes from y 13, every 6 px, 3 px tall.
    EXPECT_TRUE (gui::colourNear (image, 20, 5, juce::Colours::black, 0));
    EXPECT_TRUE (gui::colourNear (image, 20, 14, juce::Colour (0xff1c1f2b), 0));
    EXPECT_TRUE (gui::colourNear (image, 20, 17, juce::Colour (0xff0a0b10), 0));
    EXPECT_TRUE (gui::colourNear (image, 20, 20, juce::Colour (0xff1c1f2b), 0));
    // Right rail around x = 220.
    EXPECT_TRUE (gui::colourNear (image, 216, 14, juce::Colour (0xff1c1f2b), 0));
    EXPECT_TRUE (gui::colourNear (image, 100, 14, juce::Colours::black, 0));
}

TEST_F (LookAndFeelTest, CornerScrewsSitAtTheInset)
{
    const auto image = gui::paintWith (200, 100, [] (juce::Graphics& g) {
        TolvaneLookAndFeel::drawCornerScrews (g, { 0.0f, 0.0f, 200.0f, 100.0f }, 12.0f);
    });

    // Heads of 13 px at (12, 12), (175, 12), (12, 75), (175, 75); the light of
    // the metal is up and to the left of each centre, the slot crosses it.
    for (const auto& [sx, sy] : { std::pair { 12, 12 }, { 175, 12 }, { 12, 75 }, { 175, 75 } })
    {
        EXPECT_GT (gui::brightness (image.getPixelAt (sx + 6, sy + 3)), 60) << sx << "," << sy;
        EXPECT_TRUE (gui::colourNear (image, sx - 2, sy + 6, juce::Colours::black, 0));
        EXPECT_TRUE (gui::colourNear (image, sx + 15, sy + 6, juce::Colours::black, 0));
    }
}
