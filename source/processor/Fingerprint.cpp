#include "processor/TolvaneTriggerProcessor.h"

#include "dsp/FingerprintMatch.h"

void TolvaneTriggerProcessor::takeLearnCommand (int command) noexcept
{
    switch (command)
    {
        case 1: // start (again): a new fingerprint replaces the old one only when it is finished
            learnSums.fill (0.0);
            learnCount = 0;
            learnedHits = 0;
            learning = true;
            break;

        case 2: // close
            if (learning.load())
                finishLearning();
            learning = false;
            break;

        case 3: // clear; the old values stay in storedFingerprint but are no longer used
            hasFingerprint = false;
            fingerprintHits = 0;
            learning = false;
            learnedHits = 0;
            learnCount = 0;
            learnSums.fill (0.0);
            lastSimilarity = -1.0f;
            break;

        default:
            break;
    }
}

bool TolvaneTriggerProcessor::fingerprintAccepts (bool matchOn, float matchMin) noexcept
{
    float profile[numBands] {};
    const bool measured = bandAnalyser.measure (profile);
    if (measured)
    {
        for (size_t k = 0; k < (size_t) numBands; ++k)
            lastProfile[k] = profile[k];
        lastProfileValid = true;
    }

    float stored[numBands];
    for (size_t k = 0; k < (size_t) numBands; ++k)
        stored[k] = storedFingerprint[k].load();

    const auto d = fingerprint::decide (measured, profile, learning.load(), matchOn, hasFingerprint.load(),
                                        stored, matchMin);

    if (d.addToLearning)
    {
        for (size_t k = 0; k < (size_t) numBands; ++k)
            learnSums[k] += (double) profile[k];
        learnedHits = ++learnCount;

        if (learnCount >= fingerprint::hitsToLearn)
        {
            finishLearning();
            learning = false;
        }
    }

    lastSimilarity = d.similarity;
    return d.accepted;
}

void TolvaneTriggerProcessor::finishLearning() noexcept
{
    if (learnCount <= 0)
        return;

    float fp[numBands];
    if (! fingerprint::fromLearnSums (learnSums.data(), fp))
        return;

    // The values go first, so a reader that sees the flag never sees the
    // fingerprint of a previous learning behind it for long.
    for (size_t k = 0; k < (size_t) numBands; ++k)
        storedFingerprint[k] = fp[k];
    fingerprintHits = learnCount;
    hasFingerprint = true;
}

bool TolvaneTriggerProcessor::getLastProfile (float out[numBands]) const noexcept
{
    for (size_t k = 0; k < (size_t) numBands; ++k)
        out[k] = lastProfile[k].load();
    return lastProfileValid.load();
}

void TolvaneTriggerProcessor::getStoredFingerprint (float out[numBands]) const noexcept
{
    for (size_t k = 0; k < (size_t) numBands; ++k)
        out[k] = storedFingerprint[k].load();
}
