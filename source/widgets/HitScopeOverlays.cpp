// HitScope's overlays: calibration and AUTO, the empty hint, listening and the
// detection filter's response.

#include "widgets/HitScope.h"

#include "widgets/TolvaneLookAndFeel.h"

#include <cmath>

namespace
{
// The progress and listen boxes share their width and place at the top of
// the plot.
juce::Rectangle<float> overlayBox (juce::Rectangle<float> plot, float height)
{
    // At most 560 px wide, with 20 px free on each side in a narrower plot: 550 px of plot gives a
    // box of 510. A plot of 40 px or less gives an empty box, which fillAndOutline skips.
    const auto bw = juce::jmax (0.0f, juce::jmin (560.0f, plot.getWidth() - 40.0f));
    return { plot.getX() + (plot.getWidth() - bw) * 0.5f, plot.getY() + 8.0f, bw, height };
}

void fillAndOutline (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill, juce::Colour outline,
                     float outlineThickness)
{
    // The outline of a box with no width would still be stroked, as a line
    // across a scope too small to hold the box.
    if (box.isEmpty())
        return;
    g.setColour (fill);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box, 6.0f, outlineThickness);
}

// The detection filter is a 24 dB/oct high-pass and low-pass pair; the box
// draws the magnitude of that pair, not of the biquads' exact response.
float filterResponseDb (float f, float lowCut, float highCut)
{
    // Squared magnitudes of fourth-order slopes, hence the exponent 8 and the factor 10 in front
    // of the logarithm. At the cut itself the share is 1/2, or -3 dB; an octave beyond it is
    // 1/257, or -24 dB.
    const auto lp = 1.0 / (1.0 + std::pow ((double) f / highCut, 8.0));
    const auto hp = 1.0 / (1.0 + std::pow ((double) lowCut / f, 8.0));
    // The product can underflow towards zero far outside the band; the lower limit keeps the
    // logarithm finite.
    const auto db = 10.0 * std::log10 (juce::jmax (hp * lp, 0.000001));
    return juce::jlimit (-48.0f, 6.0f, (float) db);
}

juce::String cutLabel (float f)
{
    // One decimal in kilohertz, whole hertz below that: 14000 reads 14.0k and 60 reads 60.
    if (f >= 1000.0f)
        return juce::String (f / 1000.0f, 1) + "k";
    return juce::String (juce::roundToInt (f));
}
} // namespace

void HitScope::drawProgressOverlay (juce::Graphics& g, juce::Rectangle<float> plot, const juce::String& title,
                                    float progress)
{
    const auto box = overlayBox (plot, 46.0f);
    fillAndOutline (g, box, TolvaneColours::bg.withAlpha (0.88f), TolvaneColours::accentLight, 1.4f);

    g.setColour (TolvaneColours::accentLight);
    g.setFont (widgetFont (*this, 17.0f));
    g.drawText (title, box.withHeight (32.0f),
                juce::Justification::centred, true);

    // The bar lies under the title's 32 px, inset by 12 px at each side. A box 510 px wide has a
    // 486 px bar, of which a progress of 0.5 fills 243.
    const juce::Rectangle<float> bar (box.getX() + 12.0f, box.getY() + 36.0f, juce::jmax (0.0f, box.getWidth() - 24.0f),
                                      6.0f);
    g.setColour (TolvaneColours::track);
    g.fillRoundedRectangle (bar, 2.0f);
    g.setColour (TolvaneColours::accentLight);
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * juce::jlimit (0.0f, 1.0f, progress)), 2.0f);
}

void HitScope::drawEmptyHint (juce::Graphics& g, juce::Rectangle<float> plot)
{
    g.setColour (TolvaneColours::textDim);
    g.setFont (widgetFont (*this, 18.0f));
    g.drawText ("TOCA LA BATERIA: ACA SE VE EL NIVEL Y CADA GOLPE DETECTADO", plot, juce::Justification::centred,
                true);
}

void HitScope::drawListenOverlay (juce::Graphics& g, juce::Rectangle<float> plot)
{
    // Takes the same place as the progress box; paint shows this one only while neither progress
    // is running.
    const auto box = overlayBox (plot, 26.0f);
    fillAndOutline (g, box, TolvaneColours::bg.withAlpha (0.88f), TolvaneColours::hot, 1.4f);

    g.setColour (TolvaneColours::hot);
    g.setFont (widgetFont (*this, 17.0f));
    g.drawText ("ESCUCHANDO LA DETECCION (mono, con Low / High Cut)", box, juce::Justification::centred, true);
}

void HitScope::drawFilterBox (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto ph = plot.getHeight();
    const auto bh = juce::jmin (ph - 10.0f, 124.0f);
    const auto bw = juce::jmin (plot.getWidth() - 20.0f, 320.0f);
    // Plots up to 10 px high or 20 px wide have no room for the box. Returning here also keeps
    // negative sizes out of the layout below.
    if (bh <= 0.0f || bw <= 0.0f)
        return;

    const juce::Rectangle<float> box (plot.getX() + (plot.getWidth() - bw) * 0.5f, plot.getBottom() - 6.0f - bh, bw, bh);
    fillAndOutline (g, box, TolvaneColours::bg.withAlpha (0.9f), TolvaneColours::accentLight.withAlpha (0.8f), 1.2f);

    g.setColour (TolvaneColours::textDim);
    g.setFont (widgetFont (*this, 13.0f));
    g.drawText ("FILTRO DE DETECCION (24 dB/oct)",
                juce::Rectangle<float> (box.getX() + 8.0f, box.getY() + 3.0f, bw - 16.0f,
                                        juce::jmin (14.0f, bh - 6.0f)),
                juce::Justification::centredLeft, true);

    const auto gx = box.getX() + 10.0f;
    const auto gy = box.getY() + 22.0f;
    const auto gw = juce::jmax (0.0f, bw - 20.0f);
    // The 44 px cover the title above and the margin below. A full box of 124 px leaves 80, and gh
    // is 78 after the next line, which cannot go below zero.
    const auto graphRoom = juce::jmax (0.0f, bh - 44.0f);
    const auto gh = graphRoom - juce::jmin (2.0f, graphRoom);
    const auto gBottom = gy + gh;

    // A logarithmic axis over the three decades from 20 Hz to 20 kHz: 200 Hz lies one third of the
    // way across.
    const auto xOf = [&] (float f) { return gx + gw * std::log10 (f / 20.0f) / 3.0f; };
    // The axis spans 54 dB, from -48 at the bottom to +6 at the top, the same limits
    // filterResponseDb clamps to.
    const auto yOf = [&] (float db) { return gBottom - gh * (db + 48.0f) / 54.0f; };

    // Grid: the decades and the 0 dB line.
    g.setColour (TolvaneColours::textDim.withAlpha (0.25f));
    for (const auto f : { 100.0f, 1000.0f, 10000.0f })
        g.fillRect (std::floor (xOf (f)), gy, 1.0f, gh);
    // 0 dB is 48 of the 54 dB up, hence 8/9; the fraction must follow any change to the scale in
    // yOf.
    g.fillRect (gx, std::floor (gBottom - gh * 8.0f / 9.0f), gw, 1.0f);

    g.setColour (TolvaneColours::textDim);
    g.setFont (widgetFont (*this, 11.0f));
    const std::pair<float, const char*> decades[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (const auto& [f, label] : decades)
        g.drawText (label, juce::Rectangle<float> (xOf (f) - 14.0f, gBottom - 11.0f, 28.0f, 11.0f),
                    juce::Justification::centred, true);

    // One point per pixel of the graph's width.
    const auto n = juce::jmax (2, (int) gw);
    juce::Path curve;
    curve.preallocateSpace (3 * (n + 1) + 8);
    for (int i = 0; i <= n; ++i)
    {
        const auto share = (float) i / (float) n;
        // The inverse of xOf, which is why x can advance evenly: a share of 0 is 20 Hz, 0.5 about
        // 632 Hz and 1 is 20 kHz.
        const auto f = 20.0f * std::pow (1000.0f, share);
        const juce::Point<float> p (gx + gw * share, yOf (filterResponseDb (f, lowCutHz, highCutHz)));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    // The fill is closed on a copy, so the stroked curve stays open and gets no line along the
    // sides and bottom.
    auto area = curve;
    area.lineTo (gx + gw, gBottom);
    area.lineTo (gx, gBottom);
    area.closeSubPath();
    g.setColour (TolvaneColours::accentLight.withAlpha (0.18f));
    g.fillPath (area);
    g.setColour (TolvaneColours::accentLight);
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    const auto font = widgetFont (*this, 12.0f);
    g.setColour (TolvaneColours::hot.withAlpha (0.85f));
    g.setFont (font);

    struct Marker
    {
        float x;
        juce::String label;
        juce::Rectangle<float> box;
        juce::Justification justification = juce::Justification::centred;
    };
    Marker markers[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto f = i == 0 ? lowCutHz : highCutHz;
        // Only the position is clamped to the axis; the label still shows the cut's real value.
        const auto x = xOf (juce::jlimit (20.0f, 20000.0f, f));
        markers[i] = { x, cutLabel (f), { x - 20.0f, gy, 40.0f, 12.0f } };
    }

    // Cuts a few pixels apart (the high cut shown at 1.3 times a low cut set
    // above it is 11 px away) would print one label over the other: then each
    // label moves to the outer side of its own marker.
    auto& left = markers[0].x <= markers[1].x ? markers[0] : markers[1];
    // Left and right go by position, not by role, as the low cut may be set above the high cut.
    // Both are references, so the changes below reach the markers drawn in the last loop.
    auto& right = &left == &markers[0] ? markers[1] : markers[0];
    // Two centred labels touch when their markers are half their summed widths apart; 4 px are
    // added as a gap. Labels 16 and 28 px wide need 26 px.
    const auto room = (font.getStringWidthFloat (left.label) + font.getStringWidthFloat (right.label)) * 0.5f + 4.0f;
    if (right.x - left.x < room)
    {
        // Ends 2 px short of its marker, mirroring the right label, which starts 2 px after its
        // own.
        left.box = { left.x - 42.0f, gy, 40.0f, 12.0f };
        left.justification = juce::Justification::centredRight;
        right.box = { right.x + 2.0f, gy, 40.0f, 12.0f };
        right.justification = juce::Justification::centredLeft;
    }

    for (const auto& m : markers)
    {
        g.fillRect (std::floor (m.x), gy, 1.0f, gh);
        g.drawText (m.label, m.box, m.justification, true);
    }
}
