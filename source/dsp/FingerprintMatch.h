#pragma once

#include "dsp/BandAnalyser.h"

// The arithmetic of bleed rejection, free of any processor state so it can be
// checked on its own.
namespace fingerprint
{
inline constexpr int numBands = BandAnalyser::numBands;

// Learning closes by itself after this many measured hits.
inline constexpr int hitsToLearn = 24;

// Cosine similarity of two unit-length profiles, held inside 0 … 1.
float similarity (const float profile[numBands], const float stored[numBands]) noexcept;

// The learned fingerprint: the summed profiles scaled to unit length. False,
// leaving `out` alone, when the sums are too small to give a direction.
bool fromLearnSums (const double sums[numBands], float out[numBands]) noexcept;

struct HitDecision
{
    bool accepted = true;
    float similarity = -1.0f;
    bool addToLearning = false; // the measured profile joins the learn sums
};

// Whether a hit passes: while learning every hit passes and measured ones are
// learned; while matching against a stored fingerprint only a measured hit at
// least `matchMin` similar passes; otherwise everything passes.
HitDecision decide (bool measured, const float profile[numBands], bool learning, bool matchOn,
                    bool hasFingerprint, const float stored[numBands], float matchMin) noexcept;
} // namespace fingerprint
