#pragma once

#include <juce_core/juce_core.h>

// What the hit readout shows, copied by the editor from the processor's
// published counters on every tick.
struct ReadoutState
{
    int lastVelocity = 0;         // 0 until the first accepted hit
    juce::String noteName;        // the note sent for hits, sharp name and octave
    int hitCount = 0;             // accepted hits
    int rejectedCount = 0;        // hits rejected as bleed
    float lastSimilarity = -1.0f; // 0..1 against the fingerprint; -1 none
    bool rejectBleed = false;     // the Reject Bleed parameter is on
    float flash = 0.0f;           // 1 on a new hit, decayed by the editor
};
