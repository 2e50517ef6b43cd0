/*
 * Paints a rounded button from its toggle state first, and from hover or press only while it is
 * off. The fill goes down first, then the outline, then the caption, all sized from the current
 * bounds. The caption's font comes from widgetFont, so it follows the look and feel in force.
 */
#include "widgets/TolvanePillButton.h"

#include "widgets/TolvaneLookAndFeel.h"

TolvanePillButton::TolvanePillButton (const juce::String& buttonText)
    : juce::Button (buttonText)
{
}

void TolvanePillButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The one-pixel margin leaves room for the outer half of the outline, 0.8 when the button is
    // on.
    const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
    const bool on = getToggleState();

    if (on)
        g.setColour (TolvaneColours::accentLight.withAlpha (0.16f));
    else
        g.setColour (shouldDrawButtonAsHighlighted ? TolvaneColours::panel.brighter (0.15f) : TolvaneColours::panel);
    g.fillRoundedRectangle (r, 5.0f);

    // A push button never turns on, so only its outline answers a press.
    if (on)
    {
        g.setColour (TolvaneColours::accentLight);
        g.drawRoundedRectangle (r, 5.0f, 1.6f);
    }
    else
    {
        g.setColour (TolvaneColours::textDim.withAlpha (shouldDrawButtonAsDown ? 1.0f : 0.55f));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }

    g.setFont (widgetFont (*this, 15.0f));
    g.setColour (on ? TolvaneColours::accentLight : TolvaneColours::text);
    // A caption too long for the box ends in an ellipsis.
    g.drawText (getButtonText(),
                juce::Rectangle<float> (5.0f, 1.0f, juce::jmax (0.0f, w - 10.0f), juce::jmax (0.0f, h - 2.0f)),
                juce::Justification::centred, true);
}
