/*
 * Keeps a copy of the latest profiles and flags and draws everything from that copy, so painting
 * needs no access to the source of the data. setData stores the values and requests a repaint;
 * paint then shows either a hint, when there is nothing to show and no learning is running, or
 * bars, ticks and labels on a common baseline.
 */
#include "widgets/FingerprintView.h"

#include "widgets/TolvaneLookAndFeel.h"

void FingerprintView::setData (const Profile& stored, bool hasStored, const Profile& last, bool lastValid,
                               bool isLearning)
{
    storedFingerprint = stored;
    hasFingerprint = hasStored;
    lastProfile = last;
    lastProfileValid = lastValid;
    learning = isLearning;
    repaint();
}

void FingerprintView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (TolvaneColours::track);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    // Margins are 8 at each side and 6 above and below, with 14 kept for the labels. A height of
    // 100 gives room 88, bars up to 74 high and a baseline at 80, just above the labels at 86. The
    // clamps keep a tiny component from producing negative sizes.
    const auto iw = juce::jmax (0.0f, w - 16.0f);
    const auto room = juce::jmax (0.0f, h - 12.0f);
    const auto bh = room - juce::jmin (room, 14.0f);
    const auto baseline = bh + 6.0f;

    if (! hasFingerprint && ! learning && ! lastProfileValid)
    {
        g.setColour (TolvaneColours::textDim);
        g.setFont (widgetFont (*this, 14.0f));
        g.drawFittedText ("SIN HUELLA: toca solo el instrumento y apreta APRENDER",
                          juce::Rectangle<float> (8.0f, 8.0f, iw, juce::jmax (0.0f, h - 16.0f)).toNearestInt(),
                          juce::Justification::centred, 3);
        return;
    }

    // Bars and ticks share one scale, so the loudest band of either fills the
    // height and a hit is compared with the fingerprint by eye.
    float m = 0.0001f;
    for (int i = 0; i < numBands; ++i)
    {
        // m starts above zero, so an all-zero profile divides safely and draws flat bars.
        m = juce::jmax (m, storedFingerprint[(size_t) i]);
        if (lastProfileValid)
            m = juce::jmax (m, lastProfile[(size_t) i]);
    }

    const auto cwid = iw / (float) numBands;
    for (int i = 0; i < numBands; ++i)
    {
        const auto x = 8.0f + (float) i * cwid;
        if (hasFingerprint)
        {
            const auto barHeight = storedFingerprint[(size_t) i] / m * bh;
            g.setColour (TolvaneColours::accentLight.withAlpha (0.75f));
            g.fillRect (x + 2.0f, baseline - barHeight, cwid - 4.0f, barHeight);
        }
        if (lastProfileValid)
        {
            // The tick is 3 high and centred on the level, so it straddles the top of an equal
            // bar.
            const auto y = baseline - lastProfile[(size_t) i] / m * bh;
            g.setColour (TolvaneColours::text);
            g.fillRect (x + 1.0f, y - 1.5f, cwid - 2.0f, 3.0f);
        }
    }

    const auto labelHeight = juce::jmin (h, 14.0f);
    const juce::Rectangle<float> labels (8.0f, h - labelHeight, iw, labelHeight);
    g.setColour (TolvaneColours::textDim);
    g.setFont (widgetFont (*this, 12.0f));
    g.drawText ("90 Hz", labels, juce::Justification::centredLeft, true);
    g.drawText ("11 kHz", labels, juce::Justification::centredRight, true);
    if (learning)
        g.drawText ("APRENDIENDO", labels, juce::Justification::centred, true);
}
