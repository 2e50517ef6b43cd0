#pragma once

#include <optional>
#include <vector>

// What a user should set after learning a fingerprint: how alike the learned
// hits are to the fingerprint they made, a Match that keeps all of them, and,
// given the hits of a bleed-only track, whether any Match keeps the drum and
// rejects the bleed.
namespace tolvane::render
{
// The Match parameter: 0.30 to 0.99 in steps of 0.01. A hit passes when its
// similarity is at least Match.
inline constexpr int lowestMatchStep = 30, highestMatchStep = 99;

struct LearnSummary
{
    int learnedHits = 0;
    float lowest = 0.0f, median = 0.0f;
    float suggestedMatch = 0.0f; // the Match the plug-in sets when this learning closes

    int bleedHits = 0; // bleed hits that were measured
    float bleedHighest = 0.0f;
    // The Match steps that keep every learned hit and reject every bleed hit.
    std::optional<float> separatingFrom, separatingTo;
};

// Empty when nothing was learned. `bleed` holds the similarities of the bleed
// track's measured hits (none when there was no bleed track).
std::optional<LearnSummary> summariseLearning (std::vector<float> learned, const std::vector<float>& bleed);
} // namespace tolvane::render
