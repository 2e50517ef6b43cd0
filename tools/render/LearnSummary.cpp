/*
 * Sorts the learned similarities to read off the lowest and the median, then scans the Match steps
 * for those above the highest bleed hit and no higher than the lowest learned one.
 */
#include "LearnSummary.h"

#include "dsp/FingerprintMatch.h"

#include <algorithm>
#include <cmath>

namespace tolvane::render
{
namespace
{
float matchAt (int step) { return (float) step / 100.0f; }
} // namespace

std::optional<LearnSummary> summariseLearning (std::vector<float> learned, const std::vector<float>& bleed)
{
    if (learned.empty())
        return std::nullopt;

    std::sort (learned.begin(), learned.end());
    LearnSummary s;
    s.learnedHits = (int) learned.size();
    s.lowest = learned.front();
    const size_t mid = learned.size() / 2;
    s.median = learned.size() % 2 == 1 ? learned[mid] : 0.5f * (learned[mid - 1] + learned[mid]);

    s.suggestedMatch = fingerprint::matchFromLearning (learned.data(), (int) learned.size());

    if (bleed.empty())
        return s;

    s.bleedHits = (int) bleed.size();
    s.bleedHighest = *std::max_element (bleed.begin(), bleed.end());
    for (int k = lowestMatchStep; k <= highestMatchStep; ++k)
    {
        const float m = matchAt (k);
        // Strict on the bleed side only, because a hit equal to Match passes: with lowest 0.80 and
        // bleedHighest 0.62, the steps 0.63 to 0.80 qualify.
        if (m > s.bleedHighest && m <= s.lowest)
        {
            if (! s.separatingFrom)
                s.separatingFrom = m;
            s.separatingTo = m;
        }
    }
    return s;
}
} // namespace tolvane::render
