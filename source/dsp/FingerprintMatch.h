#pragma once

#include "dsp/BandAnalyser.h"

// The arithmetic of bleed rejection, free of any processor state so it can be
// checked on its own.
namespace fingerprint
{
inline constexpr int numBands = BandAnalyser::numBands;

// Learning closes by itself after this many measured hits.
inline constexpr int hitsToLearn = 24;

// The Match parameter's range; a hit passes when its similarity is at least Match.
inline constexpr float lowestMatch = 0.30f, highestMatch = 0.99f;

// How far below the least alike learned hit learning puts Match. The
// similarity of drum-like hits bunches close to 1, so the useful settings lie
// in a narrow band just under the learned hits; soft hits of the same drum
// are a little darker than the loud ones a user mostly learns from, and the
// margin keeps them.
inline constexpr float learnedMatchMargin = 0.015f;

// The Match a finished learning sets, from the similarities of its learned
// hits to the fingerprint they made: the least alike of them less the margin,
// rounded down to the hundredth and held inside the parameter's range
// (0.993 gives 0.97). The renderer's suggestion and the plug-in's own
// setting both come from here. A similarity that is not a number is passed
// over; with none left the result is what a perfectly alike hit gives.
float matchFromLearning (const float* similarities, int count) noexcept;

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
