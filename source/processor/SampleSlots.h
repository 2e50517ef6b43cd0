#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

inline constexpr int kNumSlots = 8;

// One decoded sample at the host rate that was current when its load started.
struct TriggerSample
{
    juce::AudioBuffer<float> buffer;
};

// What the editor sees of a slot (message thread).
struct SlotInfo
{
    juce::String path;
    juce::String name;
    bool loaded = false;
    bool loading = false;
    juce::String error;
};

struct LoadRequest
{
    int slot = 0;
    juce::String path;
};

struct LoadResult
{
    int slot = 0;
    int generation = 0;
    std::shared_ptr<TriggerSample> sample; // empty on failure
    juce::String error;
};

struct RetiredSample
{
    std::shared_ptr<TriggerSample> sample;
    juce::uint32 retiredAtMs = 0;
};

// A sample leaves `retiredSamples` no sooner than this after it left its slot,
// and never while a voice still plays it.
inline constexpr juce::uint32 retiredSampleGraceMs = 15000;
