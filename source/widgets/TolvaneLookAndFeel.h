#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/FittedText.h"
#include "widgets/TolvaneColours.h"

#include <functional>

// The product's dark, hardware-like look: palette, the two embedded typefaces,
// the drawing of the framework's standard controls and the panel helpers the
// editor paints its background with.
class TolvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit TolvaneLookAndFeel (const TolvaneAccent& accent);

    juce::Font getMonoFont (float height) const;

    // Milliseconds that drive the pulse of an off toggle. The toggle only
    // pulses when repainted, so a test or a look book can freeze it here.
    std::function<double()> pulseClockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // Label
    juce::Font getLabelFont (juce::Label&) override;
    // The text is fitted rather than cut: word-wrapped at the label font's
    // height, or smaller down to labelFloorHeight, so that a status line is
    // read whole at every size the window takes (layoutLabelText).
    void drawLabel (juce::Graphics&, juce::Label&) override;
    FittedText layoutLabelText (juce::Label&);
    static constexpr float labelFloorHeight = 11.0f;

    // Slider
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The editor's background.
    static void drawPanelBackground (juce::Graphics&, juce::Rectangle<float> area, float cornerSize);
    static void drawSideRails (juce::Graphics&, juce::Rectangle<float> area);
    static void drawCornerScrews (juce::Graphics&, juce::Rectangle<float> area, float inset);
    static void drawSectionBox (juce::Graphics&, juce::Rectangle<float> area, bool highlighted, float cornerSize);
    static void drawRail (juce::Graphics&, juce::Rectangle<float> area);

private:
    static juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    juce::Typeface::Ptr regularTypeface, monoTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneLookAndFeel)
};

// The text font of the product's own widgets: the mono typeface of the
// TolvaneLookAndFeel the component draws with, or the framework's default
// typeface when it draws with another look and feel.
juce::Font widgetFont (const juce::Component& component, float height);
