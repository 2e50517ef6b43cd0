#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

// The starter kit: kick, snare, rack tom and floor tom, each in three velocity
// layers of two round-robin variations, synthesised here so that the kit is
// the same on every build and its licence is the project's own.
namespace tolvane::presets
{
inline constexpr double kitSampleRate = 48000.0;
inline constexpr int kitBitsPerSample = 24;

// One hit of the kit (mono, at kitSampleRate). `drum` is one of kitDrums;
// an unknown drum gives an empty buffer.
juce::AudioBuffer<float> synthesizeKitHit (const juce::String& drum, int layer, int variation);

// Writes every file of the kit into `folder` (24-bit WAV, named by
// kitFileName). False with a message when a file cannot be written.
bool writeKit (const juce::File& folder, juce::String& error);
} // namespace tolvane::presets
