/*
 * One paint routine draws a two-part switch and picks the lit half from shownLanguage, not from
 * the button's own toggle state.
 */
#include "widgets/TolvaneLangSwitch.h"

#include "widgets/TolvaneLookAndFeel.h"

TolvaneLangSwitch::TolvaneLangSwitch()
    : juce::Button ("language")
{
}

void TolvaneLangSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    // The 1 px inset keeps the whole outline, half of which falls outside the frame, within the
    // component.
    const auto dw = juce::jmax (0.0f, (float) getWidth() - 2.0f);
    const auto dh = juce::jmax (0.0f, (float) getHeight() - 2.0f);
    const auto hw = dw / 2.0f;
    const juce::Rectangle<float> frame (1.0f, 1.0f, dw, dh);

    g.setColour (shouldDrawButtonAsHighlighted ? TolvaneColours::panel.brighter (0.15f) : TolvaneColours::panel);
    g.fillRoundedRectangle (frame, 4.0f);

    g.setFont (widgetFont (*this, 13.0f));

    const auto drawHalf = [&] (const char* name, bool lit, juce::Rectangle<float> pad, juce::Rectangle<float> textArea)
    {
        if (lit)
        {
            g.setColour (TolvaneColours::accentLight.withAlpha (0.22f));
            g.fillRoundedRectangle (pad, 3.0f);
        }

        g.setColour (lit ? TolvaneColours::accentLight : TolvaneColours::textDim);
        g.drawText (name, textArea, juce::Justification::centred, false);
    };

    // The tinted pad lies 1.5 px inside its half, so it clears the outline: a 42 px wide switch
    // has halves of 20 and pads of 17. The label is centred in the full half.
    const auto padHeight = juce::jmax (0.0f, dh - 3.0f);
    drawHalf ("EN", shownLanguage == 0, { 2.5f, 2.5f, juce::jmax (0.0f, hw - 3.0f), padHeight }, { 1.0f, 1.0f, hw, dh });
    drawHalf ("ES", shownLanguage == 1, { hw + 2.5f, 2.5f, juce::jmax (0.0f, dw - hw - 3.0f), padHeight },
              { hw + 1.0f, 1.0f, dw - hw, dh });

    g.setColour (TolvaneColours::textDim.withAlpha (0.55f));
    g.drawRoundedRectangle (frame, 4.0f, 1.0f);
}
