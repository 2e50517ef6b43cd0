/*
 * Styles buttons, toggles, combo boxes and labels with flat panels, the shared colours and two
 * embedded typefaces. The constructor publishes the accent, creates the typefaces and registers
 * the colour ids; the drawing methods then read the shared colours directly or, for labels, look
 * them up by id. makeFont is the one route here from a typeface to a font. Labels are laid out by
 * fitText, and layoutLabelText returns the same glyphs that drawLabel paints.
 */
#include "widgets/TolvaneLookAndFeel.h"

#include "widgets/EmbeddedFonts.h"

#include <cmath>

TolvaneLookAndFeel::TolvaneLookAndFeel (const TolvaneAccent& accent)
{
    // These are globals, so the instance built last sets the accent for all. They are written
    // before the colour ids below, which take a copy of the accent.
    TolvaneColours::accentLight = accent.light;
    TolvaneColours::accent = accent.main;
    TolvaneColours::accentMid = accent.mid;

    // The font data is compiled in (the build fails without it), so these
    // never touch the file system.
    const auto regular = EmbeddedFonts::chakraPetchRegular();
    const auto mono = EmbeddedFonts::vt323Regular();
    regularTypeface = juce::Typeface::createSystemTypefaceFor (regular.data, regular.size);
    monoTypeface = juce::Typeface::createSystemTypefaceFor (mono.data, mono.size);

    setColour (juce::ResizableWindow::backgroundColourId, TolvaneColours::bg);
    setColour (juce::Label::textColourId, TolvaneColours::text);
    setColour (juce::ComboBox::backgroundColourId, TolvaneColours::panel);
    setColour (juce::ComboBox::textColourId, TolvaneColours::text);
    setColour (juce::ComboBox::outlineColourId, TolvaneColours::textDim);
    setColour (juce::PopupMenu::backgroundColourId, TolvaneColours::panel);
    setColour (juce::PopupMenu::textColourId, TolvaneColours::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, TolvaneColours::accent);
    setColour (juce::Slider::textBoxTextColourId, TolvaneColours::text);
    setColour (juce::Slider::textBoxBackgroundColourId, TolvaneColours::panel);
    setColour (juce::Slider::textBoxOutlineColourId, TolvaneColours::textDim);
    setColour (juce::TextButton::textColourOffId, TolvaneColours::text);
    setColour (juce::TextButton::textColourOnId, TolvaneColours::bg);
}

juce::Font TolvaneLookAndFeel::makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    // A typeface that could not be created leaves the default font at the asked height, so text
    // still shows.
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
}

juce::Font TolvaneLookAndFeel::getMonoFont (float height) const
{
    return makeFont (monoTypeface, height);
}

//==============================================================================
void TolvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();

    // Down is tested first, as a pressed button is normally under the mouse too.
    if (shouldDrawButtonAsDown)
        g.setColour (TolvaneColours::accent);
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (TolvaneColours::panel.brighter (0.2f));
    else
        g.setColour (TolvaneColours::panel);

    g.fillRect (bounds);
    g.setColour (TolvaneColours::textDim);
    g.drawRect (bounds, 1.0f);
}

juce::Font TolvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getMonoFont (18.0f);
}

void TolvaneLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The button's own text is ignored: the word tells what pressing it undoes.
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto m = juce::jmin (w, h);
    // At 100 x 30 the dot is 20 x 20 at (5, 5) and the word starts at 34, 62 px wide. A tiny
    // button clamps the sizes to 0.
    const juce::Rectangle<float> dot (5.0f, 5.0f, juce::jmax (0.0f, m - 10.0f), juce::jmax (0.0f, h - 10.0f));

    const bool bypassed = button.getToggleState();
    juce::String word;

    if (bypassed)
    {
        g.setColour (TolvaneColours::textDim);
        g.fillEllipse (dot);
        word = "BYPASS";
    }
    else
    {
        // About a 2.1 s period, alpha between 0.1 and 1.0.
        const auto t = pulseClockMs != nullptr ? pulseClockMs() : juce::Time::getMillisecondCounterHiRes();
        // This reads the clock but asks for no repaint, so the pulse moves only as often as the
        // button is repainted. A set pulseClockMs replaces the system timer.
        g.setColour (TolvaneColours::hot.withAlpha ((float) (0.55 + 0.45 * std::sin (t * 0.003))));
        g.fillEllipse (dot);
        // Back to a solid colour, so the word does not pulse with the dot.
        g.setColour (TolvaneColours::text);
        word = "REC";
    }

    g.setFont (getMonoFont (18.0f));
    g.drawText (word, juce::Rectangle<float> (m + 4.0f, 0.0f, juce::jmax (0.0f, w - m - 8.0f), h),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void TolvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);

    g.setColour (TolvaneColours::panel);
    g.fillRect (bounds);
    g.setColour (box.isMouseOver (false) ? TolvaneColours::accentMid : TolvaneColours::textDim);
    g.drawRect (bounds, 1.0f);

    // The arrow sits in the middle of the last 18 px: at width 100 its tip is at x = 91. The
    // button rectangle passed in is not used.
    const auto a = juce::jmin (w, 18.0f);
    const auto cx = w - a / 2.0f;
    const auto cy = h / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 3.0f, cx + 4.0f, cy - 3.0f, cx, cy + 4.0f);
    g.setColour (TolvaneColours::accentLight);
    g.fillPath (arrow);
}

juce::Font TolvaneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getMonoFont (20.0f);
}

//==============================================================================
juce::Font TolvaneLookAndFeel::getLabelFont (juce::Label&)
{
    // Every label, whatever font its creator gave it.
    return makeFont (regularTypeface, 15.0f);
}

FittedText TolvaneLookAndFeel::layoutLabelText (juce::Label& label)
{
    // Text is fitted to what the border leaves of the label, not to its full bounds.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    return fitText (label.getText(), getLabelFont (label), area, label.getJustificationType(), labelFloorHeight);
}

void TolvaneLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

    // While the label is being edited its text is not drawn, as the editor on top shows it.
    if (! label.isBeingEdited())
    {
        const auto text = layoutLabelText (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        text.glyphs.draw (g);
        // Set after the glyphs, which take the text colour: the drawRect below uses whatever
        // colour is current.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}
