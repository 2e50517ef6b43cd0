#include "processor/TolvaneTriggerProcessor.h"

#include "dsp/FingerprintMatch.h"

#include <algorithm>

void TolvaneTriggerProcessor::takeLearnCommand (int command) noexcept
{
    switch (command)
    {
        case 1: // start (again): a new fingerprint replaces the old one only when it is finished
            learnSums.fill (0.0);
            learnCount = 0;
            learnedHits = 0;
            learning = true;
            cancelAutoListening();
            break;

        case 2: // close
            if (learning.load())
                finishLearning();
            learning = false;
            break;

        case 3: // clear; the old values stay stored but are no longer used
        {
            auto cleared = fingerprintInUse;
            cleared.has = false;
            cleared.hits = 0;
            putFingerprintInUse (cleared);
            learning = false;
            learnedHits = 0;
            learnCount = 0;
            learnSums.fill (0.0);
            lastSimilarity = -1.0f;
            break;
        }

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

    const auto d = fingerprint::decide (measured, profile, learning.load(), matchOn, fingerprintInUse.has,
                                        fingerprintInUse.values.data(), matchMin);

    if (d.addToLearning)
    {
        for (size_t k = 0; k < (size_t) numBands; ++k)
            learnSums[k] += (double) profile[k];
        if (learnCount < fingerprint::hitsToLearn)
            std::copy (profile, profile + numBands, learnedProfiles[(size_t) learnCount].begin());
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
    static_assert (learnedProfileCapacity == fingerprint::hitsToLearn);
    if (learnCount <= 0)
        return;

    FingerprintSnapshot learned;
    if (! fingerprint::fromLearnSums (learnSums.data(), learned.values.data()))
        return;
    learned.has = true;
    learned.hits = learnCount;
    putFingerprintInUse (learned);

    // The hits were played alone, so every one of them should pass; the
    // least alike sets how strict Match can be.
    std::array<float, (size_t) fingerprint::hitsToLearn> similarities {};
    const int n = std::min (learnCount, fingerprint::hitsToLearn);
    for (size_t i = 0; i < (size_t) n; ++i)
        similarities[i] = fingerprint::similarity (learnedProfiles[i].data(), learned.values.data());
    pendingLearnedMatch = fingerprint::matchFromLearning (similarities.data(), n);
}

void TolvaneTriggerProcessor::handOverLearnedMatch()
{
    const float match = pendingLearnedMatch.exchange (-1.0f);
    if (match < 0.0f)
        return;
    setParameterAsGesture (ParamIds::match, match);
}

void TolvaneTriggerProcessor::putFingerprintInUse (const FingerprintSnapshot& f) noexcept
{
    fingerprintInUse = f;
    fingerprintUnpublished = ! sharedFingerprint.tryWrite (f);
}

void TolvaneTriggerProcessor::refreshFingerprintInUse() noexcept
{
    if (fingerprintUnpublished)
        fingerprintUnpublished = ! sharedFingerprint.tryWrite (fingerprintInUse);
    if (fingerprintUnpublished)
        return;
    // Most blocks find nothing written since their copy was taken. A failed
    // read leaves the copy of the blocks before: a restore that is being
    // written right now is taken at the next block.
    const auto version = sharedFingerprint.version();
    if (version != fingerprintVersionInUse && sharedFingerprint.tryRead (fingerprintInUse))
        fingerprintVersionInUse = version;
}

bool TolvaneTriggerProcessor::getLastProfile (float out[numBands]) const noexcept
{
    for (size_t k = 0; k < (size_t) numBands; ++k)
        out[k] = lastProfile[k].load();
    return lastProfileValid.load();
}
