#include "processor/StateExtras.h"

#include <initializer_list>

namespace
{
const juce::Identifier paramTag ("PARAM");
const juce::Identifier samplesTag ("TRIGGER_SAMPLES");
const juce::Identifier sampleTag ("SAMPLE");
const juce::Identifier fingerprintTag ("TRIGGER_FINGERPRINT");

bool isOneOf (const juce::String& name, std::initializer_list<const char*> names)
{
    for (const auto* n : names)
        if (name == n)
            return true;
    return false;
}

// The slot a "SAMPLE" element restores, or -1 when the restore skips it.
int restoredSlot (const juce::XmlElement& e)
{
    if (! e.hasTagName (sampleTag) || ! e.hasAttribute ("slot"))
        return -1;
    const int slot = e.getIntAttribute ("slot");
    return slot >= 0 && slot < kNumSlots ? slot : -1;
}

// Text between elements is no part of any version's state, and the
// framework's writer cannot write it beside elements on one line: it is left
// out of everything kept.
void removeText (juce::XmlElement& e)
{
    for (auto* child = e.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->isTextElement())
            e.removeChildElement (child, true);
        else
            removeText (*child);
        child = next;
    }
}

// Moves out of `e` the attributes not in `known` and the children `keepChild`
// does not claim, into an element of the same name; null when there are none.
template <typename KeepChild>
std::unique_ptr<juce::XmlElement> takeUnknown (juce::XmlElement& e, std::initializer_list<const char*> known, KeepChild keepChild)
{
    auto unknown = std::make_unique<juce::XmlElement> (e.getTagName());
    for (int i = e.getNumAttributes(); --i >= 0;)
        if (const auto name = e.getAttributeName (i); ! isOneOf (name, known))
        {
            unknown->setAttribute (name, e.getAttributeValue (i));
            e.removeAttribute (name);
        }
    for (auto* child = e.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (! child->isTextElement() && ! keepChild (*child))
        {
            e.removeChildElement (child, false);
            removeText (*child);
            unknown->addChildElement (child);
        }
        child = next;
    }
    if (unknown->getNumAttributes() == 0 && unknown->getFirstChildElement() == nullptr)
        return {};
    return unknown;
}

// Writes the kept attributes (those the save has not written itself) and
// children back into `e`.
void putBack (juce::XmlElement& e, const juce::XmlElement* unknown)
{
    if (unknown == nullptr)
        return;
    for (int i = 0; i < unknown->getNumAttributes(); ++i)
        if (! e.hasAttribute (unknown->getAttributeName (i)))
            e.setAttribute (unknown->getAttributeName (i), unknown->getAttributeValue (i));
    for (auto* child : unknown->getChildIterator())
        e.addChildElement (new juce::XmlElement (*child));
}
} // namespace

void StateExtras::takeFrom (juce::XmlElement& state, const FingerprintSnapshot& restoredFingerprint)
{
    juce::OwnedArray<juce::XmlElement> newRoot;
    Unknown newSamples, newFingerprint;
    std::array<Unknown, kNumSlots> newSlots;
    std::array<juce::String, kNumSlots> newPaths;

    // Only the first "TRIGGER_SAMPLES" and "TRIGGER_FINGERPRINT" are read;
    // further ones are another version's business.
    auto* samplesXml = state.getChildByName (samplesTag);
    auto* fingerprintXml = state.getChildByName (fingerprintTag);
    for (auto* child = state.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (! child->isTextElement() && ! child->hasTagName (paramTag) && child != samplesXml && child != fingerprintXml)
        {
            state.removeChildElement (child, false);
            removeText (*child);
            newRoot.add (child);
        }
        child = next;
    }

    if (samplesXml != nullptr)
    {
        newSamples = takeUnknown (*samplesXml, {}, [] (const juce::XmlElement& e) { return restoredSlot (e) >= 0; });
        // Of two elements for one slot the restore applies both in turn, so
        // the last one's parts are kept.
        for (auto* e : samplesXml->getChildIterator())
        {
            const int slot = restoredSlot (*e); // -1 for the text left between them
            if (slot < 0)
                continue;
            newPaths[(size_t) slot] = e->getStringAttribute ("path");
            newSlots[(size_t) slot] = takeUnknown (*e, { "slot", "path", "lo", "hi", "gain", "tune", "loaded" },
                                                   [] (const juce::XmlElement&) { return false; });
        }
    }

    if (fingerprintXml != nullptr && restoredFingerprint.has)
        newFingerprint = takeUnknown (*fingerprintXml, { "values", "hits" }, [] (const juce::XmlElement&) { return false; });

    const juce::ScopedLock sl (lock);
    rootElements.swapWith (newRoot);
    samples = std::move (newSamples);
    slots = std::move (newSlots);
    slotPathsWhenRestored = std::move (newPaths);
    fingerprint = std::move (newFingerprint);
    fingerprintWhenRestored = restoredFingerprint;
}

void StateExtras::addTo (juce::XmlElement& state, const std::array<juce::String, kNumSlots>& slotPaths,
                         const FingerprintSnapshot& current) const
{
    const juce::ScopedLock sl (lock);
    if (auto* samplesXml = state.getChildByName (samplesTag))
    {
        for (auto* e : samplesXml->getChildIterator())
            if (const int slot = restoredSlot (*e); slot >= 0 && slotPaths[(size_t) slot] == slotPathsWhenRestored[(size_t) slot])
                putBack (*e, slots[(size_t) slot].get());
        putBack (*samplesXml, samples.get()); // after the slots: none of its children is one of them
    }
    if (auto* fingerprintXml = state.getChildByName (fingerprintTag); fingerprintXml != nullptr && current == fingerprintWhenRestored)
        putBack (*fingerprintXml, fingerprint.get());
    for (const auto* e : rootElements)
        state.addChildElement (new juce::XmlElement (*e));
}
