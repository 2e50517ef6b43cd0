#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/BlockSnapshot.h"

// A note-on taken from the host's MIDI to start a sample voice.
struct IncomingNote
{
    int sampleIndex = 0;
    int velocity = 0;
};

inline constexpr int maxIncomingNotesPerBlock = 64;

// Takes the notes that MIDI IN claims out of `midi` (everything else stays, at
// its position) and collects up to `maxNotes` note-ons for the sampler.
// `scratch` must already be sized; the host buffer is swapped with it, so no
// memory is allocated while the block runs. Returns the number collected.
int routeIncomingMidi (juce::MidiBuffer& midi, juce::MidiBuffer& scratch, MidiInMode mode, int noteNumber,
                       int numSamples, IncomingNote* notes, int maxNotes) noexcept;
