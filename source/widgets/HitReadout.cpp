/*
 * Shows a snapshot of the last hit, redrawn only when it differs enough from the one on screen.
 * update filters the incoming states and stores those that pass; paint reads the stored state and
 * lays its rows out from top to bottom through a RowStack, so the order of the take calls is the
 * order on screen.
 */
#include "widgets/HitReadout.h"

#include "widgets/TolvaneLookAndFeel.h"

#include <cmath>

namespace
{
// Rows are taken from the top of a column of fixed height; when the panel is
// too short the last rows get what is left, down to nothing, and never
// overlap the ones above.
struct RowStack
{
    float x, width, y, remaining;

    juce::Rectangle<float> take (float nominal)
    {
        // Each call consumes height, even if the returned row is not drawn in.
        const auto h = juce::jmin (remaining, nominal);
        const juce::Rectangle<float> row (x, y, width, h);
        y += h;
        remaining -= h;
        return row;
    }
};
} // namespace

void HitReadout::update (const ReadoutState& s)
{
    // The comparison is with the last stored state, not the last one received, so a slow drift in
    // similarity or flash adds up until it passes its threshold and is painted.
    const bool same = s.lastVelocity == state.lastVelocity && s.noteName == state.noteName
                      && s.hitCount == state.hitCount && s.rejectedCount == state.rejectedCount
                      && std::abs (s.lastSimilarity - state.lastSimilarity) <= 0.004f
                      && s.rejectBleed == state.rejectBleed && std::abs (s.flash - state.flash) <= 0.02f;
    if (same)
        return;

    state = s;
    repaint();
}

void HitReadout::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (TolvaneColours::track);
    g.fillRoundedRectangle (bounds, 6.0f);

    if (state.flash > 0.0f)
    {
        // A flash of 1 gives an alpha of 0.35, so the background still shows through.
        g.setColour (TolvaneColours::hot.withAlpha (juce::jlimit (0.0f, 1.0f, state.flash * 0.35f)));
        g.fillRoundedRectangle (bounds, 6.0f);
    }

    const auto cw = juce::jmax (0.0f, bounds.getWidth() - 24.0f);
    // All rows together need 152, plus 16 of margins. At a height of 100 only 84 remain, which the
    // first two rows (18 + 66) use up; the later ones get zero height.
    RowStack rows { 12.0f, cw, 8.0f, juce::jmax (0.0f, bounds.getHeight() - 16.0f) };

    const auto text = [&] (const juce::String& s, juce::Rectangle<float> row, float height, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (widgetFont (*this, height));
        g.drawText (s, row, juce::Justification::centred, true);
    };

    text ("ULTIMO GOLPE", rows.take (18.0f), 16.0f, TolvaneColours::textDim);

    const bool hit = state.lastVelocity > 0;
    text (state.lastVelocity < 1 ? juce::String ("--") : juce::String (state.lastVelocity), rows.take (66.0f), 66.0f,
          hit ? TolvaneColours::accentLight : TolvaneColours::textDim);

    text ("VELOCITY  /  " + state.noteName, rows.take (18.0f), 16.0f, TolvaneColours::textDim);

    const auto barRow = rows.take (12.0f);
    const auto barWidth = juce::jmax (0.0f, cw - 12.0f);
    const juce::Rectangle<float> bar (18.0f, barRow.getY(), barWidth, barRow.getHeight());
    g.setColour (TolvaneColours::bg);
    g.fillRoundedRectangle (bar, 3.0f);
    g.setColour (TolvaneColours::accentLight);
    // Velocity 127 fills the bar's width and 64 about half of it.
    g.fillRoundedRectangle (bar.withWidth (juce::jmax (0.0f, (float) state.lastVelocity * barWidth / 127.0f)), 3.0f);

    // Leaves a gap below the bar.
    rows.take (6.0f);

    text ("GOLPES: " + juce::String (state.hitCount), rows.take (16.0f), 16.0f, TolvaneColours::textDim);

    if (state.rejectBleed)
    {
        // A negative similarity stands for no value and shows as dashes.
        const auto similarity = state.lastSimilarity < 0.0f ? juce::String ("--") : juce::String (state.lastSimilarity, 2);
        text ("PARECIDO " + similarity + "   RECHAZ. " + juce::String (state.rejectedCount), rows.take (16.0f), 16.0f,
              TolvaneColours::textDim);
    }
}
