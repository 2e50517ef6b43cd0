#pragma once

#include <juce_core/juce_core.h>

#include "dsp/SharedFingerprint.h"
#include "processor/SampleSlots.h"

#include <array>
#include <memory>

// What a state written by a later version holds that this one does not know:
// elements of its own beside the parameters, attributes and children of the
// slots or of the fingerprint. A restore takes them out before it reads the
// rest, and every later save writes them back where they were, so a project
// opened and saved again in this version keeps everything the newer one
// wrote. (The parameter tree keeps its own unknown parameters and attributes.)
//
// What belongs to a slot goes with the file it was written for, and what
// belongs to the fingerprint with that fingerprint: once the user puts another
// file into the slot, or learns or clears the fingerprint, it is dropped,
// since it would describe something the state no longer holds.
//
// Both calls may come from any thread but the audio thread; each holds the
// class's lock only for itself.
class StateExtras
{
public:
    // Removes from `state` (the document being restored) every part this
    // version does not read, and keeps them in place of what was kept before.
    // `restoredFingerprint` is the fingerprint the restore puts in force
    // (`has` false when it puts none).
    void takeFrom (juce::XmlElement& state, const FingerprintSnapshot& restoredFingerprint);

    // Puts the kept parts back into `state` (the document being saved), for
    // the slots that still hold the paths in `slotPaths` and the fingerprint
    // if it is still `fingerprint`.
    void addTo (juce::XmlElement& state, const std::array<juce::String, kNumSlots>& slotPaths,
                const FingerprintSnapshot& fingerprint) const;

private:
    // An element of the same name holding only the attributes and children
    // this version does not know; null when there were none.
    using Unknown = std::unique_ptr<juce::XmlElement>;

    juce::CriticalSection lock;
    juce::OwnedArray<juce::XmlElement> rootElements;
    Unknown samples;
    std::array<Unknown, kNumSlots> slots;
    std::array<juce::String, kNumSlots> slotPathsWhenRestored;
    Unknown fingerprint;
    FingerprintSnapshot fingerprintWhenRestored;
};
