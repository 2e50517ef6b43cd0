#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace testsignals
{
// Single-sample clicks of `amplitude` at the given positions, on every channel.
juce::AudioBuffer<float> clickTrain (int channels, int length, const std::vector<int>& positions, float amplitude);

// No NaN or infinity anywhere in the buffer.
bool allFinite (const juce::AudioBuffer<float>& audio);

// Block sizes drawn from [lo, hi] with a fixed seed, covering `total` samples.
std::vector<int> randomBlockSizes (int total, int lo, int hi, uint32_t seed);

struct MidiEvent
{
    int64_t sample;
    uint8_t status, data1, data2;
};
} // namespace testsignals

namespace testsignals
{
// Writes a WAV file for the loader to read (24-bit unless told otherwise).
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 24);

// A scratch folder that is removed with the object.
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File dir;
};
} // namespace testsignals
