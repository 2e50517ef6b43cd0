#pragma once

#include <gtest/gtest.h>

#include "common/Signals.h"

#include <map>
#include <vector>

// What every receiver relies on: a key's note-off ends the note that sounds on
// that key. So no note-on while the same key is on, no note-off without its
// note-on, and no note that ends on the sample it starts.
struct PairedNote
{
    int key = 0; // channel * 128 + note
    int64_t on = 0, off = -1;
};

inline bool isNoteOn (const testsignals::MidiEvent& e) { return (e.status & 0xF0) == 0x90 && e.data2 > 0; }
inline bool isNoteOff (const testsignals::MidiEvent& e)
{
    return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0);
}

// Pairs each note-on with the note-off that ends it, in note-on order; a note
// still sounding at the end has off -1. Reports every rule the stream breaks.
inline std::vector<PairedNote> pairNotes (const std::vector<testsignals::MidiEvent>& midi)
{
    std::vector<PairedNote> notes;
    std::map<int, size_t> sounding;
    int64_t last = -1;
    for (size_t i = 0; i < midi.size(); ++i)
    {
        const auto& e = midi[i];
        EXPECT_GE (e.sample, last) << "event " << i << " goes back in time";
        last = e.sample;
        const int key = (e.status & 0x0F) * 128 + e.data1;
        if (isNoteOn (e))
        {
            EXPECT_EQ (sounding.count (key), 0u) << "note-on at " << e.sample << " while key " << key << " is on";
            sounding[key] = notes.size();
            notes.push_back ({ key, e.sample, -1 });
        }
        else if (isNoteOff (e))
        {
            const auto it = sounding.find (key);
            if (it == sounding.end())
            {
                ADD_FAILURE() << "note-off at " << e.sample << " for key " << key << " that is not on";
                continue;
            }
            auto& n = notes[it->second];
            n.off = e.sample;
            EXPECT_GT (n.off, n.on) << "zero-length note of key " << key << " at " << e.sample;
            sounding.erase (it);
        }
    }
    return notes;
}

inline void expectValidMidiStream (const std::vector<testsignals::MidiEvent>& midi) { pairNotes (midi); }
