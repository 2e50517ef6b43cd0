#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

#include "capture/CaptureStore.h"

struct SampleSetResult
{
    int samplesWritten = 0;
    juce::String folder;    // where the WAV files went, empty when nothing was done
    juce::String message;   // status text for the editor
};

// What sample set creation does to the eight slots. The owner supplies these;
// each receives a slot number from 0 to 7.
struct SlotOperations
{
    std::function<void (int slot, const juce::File& file)> loadSample;
    std::function<void (int slot)> clearSlot;
    std::function<void (int slot, int lo, int hi)> setVelocityRange;
    std::function<void (int slot, float dB)> setGainDb;
    std::function<void (int slot, float semitones)> setTuneSemitones;
};

// One complete take as the planning sees it.
struct SampleTakeEntry
{
    int take = 0;
    int velocity = 0;
    int trimmedLength = 0;
};

// One file to write.
struct ChosenSample
{
    int take = 0;
    int trimmedLength = 0;
    int layer = 0;        // from 0, lowest velocities first
    int roundRobin = 0;   // from 0
    int velocity = 0;
};

struct SampleSetPlan
{
    int layers = 0;
    int roundRobins = 0;
    std::vector<int> medians;                       // per layer
    std::vector<std::pair<int, int>> layerRanges;   // per layer, as computed: low may exceed high
    std::vector<ChosenSample> samples;              // layer by layer, variation by variation
};

// Where the take's sound ends, 5 ms after it last rises above the quiet level,
// but never earlier than 20 ms after its onset.
int trimmedTakeLength (const CaptureTake& take, double sampleRate);

// Splits the entries into velocity layers and picks the round-robin variations.
SampleSetPlan planSampleSet (std::vector<SampleTakeEntry> entries, int layersRequested, int roundRobinsRequested);

// Linear 1 ms fade-in and 5 ms fade-out; the first and last samples become 0.
void applySampleFades (juce::AudioBuffer<float>& buffer, double sampleRate);

// Plans, renders and writes 24-bit stereo WAV files into a new folder below
// `folder` (empty: the default export folder), then loads them into the slots.
SampleSetResult createSampleSet (const std::vector<CaptureTake>& takes, int takeCount, double sampleRate,
                                 const juce::String& namePrefix, int layers, int roundRobins,
                                 const juce::String& folder, const SlotOperations& slots, juce::Time now);

// Stops the recording, then makes a sample set from its takes. The takes are
// kept, so the same recording can be used again with other settings.
SampleSetResult createSamples (CaptureStore& store, const juce::String& namePrefix, int layers, int roundRobins,
                               const juce::String& folder, const SlotOperations& slots,
                               juce::Time now = juce::Time::getCurrentTime());
