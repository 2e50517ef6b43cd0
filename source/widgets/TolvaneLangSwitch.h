#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small EN | ES switch of the hover-tip language. It only shows the
// language; whoever owns the tips handles the click and writes shownLanguage.
// juce::Button is already a SettableTooltipClient, for the hover tips.
class TolvaneLangSwitch : public juce::Button
{
public:
    TolvaneLangSwitch();

    // 0 English, 1 Spanish; any other value lights neither half.
    int shownLanguage = 0;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneLangSwitch)
};
