#include "dsp/FingerprintMatch.h"

#include <algorithm>
#include <cmath>

namespace fingerprint
{
float similarity (const float profile[numBands], const float stored[numBands]) noexcept
{
    float dot = 0.0f;
    for (int k = 0; k < numBands; ++k)
        dot += profile[k] * stored[k];
    return std::clamp (dot, 0.0f, 1.0f);
}

float matchFromLearning (const float* similarities, int count) noexcept
{
    float leastAlike = 1.0f;
    for (int i = 0; i < count; ++i)
        if (similarities[i] < leastAlike) // a NaN is passed over
            leastAlike = similarities[i];

    // In hundredths, with a little room so that a value that is a whole
    // hundredth in decimal but a hair under it in binary stays on it.
    const double hundredths = std::floor (((double) leastAlike - (double) learnedMatchMargin) * 100.0 + 1.0e-6);
    const float match = (float) (hundredths / 100.0);
    return std::clamp (match, lowestMatch, highestMatch);
}

bool fromLearnSums (const double sums[numBands], float out[numBands]) noexcept
{
    double q = 0.0;
    for (int k = 0; k < numBands; ++k)
        q += sums[k] * sums[k];

    if (! (q >= 1.0e-12))
        return false;

    const double a = 1.0 / std::sqrt (q);
    for (int k = 0; k < numBands; ++k)
        out[k] = static_cast<float> (a * sums[k]);
    return true;
}

HitDecision decide (bool measured, const float profile[numBands], bool learning, bool matchOn,
                    bool hasFingerprint, const float stored[numBands], float matchMin) noexcept
{
    HitDecision d;

    if (learning)
    {
        // The user is playing the drum alone: nothing is bleed yet.
        d.addToLearning = measured;
        return d;
    }

    if (matchOn && hasFingerprint)
    {
        // A window with nothing in it cannot look like the drum.
        d.accepted = false;
        if (measured)
        {
            d.similarity = similarity (profile, stored);
            d.accepted = matchMin <= d.similarity;
        }
    }
    return d;
}
} // namespace fingerprint
