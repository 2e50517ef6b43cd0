#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One sample slot of the built-in player: its number, its file name or state,
// and a red flash when it plays. The editor writes the fields below and
// repaints; a left click arrives through onClick, a right press through
// onRightClick.
// juce::Button is already a SettableTooltipClient, for the hover tips.
class TriggerSlotButton : public juce::Button
{
public:
    explicit TriggerSlotButton (int slotIndex);

    std::function<void()> onRightClick;

    int slotIndex = 0; // 0..7, drawn as 1..8
    juce::String displayName;
    bool loaded = false;
    bool loading = false;
    bool errorShown = false;
    float flash = 0.0f; // 0..1

    // What the box says: the error wins over loading, loading over the name.
    juce::String statusText() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    // While a right press lasts the button must not take the framework's
    // pressed state, or dragging and releasing it would click.
    bool rightPressActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggerSlotButton)
};
