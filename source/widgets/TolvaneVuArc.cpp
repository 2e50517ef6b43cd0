/*
 * Draws a level meter as a half-circle band with a needle and a caption. needleAngle turns
 * decibels into an angle, and paint uses it on levelDb and lays out the rest from the component's
 * bounds. Nothing here smooths the level or asks for a repaint, so whoever writes levelDb has to
 * do that.
 */
#include "widgets/TolvaneVuArc.h"

#include "widgets/TolvaneColours.h"

#include <cmath>

namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;
// Where the red zone starts: 36 degrees right of the top, near -8.7 dB.
constexpr float redZoneStart = 0.6283184f;
} // namespace

float TolvaneVuArc::needleAngle (float level) noexcept
{
    // Linear in decibels over a span of 39: -16.5 gives 0.5, which is straight up, and the initial
    // -100 is clamped to the left end.
    const auto t = juce::jlimit (0.0f, 1.0f, (level + 36.0f) / 39.0f);
    return t * juce::MathConstants<float>::pi - halfPi;
}

void TolvaneVuArc::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto x = b.getX();
    const auto y = b.getY();
    const auto w = b.getWidth();
    const auto h = b.getHeight();

    g.setColour (juce::Colour (0xff030304));
    g.fillRoundedRectangle (b, 6.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 6.0f, 1.0f);

    // The lower part of the face is left to the caption. Too small a face
    // gives radius 0, and everything collapses onto the pivot.
    const auto a = juce::jmax (0.0f, h - 12.0f);
    const auto hw = juce::jmax (0.0f, w - 16.0f) / 2.0f;
    const auto cx = x + 8.0f + hw;
    const auto cy = y + 6.0f + 0.85f * a;
    // The smaller of the two limits, so the arc fits both ways: a face of 100 by 72 allows 51 in
    // height but 42 in width, so the radius is 42.
    const auto r = juce::jmin (0.85f * a, hw);

    const juce::PathStrokeType band (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, band);
    };

    strokeArc (-halfPi, halfPi, juce::Colour (0xff232635));
    strokeArc (-halfPi, redZoneStart, TolvaneColours::accentLight);
    // Drawn last, so its rounded end lies over the accent arc where the two meet.
    strokeArc (redZoneStart, halfPi, TolvaneColours::hot);

    const auto theta = needleAngle (levelDb);
    g.setColour (TolvaneColours::text);
    // Screen y grows downwards, hence the minus: at angle 0 the needle points up.
    g.drawLine (cx, cy, cx + 0.92f * r * std::sin (theta), cy - 0.92f * r * std::cos (theta), 2.0f);
    g.fillEllipse (cx - 2.0f, cy - 2.0f, 4.0f, 4.0f);

    // On a face lower than 14 the caption box shrinks with it instead of starting above the top.
    const auto captionHeight = juce::jmin (h, 14.0f);
    g.setColour (TolvaneColours::textDim);
    g.setFont (juce::Font (11.0f).withExtraKerningFactor (0.1f));
    g.drawText ("VU", juce::Rectangle<float> (x, y + h - captionHeight, w, captionHeight),
                juce::Justification::centred, false);
}
