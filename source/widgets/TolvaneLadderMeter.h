#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Sixteen segments, 3 dB each, from -48 dB to 0 dB. It shows exactly the last
// level written: no smoothing, no peak hold.
class TolvaneLadderMeter : public juce::Component
{
public:
    TolvaneLadderMeter() = default;

    float levelDb = -100.0f;

    static constexpr int numSegments = 16;

    // How many segments, from the bottom, a level lights.
    static int litSegments (float levelDb) noexcept;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneLadderMeter)
};
