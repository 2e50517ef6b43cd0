#include "common/ContinuousBands.h"
#include "demo/DemoTrack.h"
#include "dsp/FingerprintMatch.h"
#include "plugin/ProcessorFixture.h"
#include "processor/ParameterIds.h"

#include <cmath>

namespace
{
std::vector<int> blocksOf (int size, int total)
{
    std::vector<int> sizes;
    for (int pos = 0; pos < total; pos += size)
        sizes.push_back (std::min (size, total - pos));
    return sizes;
}

struct Judged
{
    std::array<float, 12> profile {};
    float similarity = -1.0f;
    bool accepted = false;
};
} // namespace

TEST (FingerprintReference, TheBleedTrackIsJudgedAsByBandsRunOnEverySample)
{
    // A fingerprint learned from the demo's snare alone, then the snare with
    // loud hi-hat and kick bleed: every hit's profile and similarity must be
    // those of bands that ran on every sample (within a millionth and 1e-5),
    // and so every decision the same.
    constexpr double rate = 48000.0;
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 512);
    h.set (ParamIds::threshold, -24.0f);
    h.proc->learnCommand = 1;
    const auto clean = makeDemoTrack (rate, "clean");
    h.run (clean.audio, blocksOf (512, clean.audio.getNumSamples()));
    h.proc->learnCommand = 2;
    h.run (silence (2, 64), { 64 });
    const auto fingerprint = h.proc->getFingerprint();
    ASSERT_TRUE (fingerprint.has);
    ASSERT_EQ (fingerprint.hits, 10);

    h.set (ParamIds::fingerprint, 1.0f);
    h.set (ParamIds::match, 0.98f); // what learning sets for these hits
    h.proc->prepareToPlay (rate, 512);
    auto bleed = makeDemoTrack (rate, "bleed");
    const int length = bleed.audio.getNumSamples();

    // Blocks of 16 report at most one hit each, so each one's profile can be
    // read after its block.
    std::vector<Judged> judged;
    const int countedBefore = h.proc->hitCount.load() + h.proc->rejectedCount.load();
    int seen = 0;
    for (const int n : blocksOf (16, length))
    {
        const int hitsBefore = h.proc->hitCount.load();
        h.run (juce::AudioBuffer<float> (bleed.audio.getArrayOfWritePointers(), 2, seen, n), { n });
        seen += n;
        const int reported = h.proc->hitCount.load() + h.proc->rejectedCount.load() - countedBefore - (int) judged.size();
        ASSERT_LE (reported, 1) << "at sample " << seen;
        if (reported == 1)
        {
            Judged j;
            EXPECT_TRUE (h.proc->getLastProfile (j.profile.data()));
            j.similarity = h.proc->lastSimilarity.load();
            j.accepted = h.proc->hitCount.load() > hitsBefore;
            judged.push_back (j);
        }
    }

    // The detection signal as Listen Detection plays it, and the detector's
    // decisions on it, with the bands run on every sample.
    ProcessorHarness listen;
    listen.proc->prepareToPlay (rate, 512);
    listen.set (ParamIds::listen, 1.0f);
    const auto x = listen.run (bleed.audio, blocksOf (512, length));
    const auto& s = h.proc->lastBlockSnapshot();
    const OnsetSettings settings = detectorSettingsFor (s);
    OnsetDetector detector;
    detector.prepare (rate);
    ContinuousBands bands (rate);
    std::vector<Judged> expected;
    for (int i = 0; i < length; ++i)
    {
        const float v = x.getSample (0, i);
        bands.push (v);
        float peak = 0.0f;
        const bool hit = detector.process (v, settings, peak);
        if (detector.onsetStarted)
            bands.start();
        if (! hit)
            continue;
        bands.accumulating = false;
        Judged j;
        EXPECT_TRUE (bands.measure (j.profile.data()));
        j.similarity = fingerprint::similarity (j.profile.data(), fingerprint.values.data());
        j.accepted = s.matchMin <= j.similarity;
        expected.push_back (j);
    }

    ASSERT_EQ (judged.size(), 34u); // every strike of the kit
    ASSERT_EQ (judged.size(), expected.size());
    int accepted = 0;
    for (size_t i = 0; i < judged.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "hit " << i);
        for (size_t k = 0; k < 12; ++k)
            EXPECT_NEAR (judged[i].profile[k], expected[i].profile[k], 1.0e-6f) << "band " << k;
        EXPECT_NEAR (judged[i].similarity, expected[i].similarity, 1.0e-5f);
        EXPECT_EQ (judged[i].accepted, expected[i].accepted);
        accepted += judged[i].accepted ? 1 : 0;
    }
    EXPECT_EQ (accepted, 10); // the snares, ghost notes included
}
