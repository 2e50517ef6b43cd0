// tolvane-lookbook OUT.png
// Paints every own widget and every control the look and feel draws, in each
// of its states, side by side on the product's panel, into one PNG: the page
// to look at after touching anything visual.

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TipTexts.h"
#include "lookbook/MonitorLookbook.h"
#include "widgets/TolvaneLadderMeter.h"
#include "widgets/TolvaneLangSwitch.h"
#include "widgets/TolvaneLogo.h"
#include "widgets/TolvaneLookAndFeel.h"
#include "widgets/TolvanePillButton.h"
#include "widgets/TolvaneVuArc.h"
#include "widgets/TriggerSlotButton.h"

#include <functional>
#include <iostream>

namespace
{
// Sized from the layout in paint(): the right column starts at 702 and is 648 wide, so it ends at
// 1350, which leaves the same 30 px margin as on the left. The monitor block ends at 1044 + 1110 =
// 2154, 16 px above the bottom edge. Moving or growing a section means checking these two numbers.
constexpr int pageWidth = 1380;
constexpr int pageHeight = 2170;

// Holds the look and feel and an off-screen root component. Nothing is ever put on a desktop: each
// helper builds its widgets as locals, sets their state, and draws them into the page through
// paintAt, in one pass and on one thread.
class LookBook
{
public:
    LookBook()
    {
        // Frozen at the brightest moment of the pulse, so the page repeats.
        lookAndFeel.pulseClockMs = [] { return 523.5988; };
        // Children without a look and feel of their own search up their parents, so setting it on
        // the root is enough for every widget that paintAt adds.
        root.setLookAndFeel (&lookAndFeel);
    }

    // Detaches the look and feel while both members are still alive, since JUCE expects no
    // component to be using one when it is destroyed.
    ~LookBook() { root.setLookAndFeel (nullptr); }

    juce::Image paint()
    {
        // The last argument clears the image to transparent, so nothing undefined lies under what
        // follows. The order then matters: fill, panel, rails, screws, and the sections on top.
        juce::Image page (juce::Image::ARGB, pageWidth, pageHeight, true);
        juce::Graphics g (page);
        g.fillAll (TolvaneColours::bg);

        const auto whole = page.getBounds().toFloat();
        TolvaneLookAndFeel::drawPanelBackground (g, whole, 14.0f);
        TolvaneLookAndFeel::drawSideRails (g, whole);
        TolvaneLookAndFeel::drawCornerScrews (g, whole, 12.0f);

        // Two columns, 30 to 690 and 702 to 1350, with 12 px between boxes in both directions.
        // Each y is the box above plus its height plus 12: the pills end at 100 + 120 = 220, so
        // the slots start at 232. Both columns end at 1032, which lets the monitor span the full
        // width from 1044.
        brand (g, { 40, 24, 700, 60 });
        pills (g, { 30, 100, 660, 120 });
        slots (g, { 30, 232, 660, 330 });
        language (g, { 30, 574, 660, 84 });
        standardControls (g, { 30, 670, 660, 140 });
        tooltip (g, { 30, 822, 660, 210 });
        knobs (g, { 702, 100, 648, 200 });
        faders (g, { 702, 312, 648, 330 });
        meters (g, { 702, 654, 648, 378 });
        // The three lambdas capture this and live in a temporary LookbookTools that is gone once
        // the call returns, so they are for use during the call and must not be stored.
        paintHitMonitor (g, { 30, 1044, 1320, 1110 },
                         { [this] (auto& pg, auto a, const auto& title, bool h) { section (pg, a, title, h); },
                           [this] (auto& pg, const auto& text, auto a) { caption (pg, text, a); },
                           [this] (auto& pg, auto& c, auto a) { place (pg, c, a); } });
        return page;
    }

private:
    // Declared before root, so it is destroyed after it.
    TolvaneLookAndFeel lookAndFeel { TolvaneAccent::product() };
    juce::Component root;

    void section (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, bool highlighted)
    {
        // The box is drawn first and the title over it. The title takes the strip from 6 to 22 px
        // below the top edge, so a section's contents have to start below that; the highest one
        // here starts at 26.
        TolvaneLookAndFeel::drawSectionBox (g, area.toFloat(), highlighted, 8.0f);
        g.setColour (TolvaneColours::text);
        g.setFont (lookAndFeel.getMonoFont (18.0f));
        g.drawText ("[ " + title + " ]", area.reduced (10, 6).removeFromTop (16), juce::Justification::centredLeft);
    }

    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
    {
        g.setColour (TolvaneColours::textDim);
        g.setFont (lookAndFeel.getMonoFont (15.0f));
        // The last argument lets text too wide for its area end in an ellipsis.
        g.drawText (text, area, juce::Justification::centred, true);
    }

    // Paints a component as a child of the look book's root, so that it
    // finds the look and feel through its parent as in the editor, clipped as
    // the parent clips a child (a widget may fill its whole clip).
    void paintAt (juce::Graphics& g, juce::Component& c, juce::Rectangle<int> area,
                  const std::function<void (juce::Graphics&)>& paint)
    {
        // The root does not own the child: a component removes itself from its parent when it is
        // destroyed, so callers can pass locals. The test skips the add when the same component is
        // placed again. addChildComponent leaves it invisible, which does not matter because it is
        // painted by a direct call.
        if (c.getParentComponent() != &root)
            root.addChildComponent (c);
        // Only the size counts for the component's layout; its position on the page comes from the
        // graphics origin below.
        c.setBounds (area.withZeroOrigin());
        juce::Graphics::ScopedSaveState state (g);
        // Clip first, then move the origin, because the area is in page coordinates. The other way
        // round, an area at (30, 100) would be clipped at (60, 200). The saved state undoes both
        // on return.
        g.reduceClipRegion (area);
        g.setOrigin (area.getPosition());
        paint (g);
    }

    void place (juce::Graphics& g, juce::Component& c, juce::Rectangle<int> area)
    {
        // Paints the component with its child components, which is how a slider's text box gets
        // onto the page. False keeps the component's own alpha in effect.
        paintAt (g, c, area, [&c] (juce::Graphics& cg) { c.paintEntireComponent (cg, false); });
    }

    // Buttons are drawn directly, to show the hover and pressed states.
    template <typename ButtonType>
    void placeButton (juce::Graphics& g, ButtonType& b, juce::Rectangle<int> area, bool highlighted, bool down)
    {
        // A template because juce::Button declares paintButton protected: the call has to go
        // through a concrete type that makes it public. Child components of the button are not
        // painted this way.
        paintAt (g, b, area, [&] (juce::Graphics& bg) { b.paintButton (bg, highlighted, down); });
    }

    void brand (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto square = TolvaneLogo::squareMark();
        const auto wide = TolvaneLogo::wordMark();
        auto x = area.getX();
        // The mark is a square as high as the area, 60 px here, so the word mark starts at 40 + 60
        // + 8 = 108 and the text at 108 + 200 + 18 = 326.
        g.drawImage (square, juce::Rectangle<int> (x, area.getY(), area.getHeight(), area.getHeight()).toFloat(),
                     juce::RectanglePlacement::centred);
        x += area.getHeight() + 8;
        g.drawImage (wide, juce::Rectangle<int> (x, area.getY() + 7, 200, area.getHeight() - 14).toFloat(),
                     juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        x += 200 + 18;
        g.setColour (TolvaneColours::accentLight);
        g.setFont (lookAndFeel.getMonoFont (22.0f));
        g.drawText ("TRIGGER", juce::Rectangle<int> (x, area.getY(), area.getRight() - x, area.getHeight()),
                    juce::Justification::centredLeft, true);
        caption (g, "look book", { area.getRight() - 120, area.getY(), 120, area.getHeight() });
    }

    void pills (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "TolvanePillButton", false);
        struct State
        {
            const char* name;
            bool on, highlighted, down;
        };
        // Down comes with highlighted, as a button pressed by the mouse is also under it.
        const State states[] = { { "off", false, false, false },
                                 { "on", true, false, false },
                                 { "hover", false, true, false },
                                 { "down", false, true, true } };
        auto x = area.getX() + 14;
        for (const auto& s : states)
        {
            TolvanePillButton pill (s.on ? "VELOCITY FIJA" : "CALIBRAR");
            // dontSendNotification sets the state without calling listeners, as for the other
            // controls on this page.
            pill.setToggleState (s.on, juce::dontSendNotification);
            placeButton (g, pill, { x, area.getY() + 36, 148, 28 }, s.highlighted, s.down);
            caption (g, s.name, { x, area.getY() + 70, 148, 18 });
            x += 160;
        }
        // The extreme case: a pill far narrower than its text, to see that drawing copes with
        // almost no width.
        TolvanePillButton narrow ("REEMPLAZAR");
        placeButton (g, narrow, { area.getX() + 14, area.getY() + 92, 9, 22 }, false, false);
        caption (g, "9 px wide", { area.getX() + 28, area.getY() + 94, 80, 18 });
    }

    void slots (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "TriggerSlotButton", true);
        struct State
        {
            const char* name;
            bool loaded, loading, error;
            float flash;
            bool highlighted;
        };
        // Seven rows of 42 px from an offset of 30: the last slot ends at 30 + 6 * 42 + 38 = 320,
        // inside the 330 px box. An eighth state needs a higher box, and everything below it
        // moved.
        const State states[] = {
            { "empty", false, false, false, 0.0f, false },
            { "loading", false, true, false, 0.0f, false },
            { "loaded", true, false, false, 0.0f, false },
            { "loaded, hover", true, false, false, 0.0f, true },
            { "error over an older sample", true, false, true, 0.0f, false },
            { "flashing (1.0)", true, false, false, 1.0f, false },
            { "flash fading (0.4)", true, false, false, 0.4f, false },
        };
        auto y = area.getY() + 30;
        int index = 0;
        for (const auto& s : states)
        {
            TriggerSlotButton slot (index++);
            // The same long name in every row, the empty one included, so that rows differ only in
            // index and flags and the text is tested for fit.
            slot.displayName = "Golpe_v3_rr2_caja_de_madera.wav";
            slot.loaded = s.loaded;
            slot.loading = s.loading;
            slot.errorShown = s.error;
            slot.flash = s.flash;
            placeButton (g, slot, { area.getX() + 14, y, 400, 38 }, s.highlighted, false);
            caption (g, s.name, { area.getX() + 424, y, 230, 38 });
            y += 42;
        }
    }

    void language (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "TolvaneLangSwitch", false);
        auto x = area.getX() + 20;
        // Only the first pair spells out its type; the others are converted to it. The value 2
        // stands for a language that is neither of the two.
        for (const auto& [language, name] : { std::pair { 0, "EN" }, { 1, "ES" }, { 2, "neither" } })
        {
            TolvaneLangSwitch sw;
            sw.shownLanguage = language;
            placeButton (g, sw, { x, area.getY() + 34, 60, 17 }, false, false);
            caption (g, name, { x - 20, area.getY() + 56, 100, 18 });
            x += 130;
        }
        TolvaneLangSwitch hover;
        placeButton (g, hover, { x, area.getY() + 34, 60, 17 }, true, false);
        caption (g, "hover", { x - 20, area.getY() + 56, 100, 18 });
    }

    void standardControls (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "framework controls", false);
        const auto top = area.getY() + 30;

        // One toggle off and one on, both without text.
        juce::ToggleButton rec, bypass;
        bypass.setToggleState (true, juce::dontSendNotification);
        place (g, rec, { area.getX() + 14, top, 110, 38 });
        place (g, bypass, { area.getX() + 14, top + 44, 110, 38 });

        juce::ComboBox box;
        // Item IDs start at 1 because JUCE keeps 0 for "nothing selected".
        box.addItem ("Reemplazar", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        place (g, box, { area.getX() + 150, top, 160, 26 });

        juce::TextButton button ("ABRIR");
        place (g, button, { area.getX() + 150, top + 40, 100, 26 });
        // The pressed state is drawn by calling the look and feel directly. This button never
        // joins the root, so it could not find the look and feel by itself, and it needs its
        // bounds set first because the drawing works from the button's size.
        juce::TextButton down ("ABRIR");
        down.setBounds (0, 0, 100, 26);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin ({ area.getX() + 260, top + 40 });
            lookAndFeel.drawButtonBackground (g, down, {}, true, true);
            lookAndFeel.drawButtonText (g, down, true, true);
        }

        juce::Label label ("", "[ DETECCION ]");
        label.setFont (juce::Font ("Serif", 30.0f, juce::Font::bold)); // ignored: labels are Chakra Petch 15
        place (g, label, { area.getX() + 380, top, 260, 24 });
        juce::Label dim ("", "Umbral ajustado: -31.5 dB");
        dim.setColour (juce::Label::textColourId, TolvaneColours::textDim);
        place (g, dim, { area.getX() + 380, top + 28, 260, 24 });
        // The literal is split after the escapes because a hex escape takes in every hex digit
        // that follows: "\xbf" joined to "Ca" would be read as one longer number. CharPointer_UTF8
        // tells JUCE how to read the bytes.
        juce::Label spanish ("", juce::String (juce::CharPointer_UTF8 ("\xc2\xbf" "Ca\xc3\xb1" "o? Se\xc3\xb1" "al d\xc3\xa9" "bil \xc2\xa1" "revisa!")));
        place (g, spanish, { area.getX() + 380, top + 56, 260, 24 });
    }

    void tooltip (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "tooltip", false);
        // The window's own tips, with the Spanish accents.
        auto x = area.getX() + 14;
        for (const auto& tip : { tipEnglish (TipKey::threshold), tipSpanish (TipKey::calibrate) })
        {
            // Only the width and height are used. The huge parent area keeps the tip's size and
            // place from being limited by a screen edge.
            const auto bounds = lookAndFeel.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 10000, 10000 });
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin ({ x, area.getY() + 34 });
            lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
            // Tips are as wide as their text makes them, so the next one starts from the measured
            // width.
            x += bounds.getWidth() + 12;
        }
    }

    void knobs (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "rotary knob", true);
        auto x = area.getX() + 20;
        // Both ends and the middle of the range, where a wrong pointer angle shows most easily.
        for (const auto value : { 0.0, 0.5, 1.0 })
        {
            juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 54, 16);
            knob.setRange (0.0, 1.0);
            knob.setNumDecimalPlacesToDisplay (2);
            knob.setValue (value, juce::dontSendNotification);
            juce::Label name ("", "THRESHOLD");
            name.setJustificationType (juce::Justification::centred);
            name.setColour (juce::Label::textColourId, TolvaneColours::textDim);
            place (g, name, { x - 10, area.getY() + 30, 74, 16 });
            // Of the 72 px height the text box takes 16, which leaves 56 for a dial 54 wide.
            place (g, knob, { x, area.getY() + 46, 54, 72 });
            caption (g, juce::String (value, 1), { x, area.getY() + 122, 54, 18 });
            x += 100;
        }
        // A large one, to see the scale, the shading and the pointer.
        juce::Slider big (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        big.setRange (0.0, 10.0);
        big.setValue (3.5, juce::dontSendNotification);
        place (g, big, { x + 20, area.getY() + 26, 160, 160 });
        // Keeps the default range and value; only the tiny size is of interest here.
        juce::Slider tiny (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        place (g, tiny, { x + 200, area.getY() + 90, 5, 5 });
        caption (g, "5 px", { x + 190, area.getY() + 100, 40, 18 });
    }

    void faders (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "fader (-24..+12 dB)", false);
        auto x = area.getX() + 20;
        // On the linear -24 to +12 range, 0 dB lies at 24 / 36, two thirds of the way up, -24 at
        // the bottom and 6 at 30 / 36.
        for (const auto value : { 0.0, -24.0, 6.0 })
        {
            juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
            fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
            fader.setRange (-24.0, 12.0, 0.1);
            fader.setValue (value, juce::dontSendNotification);
            place (g, fader, { x, area.getY() + 30, 76, 270 });
            caption (g, juce::String (value, 1) + " dB", { x, area.getY() + 302, 76, 18 });
            x += 110;
        }
        // A range that starts at zero, to compare with the faders whose zero lies inside the
        // travel.
        juce::Slider unipolar (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        unipolar.setRange (0.0, 1.0);
        unipolar.setValue (0.7, juce::dontSendNotification);
        place (g, unipolar, { x, area.getY() + 30, 76, 270 });
        caption (g, "0..1", { x, area.getY() + 302, 76, 18 });
    }

    void meters (juce::Graphics& g, juce::Rectangle<int> area)
    {
        section (g, area, "meters", true);
        auto x = area.getX() + 24;
        // From near silence to above 0 dB. Each level gets fresh meters with the value written
        // straight into them, so no earlier level can leave a trace.
        for (const auto db : { -100.0f, -20.0f, -4.0f, -1.0f, 2.0f })
        {
            TolvaneLadderMeter ladder;
            ladder.levelDb = db;
            // Centred over the arcs: 38 + 16 / 2 = 46, half of the small arc's 92. The large arc
            // starts 6 px further left and is 12 px wider for the same reason.
            place (g, ladder, { x + 38, area.getY() + 30, 16, 230 });

            TolvaneVuArc vu;
            vu.levelDb = db;
            place (g, vu, { x, area.getY() + 270, 92, 34 });
            TolvaneVuArc bigVu;
            bigVu.levelDb = db;
            place (g, bigVu, { x - 6, area.getY() + 308, 104, 44 });
            caption (g, juce::String (db, 0) + " dB", { x, area.getY() + 354, 92, 18 });
            x += 122;
        }
    }
};
} // namespace

// Exit codes: 0 when the page is written, 1 when writing fails, 2 for wrong usage.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tolvane-lookbook OUT.png\n";
        return 2;
    }

    // JUCE has to be initialised before any component or font is made, and this object outlives
    // all of them.
    juce::ScopedJuceInitialiser_GUI gui;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // The LookBook is a temporary that is gone after this statement; the image is reference
    // counted and stays valid.
    const auto page = LookBook().paint();

    out.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file writes at its end, so without the delete a new page
    // would be appended to the old PNG.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    // The stream is tested first, so nothing is written to one that failed to open. Failures of
    // the two steps above also surface here.
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (page, stream))
    {
        std::cerr << "tolvane-lookbook: could not write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << out.getFullPathName() << "\n";
    return 0;
}
