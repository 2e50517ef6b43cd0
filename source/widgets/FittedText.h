#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text laid out to be read whole in a given area: word-wrapped at the
// largest font height, from the font's own down to a floor, at which all its
// lines fit. A word longer than a line (a folder path) is broken inside. Only
// when even the floor does not fit are lines lost at the bottom: `fits` is
// false and the last line shown ends in an ellipsis.
struct FittedText
{
    juce::GlyphArrangement glyphs;
    float fontHeight = 0.0f;
    int lines = 0;
    bool fits = false;
};

FittedText fitText (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                    juce::Justification justification, float floorHeight);
