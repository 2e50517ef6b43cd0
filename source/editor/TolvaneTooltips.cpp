#include "editor/TolvaneTooltips.h"

#include "editor/TipTexts.h"

TolvaneTooltips::TolvaneTooltips (juce::Component& parent)
    : tooltipWindow (&parent, tipDelayMs)
{
    // Read once: every window keeps its own language from here on, so two open
    // windows do not follow each other's switch.
    language = readLanguageSetting();

    languageSwitch.setClickingTogglesState (false);
    if (languageSwitch.shownLanguage != language)
    {
        languageSwitch.shownLanguage = language;
        languageSwitch.repaint();
    }

    languageSwitch.onClick = [this] { switchClicked(); };

    add (languageSwitch, languageSwitchTipEnglish(), languageSwitchTipSpanish());
}

void TolvaneTooltips::addEntry (std::function<void (const juce::String&)> setTip, const juce::String& english,
                                const juce::String& spanish)
{
    entries.push_back ({ std::move (setTip), english, spanish.isEmpty() ? english : spanish });
    applyEntry (entries.back());
}

void TolvaneTooltips::setValueBoxTip (juce::Slider& slider, const juce::String& tip)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->setTooltip (tip);
}

void TolvaneTooltips::switchClicked()
{
    language = language == TipLanguage::spanish ? TipLanguage::english : TipLanguage::spanish;

    // A failed write changes nothing here: this window keeps the language the
    // user just chose, and the next window reads whatever the file holds.
    writeLanguageSetting (language);

    if (languageSwitch.shownLanguage != language)
    {
        languageSwitch.shownLanguage = language;
        languageSwitch.repaint();
    }

    for (const auto& entry : entries)
        applyEntry (entry);
}

void TolvaneTooltips::applyEntry (const TipEntry& entry) const
{
    entry.setTip (language == TipLanguage::spanish ? entry.spanish : entry.english);
}
