#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/ReadoutState.h"

// The last hit in large digits, its velocity bar, the note sent and the
// counters; it flashes red for a moment on every new hit.
class HitReadout : public juce::Component, public juce::SettableTooltipClient
{
public:
    HitReadout() = default;

    // Copies and repaints only when something visible changed: the counters,
    // the name or the flag, the similarity by more than 0.004 or the flash by
    // more than 0.02.
    void update (const ReadoutState& newState);

    const ReadoutState& getState() const noexcept { return state; }

    void paint (juce::Graphics&) override;

private:
    ReadoutState state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitReadout)
};
