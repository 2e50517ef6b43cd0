// TolvaneLookAndFeel: the editor's background, drawn to look like a
// rack-mounted hardware panel.

#include "widgets/TolvaneLookAndFeel.h"

namespace
{
// The border shade shared by the panel outline and by section boxes that are not highlighted.
const juce::Colour panelEdge { 0xff2a2e3d };

// Draws a faint light line just under the top edge. It is shortened by cornerSize at both ends so
// that it stays on the straight part of the edge and off the rounded corners. Both callers draw it
// last, over their fill and outline.
void drawTopHighlight (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (area.getX() + cornerSize, area.getY() + 1.0f, area.getRight() - cornerSize, area.getY() + 1.0f, 1.0f);
}
} // namespace

void TolvaneLookAndFeel::drawPanelBackground (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // An empty area would give the gradients no length.
    if (area.isEmpty())
        return;

    juce::ColourGradient body (juce::Colour (0xff1c1f2b), area.getX(), area.getY(),
                               juce::Colour (0xff14161f), area.getX(), area.getBottom(), false);
    // The end colour is reached at 0.6 of the height, so the rest stays flat: on a panel 500 high
    // the shading stops 300 below the top.
    body.addColour (0.6, juce::Colour (0xff14161f));
    g.setGradientFill (body);
    g.fillRoundedRectangle (area, cornerSize);

    juce::ColourGradient sheen (juce::Colours::transparentWhite, area.getTopLeft(),
                                juce::Colours::transparentWhite, area.getBottomRight(), false);
    // The clear stops at 0.42 and 0.58 hold the white to a narrow diagonal band; without them it
    // would fade all the way out to both corners.
    sheen.addColour (0.42, juce::Colours::transparentWhite);
    sheen.addColour (0.5, juce::Colours::white.withAlpha (0.05f));
    sheen.addColour (0.58, juce::Colours::transparentWhite);
    g.setGradientFill (sheen);
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (panelEdge);
    // A stroke is centred on its path, so the half-pixel inset keeps the whole one-pixel line
    // inside the area.
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
    drawTopHighlight (g, area, cornerSize);
}

void TolvaneLookAndFeel::drawSectionBox (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted,
                                         float cornerSize)
{
    g.setColour (highlighted ? TolvaneColours::accent.withAlpha (0.1f) : juce::Colours::white.withAlpha (0.015f));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // Must come before the edge line, which covers its outer part at the top and leaves a dark
    // inner shadow there. Being shifted down and two pixels wide, it reaches 1.5 pixels below the
    // area.
    g.drawRoundedRectangle (area.reduced (0.5f).translated (0.0f, 1.0f), cornerSize, 2.0f);

    g.setColour (highlighted ? TolvaneColours::accent.withAlpha (0.3f) : panelEdge);
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
    drawTopHighlight (g, area, cornerSize);
}

void TolvaneLookAndFeel::drawCornerScrews (juce::Graphics& g, juce::Rectangle<float> area, float inset)
{
    constexpr float size = 13.0f;
    // Reach of the cross along each axis: its tips lie about 5.9 from the centre, inside the
    // head's radius of 6.5.
    constexpr float arm = 4.16f;
    // Top-left corners of the heads, hence the extra size on the right and bottom. With a right
    // edge at 400 and an inset of 10, a head spans 377 to 390.
    const juce::Point<float> heads[] = {
        { area.getX() + inset, area.getY() + inset },
        { area.getRight() - inset - size, area.getY() + inset },
        { area.getX() + inset, area.getBottom() - inset - size },
        { area.getRight() - inset - size, area.getBottom() - inset - size },
    };

    for (const auto& s : heads)
    {
        // Radial, with its bright centre up and left of the middle, so the head looks lit from the
        // upper left.
        juce::ColourGradient metal (juce::Colour (0xff6a7186), s.x + 4.16f, s.y + 3.64f,
                                    juce::Colour (0xff0e0f14), s.x + size, s.y + size, true);
        metal.addColour (0.55, juce::Colour (0xff363b4a));
        g.setGradientFill (metal);
        g.fillEllipse (s.x, s.y, size, size);

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (s.x, s.y, size, size, 1.0f);

        const auto c = s + juce::Point<float> (size / 2.0f, size / 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawLine (c.x - arm, c.y - arm, c.x + arm, c.y + arm, 1.0f);
        g.drawLine (c.x - arm, c.y + arm, c.x + arm, c.y - arm, 1.0f);
    }
}

void TolvaneLookAndFeel::drawSideRails (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Each rail straddles an outer edge, half of it outside the area.
    const auto h = juce::jmax (0.0f, area.getHeight() - 20.0f);
    // The outer halves show only if the caller's clip reaches eight pixels past each side.
    drawRail (g, { area.getX() - 8.0f, area.getY() + 10.0f, 16.0f, h });
    drawRail (g, { area.getRight() - 8.0f, area.getY() + 10.0f, 16.0f, h });
}

void TolvaneLookAndFeel::drawRail (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xff0a0b10));
    g.fillRoundedRectangle (area, 5.0f);

    g.setColour (juce::Colour (0xff1c1f2b));
    const auto stripeWidth = juce::jmax (0.0f, area.getWidth() - 2.0f);
    // Three-pixel stripes every six pixels let the dark base show through as equal gaps.
    for (auto s = area.getY() + 3.0f; s < area.getBottom(); s += 6.0f)
        g.fillRect (area.getX() + 1.0f, s, stripeWidth, 3.0f);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
}
