#include "widgets/TolvaneLookAndFeel.h"

juce::Font widgetFont (const juce::Component& component, float height)
{
    // getLookAndFeel walks up the parents to the first one with a look and
    // feel set, and ends at the default one.
    if (auto* tolvane = dynamic_cast<TolvaneLookAndFeel*> (&component.getLookAndFeel()))
        return tolvane->getMonoFont (height);

    return juce::Font (height);
}
