#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/BlockSnapshot.h"

#include <algorithm>

// A note-on taken from the host's MIDI to start a sample voice.
struct IncomingNote
{
    int sampleIndex = 0;
    int velocity = 0;
};

inline constexpr int maxIncomingNotesPerBlock = 64;

// Room for the MIDI that passes while notes are taken out: sized off the
// audio thread and never grown on it.
struct MidiRoutingScratch
{
    void reserve (int bytes)
    {
        buffer.ensureSize ((size_t) bytes);
        capacity = std::max (capacity, bytes);
    }

    juce::MidiBuffer buffer;
    int capacity = 0;
};

// Takes the notes that MIDI IN claims out of `midi` (everything else stays, at
// its position, in the host's own storage) and collects up to `maxNotes`
// note-ons for the sampler. Returns the number collected. Nothing is
// allocated; MIDI larger than the scratch's room keeps its notes (see the
// definition).
int routeIncomingMidi (juce::MidiBuffer& midi, MidiRoutingScratch& scratch, MidiInMode mode, int noteNumber,
                       int numSamples, IncomingNote* notes, int maxNotes) noexcept;
