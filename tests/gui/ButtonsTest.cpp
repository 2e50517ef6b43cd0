/*
 * Draws the plug-in's custom buttons into off-screen images and compares chosen pixels with the
 * colours each state should give. Tests set a button's state through its public members or toggle
 * state, paint it at a fixed size, then sample the fill, outline and text separately. Text is
 * judged by the brightest pixel of a region, because glyph edges are blended and only the core of
 * a stroke carries the full colour. The last test paints nothing and sends mouse events straight
 * to the slot button's handlers instead.
 */
#include "GuiTestSupport.h"

#include "widgets/TolvaneLangSwitch.h"
#include "widgets/TolvanePillButton.h"
#include "widgets/TriggerSlotButton.h"

using gui::LookAndFeelTest;

namespace
{
// The own buttons make paintButton public, so each state can be drawn directly.
template <typename ButtonType>
juce::Image paintButtonState (ButtonType& button, int w, int h, bool highlighted, bool down)
{
    // Hover and press are plain arguments here, so no window or real mouse is involved; the rest
    // of the state is whatever the caller left in the button.
    button.setBounds (0, 0, w, h);
    auto image = gui::blankImage (w, h);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

// Makes an event at (10, 10), inside the 300 x 46 slot, with the press position and time equal to
// the current ones. Nothing in it says down, drag or up, so one event can be passed to all three
// handlers.
juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods)
{
    const juce::Point<float> at (10.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, at, now, 1, false };
}
} // namespace

TEST_F (LookAndFeelTest, PillFillOutlineAndTextFollowItsState)
{
    TolvanePillButton pill ("CALIBRAR");
    pill.setLookAndFeel (&lookAndFeel);

    struct Case
    {
        const char* name;
        bool on, highlighted, down;
        juce::Colour fill;
    };
    // Pressing keeps the hover fill, and an active pill ignores hover. For scale, the accent at
    // 16% over black is about (41, 25, 20).
    const Case cases[] = {
        { "off", false, false, false, TolvaneColours::panel },
        { "hover", false, true, false, TolvaneColours::panel.brighter (0.15f) },
        { "down", false, true, true, TolvaneColours::panel.brighter (0.15f) },
        { "on", true, false, false, gui::overBlack (juce::Colour (0xffff9a7a).withAlpha (0.16f)) },
        { "on, hover", true, true, false, gui::overBlack (juce::Colour (0xffff9a7a).withAlpha (0.16f)) },
    };

    for (const auto& c : cases)
    {
        pill.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintButtonState (pill, 140, 28, c.highlighted, c.down);
        // Left of the centred text, inside the rounded frame.
        EXPECT_TRUE (gui::colourNear (image, 6, 14, c.fill, 1)) << c.name;

        // The text: the light accent when on, the main text colour when off.
        const auto text = gui::brightestIn (image, { 20, 4, 100, 20 });
        // The tolerance of 12 allows for strokes too thin to cover a pixel fully.
        const auto expected = c.on ? juce::Colour (0xffff9a7a) : TolvaneColours::text;
        EXPECT_LE (gui::channelDistance (text, expected), 12) << c.name << " " << text.toDisplayString (false);
    }

    // The outline: full dim grey while pressed, fainter at rest, the accent when on.
    pill.setToggleState (false, juce::dontSendNotification);
    // (70, 1) is the middle of the top edge, on the outline and away from the rounded corners.
    const auto rest = paintButtonState (pill, 140, 28, false, false).getPixelAt (70, 1);
    const auto pressed = paintButtonState (pill, 140, 28, false, true).getPixelAt (70, 1);
    EXPECT_GT (gui::brightness (pressed), gui::brightness (rest) + 20);
    pill.setToggleState (true, juce::dontSendNotification);
    const auto lit = paintButtonState (pill, 140, 28, false, false).getPixelAt (70, 1);
    // The accent has red 255 and blue 122, a gap of 133. Asking for more than 60 still passes when
    // the outline is blended with what lies beneath, while a grey would fail.
    EXPECT_GT (lit.getRed(), lit.getBlue() + 60);

    pill.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, PillNarrowerThanTenPixelsPaintsWithoutFailing)
{
    TolvanePillButton pill ("REEMPLAZAR");
    pill.setLookAndFeel (&lookAndFeel);
    // Widths shrink down to 0, where insets taken from the bounds could turn negative.
    for (int w : { 9, 4, 1, 0 })
    {
        const auto image = paintButtonState (pill, w, 28, false, false);
        // For width 0 the image is still 1 px wide, while the button's own bounds stay empty.
        EXPECT_EQ (image.getWidth(), juce::jmax (1, w));
    }
    // At 9 px the text box is empty: nothing brighter than the frame's outline.
    const auto image = paintButtonState (pill, 9, 28, false, false);
    // Rows 3 to 24 leave out the top and bottom outline but keep the sides, so the limit sits 40
    // below the text's brightness: glyph pixels would exceed it, the frame must not.
    EXPECT_LT (gui::brightness (gui::brightestIn (image, { 0, 3, 9, 22 })), gui::brightness (TolvaneColours::text) - 40);
    pill.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, LanguageSwitchLightsExactlyTheShownHalf)
{
    TolvaneLangSwitch sw;
    sw.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (sw.getName(), "language");
    EXPECT_EQ (sw.shownLanguage, 0);

    // 60 x 17 as the editor places it: pads start at x 2.5 and 31.5; the
    // samples sit left of each half's centred text.
    const auto pad = gui::over (TolvaneColours::panel, juce::Colour (0xffff9a7a).withAlpha (0.22f));
    struct Case
    {
        int language;
        bool left, right;
    };
    // 0 lights the left half and 1 the right. Values outside that pair, here 2 and -1, must light
    // neither half rather than fall back to one.
    const Case cases[] = { { 0, true, false }, { 1, false, true }, { 2, false, false }, { -1, false, false } };

    for (const auto& c : cases)
    {
        sw.shownLanguage = c.language;
        const auto image = paintButtonState (sw, 60, 17, false, false);
        // x 5 and x 34 each lie 2.5 px inside their pad (2.5 + 2.5 and 31.5 + 2.5), and row 8 is
        // the middle of the 17 rows.
        EXPECT_TRUE (gui::colourNear (image, 5, 8, c.left ? pad : TolvaneColours::panel, 2)) << c.language;
        EXPECT_TRUE (gui::colourNear (image, 34, 8, c.right ? pad : TolvaneColours::panel, 2)) << c.language;

        const auto en = gui::brightestIn (image, { 8, 3, 16, 12 });
        const auto es = gui::brightestIn (image, { 37, 3, 16, 12 });
        // Comparing two booleans checks both directions: the lit half must have accent-tinted text
        // and the other must not.
        EXPECT_EQ (en.getRed() > en.getBlue() + 40, c.left) << c.language;
        EXPECT_EQ (es.getRed() > es.getBlue() + 40, c.right) << c.language;
    }
    sw.setLookAndFeel (nullptr);
}

// Gives each slot test a fresh button with index 2, attached to the shared look and feel for the
// length of the test. The index counts from zero, so the number drawn is 3.
class SlotButton : public LookAndFeelTest
{
protected:
    TriggerSlotButton slot { 2 };

    void SetUp() override { slot.setLookAndFeel (&lookAndFeel); }
    void TearDown() override { slot.setLookAndFeel (nullptr); }

    juce::Image paintSlot (bool highlighted = false) { return paintButtonState (slot, 300, 46, highlighted, false); }
};

// The other slot tests change only the members they look at and rely on these defaults for the
// rest; the flash test, for one, needs a slot that is neither loaded nor failed.
TEST_F (SlotButton, StartsEmptyUnderItsName)
{
    EXPECT_EQ (slot.getName(), "sample");
    EXPECT_EQ (slot.slotIndex, 2);
    EXPECT_FALSE (slot.loaded || slot.loading || slot.errorShown);
    EXPECT_EQ (slot.flash, 0.0f);
    EXPECT_TRUE (slot.displayName.isEmpty());
    EXPECT_EQ (slot.onRightClick, nullptr);
}

TEST_F (SlotButton, StatusTextAndOutlineForEachState)
{
    struct Case
    {
        const char* name;
        bool loaded, loading, error;
        const char* text;
        juce::Colour outline; // at full coverage on row 1, over the half-covered fill
    };
    const auto under = gui::overBlack (TolvaneColours::panel.withAlpha (0.5f));
    const auto accentLight = juce::Colour (0xffff9a7a);
    // For the text, an error outranks loading and loading outranks the file name. The outline
    // ranks differently: an error comes first, then loaded, and loading alone changes nothing, so
    // a reloading slot keeps its accent outline.
    const Case cases[] = {
        { "empty", false, false, false, "click o arrastra", gui::over (under, TolvaneColours::textDim.withAlpha (0.5f)) },
        { "loading", false, true, false, "CARGANDO...", gui::over (under, TolvaneColours::textDim.withAlpha (0.5f)) },
        { "loaded", true, false, false, "snare_01.wav", gui::over (under, accentLight.withAlpha (0.8f)) },
        { "reloading", true, true, false, "CARGANDO...", gui::over (under, accentLight.withAlpha (0.8f)) },
        { "failed over an older sample", true, false, true, "ERROR AL CARGAR", TolvaneColours::hot },
        { "failed while loading again", true, true, true, "ERROR AL CARGAR", TolvaneColours::hot },
        { "failed, empty", false, false, true, "ERROR AL CARGAR", TolvaneColours::hot },
    };

    for (const auto& c : cases)
    {
        slot.loaded = c.loaded;
        slot.loading = c.loading;
        slot.errorShown = c.error;
        // Set in every case, so the rows also prove that the name stays hidden unless the slot is
        // loaded, idle and without error.
        slot.displayName = "snare_01.wav";
        EXPECT_EQ (slot.statusText(), c.text) << c.name;

        const auto image = paintSlot();
        EXPECT_TRUE (gui::colourNear (image, 150, 1, c.outline, 3)) << c.name;

        // Number "3" in the number zone; the status text right of it.
        const auto number = gui::brightestIn (image, { 3, 5, 28, 36 });
        const auto status = gui::brightestIn (image, { 36, 5, 250, 36 });
        // Text colours depend on `loaded` alone. A failed load over an older sample therefore
        // keeps the accent number and bright status, while a failure in an empty slot shows a dim
        // status.
        if (c.loaded)
        {
            EXPECT_LE (gui::channelDistance (number, accentLight), 12) << c.name << number.toDisplayString (false);
            EXPECT_LE (gui::channelDistance (status, TolvaneColours::text), 12) << c.name << status.toDisplayString (false);
        }
        else
        {
            EXPECT_LE (gui::channelDistance (number, TolvaneColours::text), 12) << c.name << number.toDisplayString (false);
            EXPECT_LE (gui::channelDistance (status, TolvaneColours::textDim), 12) << c.name << status.toDisplayString (false);
        }
    }
}

TEST_F (SlotButton, FlashTintsTheWholeBoxRed)
{
    struct Case
    {
        float flash;
        float alpha;
    };
    // Alpha is 0.45 times the flash, limited to 0..1: 0.5 gives 0.225, 3 would give 1.35 and stops
    // at 1, and -1 stops at 0.
    const Case cases[] = { { 0.0f, 0.0f }, { 1.0f, 0.45f }, { 0.5f, 0.225f }, { 0.1f, 0.045f }, { 3.0f, 1.0f }, { -1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        slot.flash = c.flash;
        const auto image = paintSlot();
        const auto expected = gui::over (TolvaneColours::panel, TolvaneColours::hot.withAlpha (c.alpha));
        // Inside the box, clear of both texts.
        EXPECT_TRUE (gui::colourNear (image, 290, 23, expected, 2)) << c.flash;
        EXPECT_TRUE (gui::colourNear (image, 150, 40, expected, 2)) << c.flash;
    }

    // The flash has to be off here, or its tint would cover the hover fill being checked.
    slot.flash = 0.0f;
    EXPECT_TRUE (gui::colourNear (paintSlot (true), 290, 23, TolvaneColours::panel.brighter (0.15f), 1));
}

TEST_F (SlotButton, RightPressCallsOnlyOnRightClick)
{
    int rightClicks = 0, clicks = 0;
    slot.onClick = [&] { ++clicks; };
    slot.setTriggeredOnMouseDown (true); // so that a press that reached the button would click at once
    slot.setBounds (0, 0, 300, 46);
    slot.setVisible (true); // an invisible button ignores presses anyway

    const auto right = pressOn (slot, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    const auto left = pressOn (slot, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));

    // No callback yet: nothing happens at all.
    slot.mouseDown (right);
    // The drag is sent as well because the base button's mouseDrag works out the down state anew,
    // so blocking the press alone would not be enough.
    slot.mouseDrag (right);
    EXPECT_FALSE (slot.isDown());
    slot.mouseUp (right);
    EXPECT_EQ (clicks, 0);

    slot.onRightClick = [&] { ++rightClicks; };
    slot.mouseDown (right);
    // The callback runs on the press itself; the count staying at 1 after the release below shows
    // that it does not run twice.
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (slot.isDown());
    slot.mouseDrag (right);
    EXPECT_FALSE (slot.isDown());
    slot.mouseUp (right);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);

    // A right press whose release went elsewhere (to a menu) does not swallow
    // the next left press.
    slot.mouseDown (right);
    // With triggering on mouse down, this press clicks at once, so no release is needed before
    // counting.
    slot.mouseDown (left);
    EXPECT_EQ (clicks, 1);
    // One call from the complete right click and one from the unreleased press; the left press
    // adds none.
    EXPECT_EQ (rightClicks, 2);
}
