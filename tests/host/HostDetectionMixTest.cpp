// A mono drum track on a stereo bus, as hosts run it: the second input fed
// exact zeros. Detection hears the track at its own level, through the bundle.

#include "host/HostFixture.h"

#include "demo/DemoTrack.h"

#include <cstring>

using namespace tolvane::host;

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> stereoOf (const float* left, const float* right, int length)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    if (left != nullptr)
        b.copyFrom (0, 0, left, length);
    if (right != nullptr)
        b.copyFrom (1, 0, right, length);
    return b;
}

struct Notes
{
    std::vector<NoteOnRecord> ons;
    juce::AudioBuffer<float> audio;
};

Notes renderThroughBundle (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain,
                           const BlockPolicy& blocks, bool listen = false)
{
    auto plugin = loadBuiltPlugin (rate, blocks.largest());
    if (plugin == nullptr)
        return {};
    EXPECT_TRUE (setLayout (*plugin, 2, sidechain != nullptr ? 2 : 0));
    juce::String error;
    EXPECT_TRUE (setParameterFromText (*plugin, "threshold", "-24", error)) << error;
    if (listen)
    {
        EXPECT_TRUE (setParameterFromText (*plugin, "listen", "On", error)) << error;
    }
    auto r = render (*plugin, main, sidechain, rate, blocks);
    return { noteOns (r.midi), std::move (r.audio) };
}

bool sameNotes (const std::vector<NoteOnRecord>& a, const std::vector<NoteOnRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].sample != b[k].sample || a[k].velocity != b[k].velocity || a[k].note != b[k].note)
            return false;
    return true;
}
} // namespace

TEST (HostDetectionMix, AMonoTrackOnOneSideOfAStereoBusGivesTheHitsOfDualMono)
{
    // The snare track with its quiet bleed and its ghost notes, one channel of it.
    const auto track = makeDemoTrack (rate, "snare");
    const int length = track.audio.getNumSamples();
    const float* mono = track.audio.getReadPointer (0);
    const auto dual = stereoOf (mono, mono, length);
    const auto leftOnly = stereoOf (mono, nullptr, length);
    const auto rightOnly = stereoOf (nullptr, mono, length);
    const juce::AudioBuffer<float> quiet = stereoOf (nullptr, nullptr, length);

    struct Case
    {
        const char* what;
        const juce::AudioBuffer<float>* main;
        const juce::AudioBuffer<float>* sidechain;
    };
    const Case cases[] = {
        { "left only", &leftOnly, nullptr },
        { "right only", &rightOnly, nullptr },
        { "sidechain, left only", &quiet, &leftOnly },
        { "sidechain, right only", &quiet, &rightOnly },
    };

    for (const auto& blocks : { BlockPolicy { 512 }, BlockPolicy { 512, 1, 2048, 31 } })
    {
        const auto reference = renderThroughBundle (dual, nullptr, blocks).ons;
        ASSERT_EQ (reference.size(), track.onsets.size()) << listedNotes (reference);
        const auto sidechained = renderThroughBundle (quiet, &dual, blocks).ons;
        EXPECT_TRUE (sameNotes (sidechained, reference)) << listedNotes (sidechained) << "\n" << listedNotes (reference);

        for (const auto& c : cases)
        {
            const auto got = renderThroughBundle (*c.main, c.sidechain, blocks).ons;
            const auto& expected = c.sidechain != nullptr ? sidechained : reference;
            EXPECT_TRUE (sameNotes (got, expected))
                << c.what << "\n  got:      " << listedNotes (got) << "\n  expected: " << listedNotes (expected);
        }
    }
}

TEST (HostDetectionMix, ASilentInputJoinsTheMixAtItsFirstSample)
{
    // The left carries the snare track; the right is exactly zero until a
    // sample in the middle of a block, then carries something else. Listening
    // to the detection signal shows, sample by sample, that the detector
    // heard the left alone before that sample and the average from it on:
    // the same as a dual-mono input holding exactly that.
    const auto track = makeDemoTrack (rate, "snare");
    const int length = track.audio.getNumSamples();
    const int join = track.onsets[4] + 333; // inside a hit's tail, not on a block boundary
    ASSERT_NE (join % 512, 0);

    juce::AudioBuffer<float> split (2, length);
    split.clear();
    split.copyFrom (0, 0, track.audio, 0, 0, length);
    split.copyFrom (1, join, track.audio, 1, join, length - join);
    split.applyGain (1, join, length - join, 0.6f);
    ASSERT_NE (split.getSample (1, join), 0.0f);

    juce::AudioBuffer<float> heard (2, length);
    for (int i = 0; i < length; ++i)
    {
        const float l = split.getSample (0, i), r = split.getSample (1, i);
        const float d = i < join ? l : 0.5f * (l + r);
        heard.setSample (0, i, d);
        heard.setSample (1, i, d);
    }

    const BlockPolicy blocks { 512 };
    const auto got = renderThroughBundle (split, nullptr, blocks, true);
    const auto expected = renderThroughBundle (heard, nullptr, blocks, true);
    ASSERT_EQ (got.audio.getNumSamples(), expected.audio.getNumSamples());
    EXPECT_EQ (std::memcmp (got.audio.getReadPointer (0), expected.audio.getReadPointer (0),
                            sizeof (float) * (size_t) length), 0);
    EXPECT_TRUE (sameNotes (got.ons, expected.ons)) << listedNotes (got.ons) << "\n" << listedNotes (expected.ons);
    ASSERT_EQ (got.ons.size(), track.onsets.size());
}
