/*
 * Pins the look of the window's standard controls: accent colours, registered colour ids,
 * typefaces, font sizes, and the painted button and combo box. The accent sits in shared
 * TolvaneColours values that the TolvaneLookAndFeel constructor writes, so the last one built
 * decides them. Apart from the set-up test, which builds its own objects, the tests use the
 * fixture's lookAndFeel: they ask it for a colour or font, or call a draw method into an
 * off-screen image and sample single pixels. Those sample points hold only for the image size
 * painted there.
 */
#include "GuiTestSupport.h"

using gui::LookAndFeelTest;

TEST (TolvaneLookAndFeelSetup, CopiesTheAccentBeforeAnythingIsDrawn)
{
    // Nothing is painted in this test: the constructor alone has to fill the three shared colours.
    // This accent differs from the product's in each of them, so product values left from before
    // cannot pass.
    const TolvaneAccent other { juce::Colour (0xff112233), juce::Colour (0xff445566), juce::Colour (0xff778899) };
    {
        TolvaneLookAndFeel lf (other);
        EXPECT_EQ (TolvaneColours::accentLight, other.light);
        EXPECT_EQ (TolvaneColours::accent, other.main);
        EXPECT_EQ (TolvaneColours::accentMid, other.mid);
    }

    // The second construction must overwrite the first accent, and it leaves the shared colours at
    // the product's values when the test ends.
    TolvaneLookAndFeel lf (TolvaneAccent::product());
    EXPECT_EQ (TolvaneColours::accentLight, juce::Colour (0xffff9a7a));
    EXPECT_EQ (TolvaneColours::accent, juce::Colour (0xffe5533b));
    EXPECT_EQ (TolvaneColours::accentMid, juce::Colour (0xfff07c62));
}

TEST_F (LookAndFeelTest, RegistersTheThirteenColours)
{
    const std::pair<int, juce::Colour> registered[] = {
        { juce::ResizableWindow::backgroundColourId, TolvaneColours::bg },
        { juce::Label::textColourId, TolvaneColours::text },
        { juce::ComboBox::backgroundColourId, TolvaneColours::panel },
        { juce::ComboBox::textColourId, TolvaneColours::text },
        { juce::ComboBox::outlineColourId, TolvaneColours::textDim },
        { juce::PopupMenu::backgroundColourId, TolvaneColours::panel },
        { juce::PopupMenu::textColourId, TolvaneColours::text },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffe5533b) },
        { juce::Slider::textBoxTextColourId, TolvaneColours::text },
        { juce::Slider::textBoxBackgroundColourId, TolvaneColours::panel },
        { juce::Slider::textBoxOutlineColourId, TolvaneColours::textDim },
        { juce::TextButton::textColourOffId, TolvaneColours::text },
        { juce::TextButton::textColourOnId, TolvaneColours::bg },
    };

    // The id is printed in hex on failure, as JUCE's headers write their colour ids.
    for (const auto& [id, colour] : registered)
        EXPECT_EQ (lookAndFeel.findColour (id), colour) << juce::String::toHexString (id);

    // The table compares against the named constants, so a changed constant would still match
    // there. These literals fix three of them by value; hot is one that the table does not use.
    EXPECT_EQ (TolvaneColours::bg, juce::Colour (0xff06070d));
    EXPECT_EQ (TolvaneColours::textDim, juce::Colour (0xff7a87a3));
    EXPECT_EQ (TolvaneColours::hot, juce::Colour (0xffff5a36));
}

TEST_F (LookAndFeelTest, BothTypefacesLoadFromMemoryWithTheirFamilyNames)
{
    juce::Label label;
    const auto regular = lookAndFeel.getLabelFont (label);
    const auto mono = lookAndFeel.getMonoFont (20.0f);

    EXPECT_EQ (regular.getTypefacePtr()->getName(), "Chakra Petch");
    EXPECT_EQ (mono.getTypefacePtr()->getName(), "VT323");
    // Neither face is installed on the machine: a system look-up by name
    // would have fallen back to another family.
    EXPECT_FALSE (juce::Font::findAllTypefaceNames().contains ("VT323"));

    // Every Spanish letter and sign of the window's texts has a glyph.
    for (const auto& font : { regular, mono })
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // The escapes are UTF-8 with two bytes to a character, so 18 bytes give the nine glyphs
        // asserted below. CharPointer_UTF8 is needed because juce::String takes a plain char
        // pointer as ASCII.
        font.getGlyphPositions (juce::String (juce::CharPointer_UTF8 ("\xc3\x91\xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\xc3\xbc\xc2\xbf\xc2\xa1")),
                                glyphs, offsets);
        // Stops on a wrong count, since the loop below would pass on an empty list.
        ASSERT_EQ (glyphs.size(), 9);
        for (auto glyph : glyphs)
        {
            juce::Path outline;
            font.getTypefacePtr()->getOutlineForGlyph (glyph, outline);
            EXPECT_FALSE (outline.isEmpty()) << font.getTypefaceName();
        }
    }
}

TEST_F (LookAndFeelTest, FontsOfTheStandardControls)
{
    juce::TextButton button ("CALIBRAR");
    juce::ComboBox box;
    juce::Label label ("x", "THRESHOLD");
    // The label's own font is ignored: every label draws in the regular face at 15.
    label.setFont (juce::Font ("Serif", 30.0f, juce::Font::bold));

    struct Case
    {
        juce::Font font;
        const char* family;
        float height;
    };
    // The button is given as 40 high and its font is still 18, while getMonoFont returns the
    // height it is asked for.
    const Case cases[] = {
        { lookAndFeel.getTextButtonFont (button, 40), "VT323", 18.0f },
        { lookAndFeel.getComboBoxFont (box), "VT323", 20.0f },
        { lookAndFeel.getLabelFont (label), "Chakra Petch", 15.0f },
        { lookAndFeel.getMonoFont (11.0f), "VT323", 11.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefacePtr()->getName(), c.family);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.family;
    }
}

TEST_F (LookAndFeelTest, WidgetFontFollowsTheParentsLookAndFeel)
{
    juce::Component parent, child, stranger;
    parent.addAndMakeVisible (child);
    parent.setLookAndFeel (&lookAndFeel);

    // child has no look and feel of its own, so the one set on parent applies through JUCE's walk
    // up the parents.
    const auto inside = widgetFont (child, 13.0f);
    EXPECT_EQ (inside.getTypefacePtr()->getName(), "VT323");
    EXPECT_FLOAT_EQ (inside.getHeight(), 13.0f);

    // stranger has neither a parent nor a look and feel, so it falls to JUCE's default: another
    // family, but still the requested height.
    const auto outside = widgetFont (stranger, 13.0f);
    EXPECT_NE (outside.getTypefacePtr()->getName(), "VT323");
    EXPECT_FLOAT_EQ (outside.getHeight(), 13.0f);

    // Detaches the fixture's object before parent is destroyed, so that no component still refers
    // to it.
    parent.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, TextButtonBackgroundFollowsTheButtonState)
{
    juce::TextButton button;
    button.setBounds (0, 0, 60, 30);

    struct Case
    {
        bool highlighted, down;
        juce::Colour fill;
    };
    // The third row sets both flags and expects the accent, so down must win over highlighted.
    const Case cases[] = {
        { false, false, TolvaneColours::panel },
        { true, false, TolvaneColours::panel.brighter (0.2f) },
        { true, true, juce::Colour (0xffe5533b) },
    };

    for (const auto& c : cases)
    {
        // Green is the background colour handed in by the caller. No case expects it, so the fill
        // has to come from the button's state instead.
        const auto image = gui::paintWith (60, 30, [&] (juce::Graphics& g) {
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::green, c.highlighted, c.down);
        });
        EXPECT_TRUE (gui::colourNear (image, 30, 15, c.fill, 1));
        // Square corners: the outline reaches the very corner pixel.
        EXPECT_GT (gui::brightness (image.getPixelAt (0, 0)), 40);
    }
}

TEST_F (LookAndFeelTest, ComboBoxArrowInTheAccent)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 30);
    const auto image = gui::paintWith (120, 30, [&] (juce::Graphics& g) {
        lookAndFeel.drawComboBox (g, 120, 30, false, 0, 0, 120, 30, box);
    });

    // Arrow centre at (w - 9, h / 2), pointing down.
    EXPECT_TRUE (gui::colourNear (image, 110, 13, TolvaneColours::accentLight, 2));
    // From the centre (111, 15) this point is 4 px right and 3 px down, where an arrow pointing
    // down has already narrowed. The sample before it, 1 px left and 2 px up, lies in the wide
    // part.
    EXPECT_TRUE (gui::colourNear (image, 115, 18, TolvaneColours::panel, 2));
    EXPECT_TRUE (gui::colourNear (image, 50, 15, TolvaneColours::panel, 1));
}
