#include "processor/TolvaneTriggerProcessor.h"

// The parameter part of the saved state: the "PARAMETERS" tree with its
// "PARAM" children, wrapped in the framework's binary form.
void TolvaneTriggerProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    xml->setAttribute ("uiAdvanced", uiAdvanced.load() ? 1 : 0);
    copyXmlToBinary (*xml, destData);
}

void TolvaneTriggerProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return; // unusable data: keep the current state

    // Only the parameters are taken from the data; each is clamped into its
    // range by its own parameter object, and missing ones keep their value.
    for (auto* param : getParameters())
    {
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (withId == nullptr)
            continue;

        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        {
            if (child->getStringAttribute ("id") != withId->paramID || ! child->hasAttribute ("value"))
                continue;

            const double value = child->getDoubleAttribute ("value");
            if (std::isfinite (value))
                withId->setValueNotifyingHost (withId->convertTo0to1 ((float) value));
            break;
        }
    }

    uiAdvanced = xml->getIntAttribute ("uiAdvanced", uiAdvanced.load() ? 1 : 0) != 0;
}
