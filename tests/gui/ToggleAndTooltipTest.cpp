#include "GuiTestSupport.h"

#include <cmath>

using gui::LookAndFeelTest;

namespace
{
// sin (t * 0.003) is +1 and -1 at these times: the pulse's brightest and
// faintest dot.
constexpr double pulsePeakMs = 523.5988;
constexpr double pulseTroughMs = 1570.7963;
} // namespace

class ToggleDrawing : public LookAndFeelTest
{
protected:
    juce::ToggleButton toggle { "ignored" };

    void SetUp() override { toggle.setLookAndFeel (&lookAndFeel); }
    void TearDown() override { toggle.setLookAndFeel (nullptr); }

    juce::Image paintAt (double ms)
    {
        lookAndFeel.pulseClockMs = [ms] { return ms; };
        return gui::paintComponent (toggle, 110, 40);
    }
};

TEST_F (ToggleDrawing, AnOffToggleDotPulsesWithTime)
{
    toggle.setToggleState (false, juce::dontSendNotification);
    // Dot (5, 5, 30, 30): its centre is (20, 20).
    const auto bright = paintAt (pulsePeakMs);
    const auto faint = paintAt (pulseTroughMs);
    EXPECT_TRUE (gui::colourNear (bright, 20, 20, TolvaneColours::hot, 2));
    EXPECT_TRUE (gui::colourNear (faint, 20, 20, gui::overBlack (TolvaneColours::hot.withAlpha (0.1f)), 2));
    EXPECT_TRUE (gui::colourNear (paintAt (0.0), 20, 20, gui::overBlack (TolvaneColours::hot.withAlpha (0.55f)), 2));

    // The word "REC" in the main text colour, right of the dot.
    const auto word = gui::brightestIn (bright, { 44, 0, 60, 40 });
    EXPECT_LE (gui::channelDistance (word, TolvaneColours::text), 12) << word.toDisplayString (false);
}

TEST_F (ToggleDrawing, AnOnToggleNeverPulses)
{
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto a = paintAt (pulsePeakMs);
    const auto b = paintAt (pulseTroughMs);
    EXPECT_TRUE (gui::colourNear (a, 20, 20, TolvaneColours::textDim, 2));
    EXPECT_TRUE (gui::colourNear (b, 20, 20, TolvaneColours::textDim, 2));

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 110; ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << "," << y;

    // "BYPASS" is dim, never in the main text colour.
    const auto word = gui::brightestIn (a, { 44, 0, 66, 40 });
    EXPECT_LE (gui::channelDistance (word, TolvaneColours::textDim), 12) << word.toDisplayString (false);
}

TEST_F (ToggleDrawing, TheDotIsACircleOnAWideButtonAndShrinksAway)
{
    toggle.setToggleState (true, juce::dontSendNotification);
    // 110 x 40: the dot spans x 5..35 only; the word starts at m + 4 = 44.
    const auto image = paintAt (0.0);
    EXPECT_TRUE (gui::colourNear (image, 37, 20, juce::Colours::black, 0));
    EXPECT_TRUE (gui::colourNear (image, 6, 20, TolvaneColours::textDim, 40));

    // Smaller than the 5 px insets: no dot and no room for the word, so the
    // picture stays as black as it started.
    for (const int size : { 8, 0 })
    {
        const auto tiny = gui::paintComponent (toggle, size, size);
        for (int y = 0; y < tiny.getHeight(); ++y)
            for (int x = 0; x < tiny.getWidth(); ++x)
                ASSERT_EQ (tiny.getPixelAt (x, y), juce::Colour (juce::Colours::black)) << size << ": " << x << ", " << y;
    }
}

TEST_F (LookAndFeelTest, TooltipOpensAwayFromTheNearerEdges)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const juce::String tip ("Umbral de deteccion");

    const auto rightBottom = lookAndFeel.getTooltipBounds (tip, { 900, 700 }, parent);
    EXPECT_EQ (rightBottom.getRight(), 900 - 12);
    EXPECT_EQ (rightBottom.getBottom(), 700 - 6);

    const auto leftTop = lookAndFeel.getTooltipBounds (tip, { 100, 100 }, parent);
    EXPECT_EQ (leftTop.getX(), 124);
    EXPECT_EQ (leftTop.getY(), 108);
    EXPECT_EQ (leftTop.getWidth(), rightBottom.getWidth());
    EXPECT_GT (leftTop.getWidth(), 20);
    EXPECT_GT (leftTop.getHeight(), 14);

    // Exactly at the centre counts as the left and upper half.
    const auto centre = lookAndFeel.getTooltipBounds (tip, { 500, 400 }, parent);
    EXPECT_EQ (centre.getPosition(), juce::Point<int> (524, 408));

    // Near an edge the tip is moved inside the area.
    const auto corner = lookAndFeel.getTooltipBounds (tip, { 990, 20 }, parent);
    EXPECT_TRUE (parent.contains (corner));
}

TEST_F (LookAndFeelTest, TooltipShrinksToANarrowParentAndWrapsLongText)
{
    const juce::String longTip ("Nivel por encima del cual un golpe cuenta como golpe. Arrastra la linea del monitor "
                                "para moverlo; el boton CALIBRAR lo ajusta escuchando seis segundos.");
    const auto wide = lookAndFeel.getTooltipBounds (longTip, { 100, 100 }, { 0, 0, 1000, 800 });
    EXPECT_LE (wide.getWidth(), 340 + 20 + 1);
    EXPECT_GT (wide.getHeight(), 40); // several lines

    const juce::Rectangle<int> narrow (50, 0, 120, 800);
    const auto shrunk = lookAndFeel.getTooltipBounds (longTip, { 100, 100 }, narrow);
    EXPECT_EQ (shrunk.getWidth(), 120);
    EXPECT_EQ (shrunk.getX(), 50);
}

TEST_F (LookAndFeelTest, TooltipFrameInTheAccent)
{
    const auto image = gui::paintWith (200, 40, [&] (juce::Graphics& g) {
        lookAndFeel.drawTooltip (g, "Hola", 200, 40);
    });
    // The 1 px outline is centred half a pixel in: it covers row 0.
    const auto fill = gui::overBlack (TolvaneColours::bg.withAlpha (0.98f));
    EXPECT_TRUE (gui::colourNear (image, 150, 20, fill, 1));
    const auto edge = image.getPixelAt (150, 0);
    EXPECT_GT (edge.getRed(), edge.getBlue() + 40);
}
