// TolvaneLookAndFeel: hover tips.

#include "widgets/TolvaneLookAndFeel.h"

#include <cmath>

// Used both to size the tip and to draw it, so the line breaks that were measured are the ones
// painted.
juce::TextLayout TolvaneLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    // The platform's plain sans-serif: the tips are prose, and the embedded
    // faces are display fonts.
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.append (text, juce::Font (13.0f), colour);

    juce::TextLayout layout;
    // Lines are at most 340 wide and wrapped to similar lengths, which avoids a short last line.
    layout.createLayoutWithBalancedLineLengths (s, 340.0f);
    return layout;
}

juce::Rectangle<int> TolvaneLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, TolvaneColours::text);
    // Rounded up so no fraction of the text is lost. The padding must stay at least as large as
    // the insets in drawTooltip: a text 151.3 wide gives a tip of 172, of which 154 is left for
    // the text.
    const auto w = (int) std::ceil (layout.getWidth()) + 20;
    const auto h = (int) std::ceil (layout.getHeight()) + 14;

    // Open away from the nearer edges, so the tip never covers the pointer.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12
                                                                                : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6
                                                                                 : screenPos.y + 8;

    // Moves the tip inside the parent area, and shrinks it if it is larger than that area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TolvaneLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (TolvaneColours::bg.withAlpha (0.98f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (TolvaneColours::accentLight.withAlpha (0.75f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 5.0f, 1.0f);

    layoutTooltipText (text, TolvaneColours::text)
        .draw (g, { 9.0f, 6.0f, juce::jmax (0.0f, w - 18.0f), juce::jmax (0.0f, h - 12.0f) });
}
