#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The project's demo drum tracks at 100 bpm with one second of tail: the snare
// (backbeats with accents and ghost notes over hi-hat and kick bleed), the
// kick, three toms, and the bleed alone. Their truth (where each hit of the
// track's own drum starts) is known, so the demo, the tests and the look book
// all run the same drums.
struct DemoTrack
{
    juce::AudioBuffer<float> audio; // stereo
    std::vector<int> onsets;        // first sample of every hit of the track's drum, in order
};

// The track names the generator takes: "snare" (quiet bleed), "clean" (the
// snare alone), "bleed" (the snare with bleed loud enough to trigger), "kick",
// "tom1", "tom2", "tom3" (with quiet bleed), "bleed-only", "hihat" (a
// closed hi-hat with kick and snare bleed) and "ghost" (a snare with many
// ghost notes, hi-hat and kick bleed).
bool isDemoTrackName (const juce::String& name);

// `bars` of the named track (an empty name is the snare).
DemoTrack makeDemoTrack (double sampleRate, const juce::String& name, int bars = 4);
