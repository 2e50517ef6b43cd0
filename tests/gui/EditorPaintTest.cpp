#include "EditorTestSupport.h"
#include "MonitorTestSupport.h"

using gui::EditorTest;

namespace
{
// The middle of a rectangle's top strip, below its rounded edge: where a
// section box shows its fill and nothing else is drawn.
juce::Point<int> fillPoint (juce::Rectangle<int> area) { return { area.getCentreX(), area.getY() + 3 }; }
} // namespace

TEST_F (EditorTest, SectionBoxesCarryTheirHighlightInBothModes)
{
    for (const bool advanced : { false, true })
    {
        editor->setAdvanced (advanced);
        const auto image = snapshot();
        const auto a = editor->getLayoutAreas();

        // Highlighted boxes are tinted with the accent (red over blue), the
        // others stay in the panel's grey-blue.
        std::vector<std::pair<juce::Rectangle<int>, bool>> boxes = {
            { a.detectionArea, true }, { a.midiOutArea, true }, { a.outputArea, true }, { a.playerArea, false },
        };
        if (advanced)
        {
            boxes.push_back ({ a.captureArea, true });
            boxes.push_back ({ a.velocityArea, false });
            boxes.push_back ({ a.fingerprintArea, false });
        }
        for (const auto& [area, highlighted] : boxes)
        {
            const auto p = fillPoint (area);
            const auto c = image.getPixelAt (p.x, p.y);
            EXPECT_EQ (c.getRed() > c.getBlue(), highlighted)
                << (advanced ? "advanced " : "common ") << area.toString() << " " << c.toDisplayString (false);
        }
    }
}

TEST_F (EditorTest, HintRowIsFilledAndOutlinedInTheLightAccent)
{
    editor->setAdvancedSummaryCount (1);
    const auto image = snapshot();
    const auto hint = editor->getLayoutAreas().hintArea;
    ASSERT_FALSE (hint.isEmpty());

    // Inside, left of the label: the light accent at 31/255 over the panel.
    const auto inside = image.getPixelAt (hint.getX() + 4, hint.getCentreY());
    EXPECT_GT ((int) inside.getRed(), (int) inside.getBlue()) << inside.toDisplayString (false);
    // The outline, half a pixel in, in the light accent at 178/255.
    const auto edge = image.getPixelAt (hint.getCentreX(), hint.getY());
    EXPECT_GT (gui::brightness (edge), gui::brightness (inside) + 60) << edge.toDisplayString (false);
    EXPECT_GT ((int) edge.getRed(), (int) edge.getBlue() + 40);

    editor->setAdvancedSummaryCount (0);
    EXPECT_TRUE (editor->getLayoutAreas().hintArea.isEmpty());
}

TEST_F (EditorTest, BrandLineShowsTheLogosAndTheWordTrigger)
{
    const auto image = snapshot();
    const auto brand = editor->getLayoutAreas().brandArea;
    ASSERT_EQ (brand.getHeight(), 38);

    // The square mark's accent hopper in its 38 x 38 box.
    const auto mark = gui::brightestIn (image, brand.withWidth (38));
    EXPECT_GT ((int) mark.getRed(), 180) << mark.toDisplayString (false);

    // The word mark's light strokes in the next 200 px.
    const auto word = gui::brightestIn (image, { brand.getX() + 46, brand.getY() + 7, 200, 24 });
    EXPECT_GT (gui::brightness (word), 150) << word.toDisplayString (false);

    // "TRIGGER" in the light accent, in the mono font, after both.
    const juce::Rectangle<int> rest (brand.getX() + 46 + 218, brand.getY(), brand.getWidth() - 264, brand.getHeight());
    EXPECT_LE (gui::channelDistance (gui::brightestIn (image, rest), TolvaneColours::accentLight), 16);
}

TEST_F (EditorTest, FooterStaysBareWithoutAWebAddressInTheBuild)
{
    // The default build leaves the address empty: the strip left of the
    // language switch holds only the panel.
    const auto image = snapshot();
    const auto switchArea = editor->languageSwitchArea();
    EXPECT_EQ (switchArea, juce::Rectangle<int> (460, 700, 60, 17));
    const juce::Rectangle<int> strip (40, editor->getHeight() - 22, switchArea.getX() - 40, 22);
    EXPECT_EQ (gui::countNear (image, strip, TolvaneColours::textDim, 40), 0);
}

TEST_F (EditorTest, ValueCaptionsArePaintedOverTheBoxesInAdvancedMode)
{
    editor->setAdvanced (true);
    const auto image = snapshot();
    for (const auto& caption : editor->getValueCaptions())
    {
        const auto ink = gui::brightestIn (image, caption.area);
        EXPECT_LE (gui::channelDistance (ink, TolvaneColours::textDim), 24)
            << caption.text << " " << ink.toDisplayString (false);
    }
}
