#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The project's demo drum track: four bars of snare backbeats at 100 bpm with
// accents and ghost notes, over hi-hat and kick bleed, and one second of
// tail. Its truth (where each snare starts) is known, so the demo, the tests
// and the look book all run the same drums.
struct DemoTrack
{
    juce::AudioBuffer<float> audio; // stereo
    std::vector<int> snareOnsets;   // first sample of every snare hit, in order
};

// `bleed` scales the hi-hat and kick: 0 leaves the snare alone, 1 is a quiet
// bleed, 12 a bleed loud enough to trigger.
DemoTrack makeDemoTrack (double sampleRate, float bleed);
