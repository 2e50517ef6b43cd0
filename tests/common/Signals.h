#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace testsignals
{
// Single-sample clicks of `amplitude` at the given positions, on every channel.
juce::AudioBuffer<float> clickTrain (int channels, int length, const std::vector<int>& positions, float amplitude);

// Snare-like hits, stereo: a decaying tone with some noise (seeded), each
// 6000 samples long, at the given positions with the given gains.
juce::AudioBuffer<float> snareHits (int length, const std::vector<std::pair<int, float>>& at, int seed);

// Clicks alternating soft and loud, the first soft: each loud one rises above
// the bar its soft neighbour left, as the accent of a flam or a diddle does.
juce::AudioBuffer<float> accentedClicks (int channels, int length, const std::vector<int>& positions, float soft, float loud);

// The first sample (channel * length + index) where `out` is not `in` delayed
// by `delay` samples with silence in front, or -1 when it is exactly that.
long firstDifferenceFromDelayed (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int delay);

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

// The same with any of the framework's writers; `quality` indexes the
// format's quality options.
bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                 double rate, int bits, int quality = 0);

// A scratch folder that is removed with the object.
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File dir;
};
} // namespace testsignals
