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

// The file name without folder and extension, as the slot shows it.
juce::String slotNameForPath (const juce::String& path);
