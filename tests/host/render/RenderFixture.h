#pragma once

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Runs the built renderer as a user does, from a shell, and reads back what it
// wrote. The renderer, the demo generator and the bundle come from the build.
namespace rendertest
{
struct Run
{
    int status = -1;
    juce::String output; // stdout and stderr together
};

// Runs `tolvane-render --plugin BUNDLE args...` in `dir` (without --plugin
// when `namePlugin` is false). `shellFirst` is shell text run before it in the
// same shell (limits, traps).
Run render (const juce::File& dir, const juce::StringArray& args, const juce::String& shellFirst = {},
            bool namePlugin = true);

// The same with standard output and standard error apart, for what must go
// to one of them.
struct SplitRun
{
    int status = -1;
    juce::String out, err;
};
SplitRun renderApart (const juce::File& dir, const juce::StringArray& args, bool namePlugin = true);

// dir/NAME.wav from tolvane-make-demo (a snare track by default), 48 kHz.
juce::File makeDemo (const juce::File& dir, const juce::String& name, const juce::String& kind = "snare", int bars = 4);

// What the renderer's --events file lists.
struct Event
{
    int64_t sample;
    std::vector<uint8_t> bytes;
    bool operator== (const Event& o) const { return sample == o.sample && bytes == o.bytes; }
};
std::vector<Event> readEventList (const juce::File& file);

// The channel events of one track of a MIDI file: tick and bytes.
std::vector<Event> trackEvents (const juce::MidiFile& smf, int track);
juce::String trackName (const juce::MidiFile& smf, int track);
bool readMidiFile (const juce::File& file, juce::MidiFile& smf);
} // namespace rendertest
