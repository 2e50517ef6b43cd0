// TolvaneLookAndFeel: the fader and the rotary knob.

#include "widgets/TolvaneLookAndFeel.h"

#include <cmath>

namespace
{
// Angles run clockwise from twelve o'clock, as the framework's arcs do.
juce::Point<float> pointAt (float cx, float cy, float distance, float angle) noexcept
{
    return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
}
} // namespace

void TolvaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int xi, int yi, int wi, int hi_,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Every linear slider of the product is a vertical fader, whatever its style.
    const auto x = (float) xi;
    const auto y = (float) yi;
    const auto w = (float) wi;
    const auto h = (float) hi_;

    const juce::Rectangle<float> groove (x + (w - 6.0f) / 2.0f, y, 6.0f, h);
    g.setColour (TolvaneColours::track);
    g.fillRect (groove);
    g.setColour (TolvaneColours::textDim.withAlpha (0.5f));
    g.drawRect (groove, 1.0f);

    // For a one-value slider the framework passes, as the min and max
    // positions, where its unused two-value thumbs would sit (the position of
    // the value 0), not the ends of the travel; the fill would never show.
    if (! slider.isTwoValue() && ! slider.isThreeValue())
    {
        minSliderPos = (float) slider.getPositionOfValue (slider.getMinimum());
        maxSliderPos = (float) slider.getPositionOfValue (slider.getMaximum());
    }

    const auto bottom = juce::jmax (minSliderPos, maxSliderPos);
    const auto top = juce::jmin (minSliderPos, maxSliderPos);
    const auto p = juce::jlimit (top, bottom, sliderPos);

    if (bottom - p > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (TolvaneColours::accent, groove.getX(), bottom,
                                                 TolvaneColours::accentLight, groove.getX(), top, false));
        g.fillRect (groove.withTop (p).withHeight (bottom - p));
    }

    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    {
        const auto z = bottom + (float) slider.valueToProportionOfLength (0.0) * (top - bottom);
        g.setColour (TolvaneColours::textDim.withAlpha (0.8f));
        g.drawLine (x, z, x + w, z, 1.0f);
    }

    // The thumb follows sliderPos itself, even where the fill was clamped.
    const juce::Rectangle<float> thumb (x, sliderPos - 5.5f, w, 11.0f);
    juce::Path thumbPath;
    thumbPath.addRoundedRectangle (thumb, 2.0f);

    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 5, { 0, 2 }).drawForPath (g, thumbPath);

    const auto thumbBottom = slider.isMouseOverOrDragging() ? TolvaneColours::accentMid : juce::Colour (0xff5a6280);
    juce::ColourGradient metal (juce::Colours::white, x, thumb.getY(), thumbBottom, x, thumb.getBottom(), false);
    metal.addColour (0.18, juce::Colour (0xffd7dce6));
    metal.addColour (0.46, juce::Colour (0xff98a3ba));
    metal.addColour (0.58, juce::Colour (0xffb7c0d4));
    g.setGradientFill (metal);
    g.fillPath (thumbPath);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (thumbPath, juce::PathStrokeType (1.0f));

    g.setColour (TolvaneColours::bg.withAlpha (0.6f));
    g.drawLine (x + 2.0f, sliderPos, x + w - 2.0f, sliderPos, 1.5f);
}

void TolvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int xi, int yi, int wi, int hi_,
                                           float sliderPos, float startAngle, float endAngle, juce::Slider&)
{
    const auto bw = juce::jmax (0.0f, (float) wi - 6.0f);
    const auto bh = juce::jmax (0.0f, (float) hi_ - 6.0f);
    const auto r = juce::jmin (bw, bh) / 2.0f;
    const auto cx = (float) xi + 3.0f + bw / 2.0f;
    const auto cy = (float) yi + 3.0f + bh / 2.0f;

    // The sizes are whole pixels, so r is 0 or at least half a pixel. At 0
    // every element collapses onto the centre and is invisible, and the
    // gradients below would have no length.
    if (r <= 0.0f)
        return;

    const auto angle = startAngle + sliderPos * (endAngle - startAngle);

    g.setColour (TolvaneColours::textDim.withAlpha (0.5f));
    for (int i = 0; i <= 20; ++i)
    {
        const auto t = startAngle + ((float) i / 20.0f) * (endAngle - startAngle);
        g.drawLine ({ pointAt (cx, cy, 0.86f * r, t), pointAt (cx, cy, 0.98f * r, t) }, 1.0f);
    }

    juce::Path arc;
    arc.addCentredArc (cx, cy, 0.78f * r, 0.78f * r, 0.0f, startAngle, angle, true);
    g.setGradientFill (juce::ColourGradient (TolvaneColours::accent, cx - r, cy,
                                             TolvaneColours::accentLight, cx + r, cy, false));
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto k = 1.32f * r;
    const auto kx = cx - 0.66f * r;
    const auto ky = cy - 0.66f * r;
    juce::Path knob;
    knob.addEllipse (kx, ky, k, k);

    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 8, { 0, 3 }).drawForPath (g, knob);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff454b60), kx, ky,
                                             juce::Colour (0xff1a1c26), kx + k, ky + k, false));
    g.fillPath (knob);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), kx + 0.32f * k, ky + 0.26f * k,
                                             juce::Colours::transparentWhite, kx + 0.32f * k, ky + 0.75f * k, true));
    g.fillPath (knob);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.strokePath (knob, juce::PathStrokeType (1.0f));

    const juce::Line<float> pointer ({ cx, cy }, pointAt (cx, cy, 0.6f * r, angle));
    g.setColour (TolvaneColours::accentLight.withAlpha (0.4f));
    g.drawLine (pointer, 4.0f);
    g.setGradientFill (juce::ColourGradient (TolvaneColours::accentLight, pointer.getStart(),
                                             TolvaneColours::accentMid, pointer.getEnd(), false));
    g.drawLine (pointer, 2.0f);
}
