#pragma once

#include "dsp/OnsetDetector.h"

#include <cstdint>

// Raw plain values of the 32 parameters as read at the start of a block, in
// the order of the layout. The values written here are the layout's defaults,
// for code that builds a snapshot without a processor; a test holds the two
// to each other.
struct RawParameters
{
    float threshold = -30.0f, maxLevel = -6.0f, scan = 2.0f, retrigger = 35.0f;
    float lowCut = 60.0f, highCut = 14000.0f, listen = 0.0f, onset = 5.1f;
    float fingerprint = 0.0f, match = 0.8f, fpWindow = 12.0f;
    float minVel = 20.0f, maxVel = 127.0f, curve = 0.0f, fixedVel = 0.0f;
    float note = 38.0f, channel = 10.0f, noteLen = 40.0f, midiIn = 0.0f, sampler = 0.0f;
    float sampleLevel = 0.0f, origLevel = 0.0f, velSens = 60.0f;
    float align = 0.0f, choke = 0.0f, polarity = 0.0f, sampleOffset = 0.0f;
    float capLength = 500.0f, capLayers = 3.0f, capRR = 2.0f, outputTrim = 0.0f, bypass = 0.0f;
};

enum class MidiInMode { off = 0, note = 1, any = 2 };
enum class SamplerMode { off = 0, reinforce = 1, replace = 2 };

// Everything the per-sample loop needs, derived once per block.
struct BlockSnapshot
{
    int note = 38, channel = 10;
    MidiInMode midiInMode = MidiInMode::off;
    SamplerMode samplerMode = SamplerMode::off;
    bool bypassed = false;

    float thresholdDb = -30.0f, maxLevelDb = -6.0f, curve = 0.0f;
    int velMin = 20, velMax = 127;
    bool fixedVelocity = false, listen = false, align = false, choke = false, matchOn = false;
    float matchMin = 0.8f;
    float polaritySign = 1.0f;
    double offsetSamples = 0.0;

    int scanSamples = 1;
    int fpWindowSamples = 0;
    int analysisWindow = 1;
    int noteLenSamples = 1;
    float lowCut = 60.0f, effectiveHighCut = 14000.0f;
    float thresholdGain = 0.0f;
    int holdSamples = 1;
    float barDecay = 0.0f;
    float riseRatio = 1.0f;
    int alignDelay = 0;
    float trimGain = 1.0f, sampleGain = 1.0f, originalGain = 1.0f;
    float velSens = 0.6f;
    int fadeSamples = 1;
    int takeLimit = 0;
    int quietLimit = 1;
    int preRoll = 1;
};

// Longest align delay the rings can hold.
inline constexpr int maxAlignDelay = 16383;

// `learning` is whether fingerprint learning is under way this block;
// `takeCapacity` is the capture store's per-take capacity (0 when unallocated).
BlockSnapshot makeBlockSnapshot (const RawParameters& raw, double sampleRate, bool learning, int takeCapacity) noexcept;

// Shared arithmetic of the audio side: halves away from zero, dB to gain in
// single precision with -100 dB or less giving silence.
long long nearestInteger (double v) noexcept;
float decibelsToGain (float dB) noexcept;

// The main detector's settings for a block: a hit is reported once the
// analysis window has passed.
inline OnsetSettings detectorSettingsFor (const BlockSnapshot& s) noexcept
{
    OnsetSettings o;
    o.thresholdGain = s.thresholdGain;
    o.scanSamples = s.scanSamples;
    o.extendSamples = s.analysisWindow - s.scanSamples;
    o.holdSamples = s.holdSamples;
    o.barDecay = s.barDecay;
    o.riseRatio = s.riseRatio;
    return o;
}
