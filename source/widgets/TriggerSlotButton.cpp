/*
 * Paints a numbered slot from its public fields and sorts mouse presses by button. Painting goes
 * from the fill through the flash and the outline to the number and the status text. The three
 * mouse handlers share rightPressActive: mouseDown sets it, and the other two read it to decide
 * whether juce::Button gets the event.
 */
#include "widgets/TriggerSlotButton.h"

#include "widgets/TolvaneLookAndFeel.h"

#include <utility>

TriggerSlotButton::TriggerSlotButton (int index)
    : juce::Button ("sample"), slotIndex (index)
{
}

void TriggerSlotButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> r (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f));
    // Width of the number column, at most 30. The status text starts from it: a slot 150 wide
    // leaves 109 for the text.
    const auto nz = juce::jlimit (0.0f, 30.0f, w - 3.0f);

    g.setColour (shouldDrawButtonAsHighlighted ? TolvaneColours::panel.brighter (0.15f) : TolvaneColours::panel);
    g.fillRoundedRectangle (r, 6.0f);

    if (flash > 0.0f)
    {
        // A full flash of 1 gives an opacity of 0.45, so the panel colour still shows through.
        g.setColour (TolvaneColours::hot.withAlpha (juce::jlimit (0.0f, 1.0f, flash * 0.45f)));
        g.fillRoundedRectangle (r, 6.0f);
    }

    // A failed load is shown even over an older sample that is still loaded.
    if (errorShown)
        g.setColour (TolvaneColours::hot);
    else if (loaded)
        g.setColour (TolvaneColours::accentLight.withAlpha (0.8f));
    else
        g.setColour (TolvaneColours::textDim.withAlpha (0.5f));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);

    g.setFont (widgetFont (*this, 24.0f));
    // Depends on loaded alone, so after a failed load over an older sample the number stays lit
    // inside a red outline.
    g.setColour (loaded ? TolvaneColours::accentLight : TolvaneColours::text);
    g.drawText (juce::String (slotIndex + 1), juce::Rectangle<float> (1.5f, 1.5f, nz, r.getHeight()),
                juce::Justification::centred, false);

    g.setFont (widgetFont (*this, 15.0f));
    g.setColour (loaded ? TolvaneColours::text : TolvaneColours::textDim);
    g.drawFittedText (statusText(),
                      juce::roundToInt (nz + 5.5f), 4,
                      juce::roundToInt (juce::jmax (0.0f, w - 3.0f - nz - 8.0f)),
                      juce::roundToInt (juce::jmax (0.0f, h - 7.0f)),
                      juce::Justification::centredLeft, 1);
}

juce::String TriggerSlotButton::statusText() const
{
    if (errorShown)
        return "ERROR AL CARGAR";
    if (loading)
        return "CARGANDO...";
    if (loaded)
        return displayName;
    return "click o arrastra";
}

void TriggerSlotButton::mouseDown (const juce::MouseEvent& e)
{
    // Set afresh on every press: a menu opened by the callback may take the
    // release of the right button away from this component.
    rightPressActive = e.mods.isRightButtonDown();

    if (rightPressActive)
    {
        // Fires on the press, not on the release, and may be left unset.
        if (onRightClick != nullptr)
            onRightClick();
        return;
    }

    juce::Button::mouseDown (e);
}

void TriggerSlotButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightPressActive)
        juce::Button::mouseDrag (e);
}

void TriggerSlotButton::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step, so the release of a right press is swallowed and the
    // flag does not outlast it.
    if (std::exchange (rightPressActive, false))
        return;

    juce::Button::mouseUp (e);
}
