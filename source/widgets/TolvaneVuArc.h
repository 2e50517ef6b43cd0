#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A half-circle scale with a needle, from -36 dB hard left to +3 dB hard
// right. Like the ladder, it shows exactly the last level written.
class TolvaneVuArc : public juce::Component
{
public:
    TolvaneVuArc() = default;

    float levelDb = -100.0f;

    // Radians clockwise from twelve o'clock: -pi/2 at -36 dB and below,
    // +pi/2 at +3 dB and above.
    static float needleAngle (float levelDb) noexcept;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneVuArc)
};
