#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/LanguageSetting.h"
#include "widgets/TolvaneLangSwitch.h"

#include <functional>
#include <type_traits>
#include <vector>

// One registered control: how to set its tip, and its tip in both languages.
struct TipEntry
{
    std::function<void (const juce::String&)> setTip;
    juce::String english;
    juce::String spanish;
};

// The editor's hover tips: the tooltip window, an English and a Spanish tip
// for every registered control, and the EN | ES switch that flips all of them
// at once and remembers the choice in the shared settings file.
//
// It must be the editor's last member: the entries refer to controls by plain
// reference, and members are destroyed in reverse order, so the registry goes
// before any control it points to. The editor adds the switch (getSwitch()) as
// its own child, makes it visible and places it.
class TolvaneTooltips
{
public:
    // The tips appear after the pointer has rested this long on a control.
    static constexpr int tipDelayMs = 450;

    // Puts the tooltip window into `parent` (the editor), reads the language
    // from the settings file and registers the switch's own tip.
    explicit TolvaneTooltips (juce::Component& parent);

    // Registers `control` and sets its tip in the current language at once.
    // An empty Spanish text stands for the English one.
    template <typename Control>
    void add (Control& control, const juce::String& english, const juce::String& spanish)
    {
        static_assert (std::is_base_of_v<juce::SettableTooltipClient, Control>,
                       "only controls with a settable tooltip can take a hover tip");

        addEntry (
            [&control] (const juce::String& tip)
            {
                control.setTooltip (tip);
                // (The editor registers its controls through their tip-client base.)
                if (auto* slider = dynamic_cast<juce::Slider*> (&control))
                    setValueBoxTip (*slider, tip);
            },
            english, spanish);
    }

    TolvaneLangSwitch& getSwitch() noexcept { return languageSwitch; }

    // TipLanguage::english or TipLanguage::spanish.
    int getLanguage() const noexcept { return language; }

    const std::vector<TipEntry>& getEntries() const noexcept { return entries; }

    const juce::TooltipWindow& getTooltipWindow() const noexcept { return tooltipWindow; }

private:
    // The pointer over a slider's number rests on its value box, a label of
    // the framework's own that copies the slider's tip only when the box is
    // made anew (a change of its size or look); the tip is passed on here so
    // that it follows the language at once.
    static void setValueBoxTip (juce::Slider& slider, const juce::String& tip);

    void addEntry (std::function<void (const juce::String&)> setTip, const juce::String& english,
                   const juce::String& spanish);
    void switchClicked();
    void applyEntry (const TipEntry&) const;

    juce::TooltipWindow tooltipWindow;
    int language = TipLanguage::english;
    TolvaneLangSwitch languageSwitch;
    std::vector<TipEntry> entries;

    JUCE_DECLARE_NON_COPYABLE (TolvaneTooltips)
};
