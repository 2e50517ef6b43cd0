#pragma once

#include "processor/SampleSlots.h"

#include <limits>

inline const char* const errorNoSuchFile = "No existe el archivo";
inline const char* const errorUnsupportedFormat = "Formato no soportado";

struct DecodedSample
{
    std::shared_ptr<TriggerSample> sample; // empty on failure
    juce::String error;
};

// Reads at most the first 10 seconds and 2 channels of an audio file and
// resamples it to `hostRate`. Runs on a loader thread; never throws.
// `maxFrames` lowers the limit further: the fuzzing harness keeps a hostile
// header that claims a long file from costing more than the data it holds.
DecodedSample decodeSampleFile (const juce::String& path, double hostRate,
                                juce::int64 maxFrames = std::numeric_limits<juce::int64>::max());

// The two halves of decodeSampleFile: what is read from the file, at the
// file's own rate (the same for any host rate), and the sample made of it
// for one host rate. Neither throws.
struct FileAudio
{
    juce::AudioBuffer<float> audio; // `length` samples and silence after them
    int length = 0;
    double sampleRate = 0.0;
    juce::String error; // empty when the file was read
};
FileAudio readSampleFile (const juce::String& path, juce::int64 maxFrames = std::numeric_limits<juce::int64>::max());
DecodedSample sampleForHost (const FileAudio& read, double hostRate);

// The file name without folder and extension, as the slot shows it.
juce::String slotNameForPath (const juce::String& path);
