#pragma once

#include "RenderOptions.h"

// The files a run writes, each through writeSafely (SafeFile.h).
namespace tolvane::render
{
bool writeAudioFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file, juce::String& error);

// One track of a Standard MIDI File: what one input's plug-in sent.
struct MidiTrack
{
    juce::String name;
    const std::vector<host::MidiEventRecord>* events = nullptr;
    double sampleRate = 48000.0;
};

// 960 ticks per quarter note, at the transport's tempo and metre; tick 0 is
// the first sample of the input, the start of the transport's start bar. One
// track gives a format 0 file; several give format 1, with tempo and metre in
// a first track of their own and then a track per input, named after it.
juce::MidiFile buildMidiFile (const std::vector<MidiTrack>& tracks, const Transport& transport);
bool writeMidiFile (const std::vector<MidiTrack>& tracks, const Transport& transport, const juce::File& file,
                    juce::String& error);

// Plain lines: absolute sample, then the bytes in hex.
bool writeEventList (const std::vector<host::MidiEventRecord>& midi, const juce::File& file, juce::String& error);
} // namespace tolvane::render
