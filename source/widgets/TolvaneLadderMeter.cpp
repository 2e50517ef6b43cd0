/*
 * Turns a dB level into a count of lit segments and paints the ladder from the bottom up, each
 * colour fixed by the segment's position.
 */
#include "widgets/TolvaneLadderMeter.h"

#include "widgets/TolvaneColours.h"

int TolvaneLadderMeter::litSegments (float level) noexcept
{
    // Rounds to the nearest segment: -24 dB lights 8, and -47 dB none, as 16 / 48 = 0.33.
    const auto t = juce::jlimit (0.0f, 1.0f, (level + 48.0f) / 48.0f);
    return juce::roundToInt (t * (float) numSegments);
}

void TolvaneLadderMeter::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    g.fillAll (juce::Colours::black);

    const auto lit = litSegments (levelDb);
    // A meter shorter than 31 px still gets 1 px segments; the top ones fall
    // outside and are clipped.
    const auto sh = juce::jmax (1, (b.getHeight() - 15) / numSegments);

    for (int i = 0; i < numSegments; ++i)
    {
        juce::Colour c;
        if (i >= lit)
            c = TolvaneColours::textDim.withAlpha (0.15f);
        else if (i <= 10)
            c = TolvaneColours::accentLight;
        else if (i <= 13)
            c = juce::Colour (0xffffff00);
        else
            c = TolvaneColours::hot;

        g.setColour (c);
        // Segment 0 ends at the bottom edge; each next one is sh + 1 higher, which leaves a 1 px
        // gap.
        g.fillRect (b.getX(), b.getY() + b.getHeight() + 1 - (i + 1) * (sh + 1), b.getWidth(), sh);
    }
}
