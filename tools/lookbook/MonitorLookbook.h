#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The look book's drawing helpers, lent to the pages painted elsewhere.
struct LookbookTools
{
    std::function<void (juce::Graphics&, juce::Rectangle<int>, const juce::String& title, bool highlighted)> section;
    std::function<void (juce::Graphics&, const juce::String&, juce::Rectangle<int>)> caption;
    // Paints a component at its place as a child of the look book's root.
    std::function<void (juce::Graphics&, juce::Component&, juce::Rectangle<int>)> place;
};

// The hit monitor (scope, readout, fingerprint view) in its states, fed by
// the engine running the demo drums. Needs 1320 x 1110.
void paintHitMonitor (juce::Graphics&, juce::Rectangle<int> area, const LookbookTools&);
