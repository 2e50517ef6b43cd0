#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

#include "capture/CaptureStore.h"

struct MidiExportResult
{
    juce::String file;      // full path of the written file, empty when nothing was written
    int notesWritten = 0;
    int bar = 1;            // bar (from 1) on which the file lines up with the recording
    juce::String message;   // status text for the editor
};

// One note of the file, in ticks from the start of the first hit's bar.
struct PlannedMidiNote
{
    int onTick = 0, offTick = 0;
    int note = 0, channel = 1, velocity = 1;
};

struct MidiExportPlan
{
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    int firstBar = 0;                    // counted from 0
    std::vector<PlannedMidiNote> notes;  // in time order
};

inline constexpr int midiTicksPerQuarterNote = 960;

// Tempo, metre and notes of the file for a non-empty hit log.
MidiExportPlan planMidiExport (const HitLogCopy& log, double noteLenMs);

// A one-track sequence with the name, metre and tempo at tick 0, then the notes.
juce::MidiFile buildMidiFile (const MidiExportPlan& plan, const juce::String& trackName);

// Writes the hit log as a format-0 Standard MIDI File named after the prefix
// and `now`, into `folder` (empty: the default folder).
MidiExportResult writeMidiExport (const HitLogCopy& log, double noteLenMs,
                                  const juce::String& namePrefix, const juce::String& folder,
                                  juce::Time now);

// Stops the recording, then exports what it logged. The log is kept, so the
// same recording can be exported again.
MidiExportResult exportMidi (CaptureStore& store, double noteLenMs,
                             const juce::String& namePrefix, const juce::String& folder,
                             juce::Time now = juce::Time::getCurrentTime());
