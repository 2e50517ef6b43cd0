#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The rounded command and option button. Plain push button or toggle, as its
// owner configures it; a toggle that is on shows it by an accent fill.
// juce::Button is already a SettableTooltipClient, for the hover tips.
class TolvanePillButton : public juce::Button
{
public:
    explicit TolvanePillButton (const juce::String& buttonText = {});

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvanePillButton)
};
