#include <gtest/gtest.h>

#include "dsp/AutoSetup.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// The decision on made-up hit lists: each list says what a listening heard
// (time, peak, a profile per window), so every case states exactly the
// track that would give it.
namespace
{
using Shape = std::array<float, (std::size_t) autosetup::numBands>;

float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

Shape unit (Shape s)
{
    double q = 0.0;
    for (float v : s)
        q += (double) v * v;
    for (float& v : s)
        v = (float) (v / std::sqrt (q));
    return s;
}

// Band shapes of a few drums (band amplitudes, low to high).
const Shape snare = unit ({ 0.3f, 0.5f, 0.9f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f });
const Shape kick = unit ({ 1.0f, 0.9f, 0.6f, 0.35f, 0.2f, 0.15f, 0.12f, 0.1f, 0.08f, 0.05f, 0.03f, 0.02f });
const Shape hat = unit ({ 0.02f, 0.03f, 0.05f, 0.08f, 0.1f, 0.2f, 0.35f, 0.6f, 0.8f, 1.0f, 0.9f, 0.7f });
const Shape tom = unit ({ 0.5f, 1.0f, 0.8f, 0.5f, 0.35f, 0.25f, 0.2f, 0.15f, 0.1f, 0.08f, 0.05f, 0.03f });

// A shape with a little of the deterministic spread real hits have.
Shape jitter (const Shape& s, float amount, std::mt19937& rng)
{
    std::uniform_real_distribution<float> d (-amount, amount);
    Shape out = s;
    for (float& v : out)
        v = std::max (0.0f, v * (1.0f + d (rng)));
    return unit (out);
}

struct Track
{
    AutoHeard heard;
    std::mt19937 rng { 7 };

    Track (float floorDb = -80.0f, double seconds = 10.0)
    {
        heard.floorDb = floorDb;
        heard.seconds = seconds;
    }

    // A hit with the same shape over every window; `jumpDb` is how far it
    // rises over what sounded just before it.
    void hit (double t, float dB, const Shape& s, float spread = 0.03f, float jumpDb = 100.0f)
    {
        AutoHit h;
        h.timeSeconds = t;
        h.peak = gainOf (dB);
        h.jumpDb = jumpDb;
        const Shape p = jitter (s, spread, rng);
        for (std::size_t w = 0; w < (std::size_t) autosetup::numWindows; ++w)
        {
            h.profiles[w] = p;
            h.measured[w] = true;
        }
        add (h);
    }

    void add (const AutoHit& h)
    {
        auto it = heard.hits.begin();
        while (it != heard.hits.end() && it->timeSeconds <= h.timeSeconds)
            ++it;
        heard.hits.insert (it, h);
    }

    AutoSetupResult decide (const AutoSetupSettings& s = {}) const { return decideAutoSetup ({ heard }, s); }
};

// Settings whose threshold lies under every hit heard: AUTO raises it to
// just under the drum's softest stroke (it never lowers it without a
// fingerprint, see below).
AutoSetupSettings fromUnderEverything()
{
    AutoSetupSettings s;
    s.thresholdDb = -60.0f;
    return s;
}

// Strokes of one drum every `every` seconds from `from`, levels going round
// the given list.
void strokes (Track& t, const Shape& s, double from, double every, int count, const std::vector<float>& levels,
              float spread = 0.03f)
{
    for (int i = 0; i < count; ++i)
        t.hit (from + i * every, levels[(std::size_t) i % levels.size()], s, spread);
}
} // namespace

TEST (AutoSetupDecision, FailsWithAReasonAndSetsNothing)
{
    struct Case
    {
        const char* what;
        Track track;
        AutoSetupFailure failure;
    };
    std::vector<Case> cases;

    cases.push_back ({ "silence", Track {}, AutoSetupFailure::silence });

    Track one;
    one.hit (1.0, -6.0f, snare);
    cases.push_back ({ "one hit", one, AutoSetupFailure::tooFewHits });

    // Noise: many small bumps of every shape, none clear of the floor.
    Track noise (-50.0f);
    for (int i = 0; i < 60; ++i)
        noise.hit (0.15 * i, -50.0f + (float) (i % 7), i % 2 == 0 ? hat : kick, 0.3f);
    cases.push_back ({ "noise only", noise, AutoSetupFailure::floorTooHot });

    // A floor 8 dB under the hits.
    Track hot (-8.0f);
    strokes (hot, snare, 0.5, 0.5, 16, { 0.0f, -0.5f });
    cases.push_back ({ "very hot floor", hot, AutoSetupFailure::floorTooHot });

    // An overhead: every drum of the kit as loud as the others.
    Track overhead (-70.0f);
    const Shape* kit[] = { &kick, &snare, &hat, &tom };
    for (int i = 0; i < 40; ++i)
        overhead.hit (0.2 * i, -10.0f - (float) (i % 3), *kit[i % 4]);
    cases.push_back ({ "only bleed-like hits", overhead, AutoSetupFailure::noDominantDrum });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AutoSetupSettings current;
        current.thresholdDb = -24.0f;
        current.retriggerMs = 40.0f;
        const auto r = c.track.decide (current);
        EXPECT_TRUE (r.valid);
        EXPECT_FALSE (r.succeeded);
        EXPECT_EQ (r.failure, c.failure);
        // What it would have set stays what the user had.
        EXPECT_EQ (r.thresholdDb, -24.0f);
        EXPECT_EQ (r.retriggerMs, 40.0f);
    }
}

TEST (AutoSetupDecision, CleanTrackKeepsBleedRejectionOffAndEveryStroke)
{
    // 30 dB of dynamics, one drum only.
    Track t (-75.0f);
    strokes (t, tom, 0.25, 0.3, 30, { -3.0f, -9.0f, -15.0f, -21.0f, -27.0f, -33.0f });
    const auto r = t.decide (fromUnderEverything());

    ASSERT_TRUE (r.succeeded);
    EXPECT_FALSE (r.rejectBleed);
    EXPECT_EQ (r.ownHits, 30);
    EXPECT_EQ (r.otherHits, 0);
    EXPECT_NEAR (r.maxLevelDb, -4.0f, 0.05f);
    EXPECT_NEAR (r.thresholdDb, -39.0f, 0.05f); // 6 dB under the softest stroke
    EXPECT_FALSE (r.filtersChanged);
}

TEST (AutoSetupDecision, BleedOfAnotherShapeIsRejectedAndGhostNotesKept)
{
    // Snare accents and ghost notes 30 dB down; kick and hi-hat bleed louder
    // than the ghosts.
    Track t (-80.0f);
    strokes (t, snare, 0.5, 1.0, 10, { -4.0f, -6.0f });
    strokes (t, snare, 0.75, 1.0, 10, { -34.0f, -32.0f }, 0.05f);
    strokes (t, kick, 0.0, 1.0, 10, { -20.0f, -22.0f });
    strokes (t, hat, 0.125, 0.25, 38, { -26.0f, -28.0f });
    const auto r = t.decide();

    ASSERT_TRUE (r.succeeded);
    EXPECT_TRUE (r.rejectBleed);
    EXPECT_EQ (r.ownHits, 20);
    EXPECT_EQ (r.otherHits, 48);
    EXPECT_LT (r.mostOtherSimilarity, r.matchMin);
    EXPECT_LE (r.matchMin, r.leastOwnSimilarity);
    EXPECT_NEAR (r.thresholdDb, -40.0f, 0.05f); // under the softest ghost note
    EXPECT_NEAR (r.maxLevelDb, -5.0f, 0.05f);
    EXPECT_EQ (r.fingerprintHits, 20);
    // The fingerprint is the snare's.
    float dot = 0.0f;
    for (std::size_t k = 0; k < snare.size(); ++k)
        dot += snare[k] * r.fingerprint[k];
    EXPECT_GT (dot, 0.99f);
}

TEST (AutoSetupDecision, GhostNotesOutnumberingTheAccentsDoNotMakeTheBleedLookLikeTheDrum)
{
    // Three ghost notes to every accent: most of the snare's own strokes are
    // as quiet as the kick's bleed, or quieter. The bleed is still the
    // quieter side at the loud end, so the fingerprint rejects it.
    Track t (-80.0f);
    strokes (t, snare, 0.5, 1.0, 10, { -4.0f, -6.0f });
    for (double at : { 0.625, 0.75, 0.875 })
        strokes (t, snare, at, 1.0, 10, { -34.0f, -31.0f, -33.0f }, 0.05f);
    strokes (t, kick, 0.0, 1.0, 10, { -29.0f, -31.0f });
    const auto r = t.decide();

    ASSERT_TRUE (r.succeeded);
    EXPECT_TRUE (r.rejectBleed);
    EXPECT_EQ (r.ownHits, 40);
    EXPECT_EQ (r.otherHits, 10);
    EXPECT_LT (r.thresholdDb, -34.0f);
}

TEST (AutoSetupDecision, OneClickFarLouderThanTheDrumIsNoFingerprint)
{
    // A take that starts on a DC offset: the step at its first sample is
    // the loudest hit heard, 20 dB over the kick, and of a shape of its own.
    Track t (-80.0f);
    t.hit (0.0, -10.0f, hat);
    strokes (t, kick, 0.25, 0.5, 18, { -30.0f, -33.0f, -36.0f });
    strokes (t, snare, 0.5, 1.0, 9, { -48.0f, -50.0f });
    const auto r = t.decide (fromUnderEverything());

    ASSERT_TRUE (r.succeeded) << (int) r.failure;
    EXPECT_EQ (r.ownHits, 18);
    EXPECT_TRUE (r.rejectBleed);
    float dot = 0.0f;
    for (std::size_t k = 0; k < kick.size(); ++k)
        dot += kick[k] * r.fingerprint[k];
    EXPECT_GT (dot, 0.99f);
}

TEST (AutoSetupDecision, AFavouredBandIsTakenWhereItSeparatesUnlessAnotherSeparatesClearlyBetter)
{
    // The same snare with kick bleed heard through two bands, the second
    // favoured (the whole band, tried beside a preset's).
    const auto heardThrough = [] (float lowCut, float highCut, float ownSpread, const Shape& bleed)
    {
        Track t (-80.0f);
        strokes (t, snare, 0.5, 0.5, 18, { -4.0f, -12.0f, -30.0f }, ownSpread);
        strokes (t, bleed, 0.75, 0.5, 18, { -26.0f, -28.0f });
        t.heard.lowCutHz = lowCut;
        t.heard.highCutHz = highCut;
        return t.heard;
    };
    AutoSetupSettings current = fromUnderEverything();
    current.lowCutHz = 200.0f;
    current.highCutHz = 7000.0f;
    const auto asSet = heardThrough (200.0f, 7000.0f, 0.03f, kick);
    const auto whole = heardThrough (60.0f, 14000.0f, 0.03f, kick);
    // Through the whole band the bleed looks like the drum: nothing separates there.
    const auto wholeAlike = heardThrough (60.0f, 14000.0f, 0.03f, snare);
    // Through the whole band the bleed lies much nearer the drum.
    Shape nearTheSnare {};
    for (std::size_t k = 0; k < nearTheSnare.size(); ++k)
        nearTheSnare[k] = 0.65f * snare[k] + 0.35f * kick[k];
    const auto wholeNear = heardThrough (60.0f, 14000.0f, 0.03f, unit (nearTheSnare));

    struct Case
    {
        const char* what;
        std::vector<AutoHeard> heard;
        std::size_t favoured;
        float expectedLowCut;
    };
    const Case cases[] = {
        { "alike in both: the favoured one", { asSet, whole }, 1, 60.0f },
        { "alike in both, none favoured: the band as set", { asSet, whole }, 0, 200.0f },
        { "the favoured one separates nothing", { asSet, wholeAlike }, 1, 200.0f },
        { "the band as set separates clearly better", { asSet, wholeNear }, 1, 200.0f },
        { "the favoured one separates, if less clearly, where the band as set does not",
          { heardThrough (200.0f, 7000.0f, 0.03f, snare), wholeNear }, 1, 60.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = decideAutoSetup (c.heard, current, nullptr, c.favoured);
        ASSERT_TRUE (r.succeeded);
        EXPECT_TRUE (r.rejectBleed);
        EXPECT_EQ (r.lowCutHz, c.expectedLowCut);
        EXPECT_EQ (r.filtersChanged, c.expectedLowCut != current.lowCutHz);
    }
}

TEST (AutoSetupDecision, UnlikeHitsNoMatchSeparatesAreLeftToTheThreshold)
{
    // Tom strokes up to 0.008 away from the tom's shape (1 - similarity),
    // bleed 0.0155 away: unlike the drum, but too near for a Match to keep
    // every stroke and drop the bleed. The threshold keeps the bleed out.
    // Two directions away from the tom's shape: the strokes spread along
    // one, either way, the bleed lies along the other.
    auto orthogonal = [] (Shape v, const std::vector<const Shape*>& to)
    {
        for (const Shape* o : to)
        {
            float along = 0.0f;
            for (std::size_t k = 0; k < v.size(); ++k)
                along += v[k] * (*o)[k];
            for (std::size_t k = 0; k < v.size(); ++k)
                v[k] -= along * (*o)[k];
        }
        return unit (v);
    };
    const Shape spread = orthogonal (snare, { &tom });
    const Shape bleed = orthogonal (hat, { &tom, &spread });
    auto at = [&] (float distance, const Shape& away, float sign)
    {
        const float c = 1.0f - distance, s = sign * std::sqrt (1.0f - c * c);
        Shape p;
        for (std::size_t k = 0; k < p.size(); ++k)
            p[k] = std::max (0.0f, c * tom[k] + s * away[k]);
        return unit (p);
    };
    Track t (-80.0f);
    for (int i = 0; i < 16; ++i)
    {
        t.hit (0.5 + 0.5 * i, i % 2 == 0 ? -6.0f : -10.0f, at (0.008f, spread, i % 4 < 2 ? 1.0f : -1.0f), 0.0f);
        t.hit (0.25 + 0.5 * i, i % 2 == 0 ? -24.0f : -26.0f, at (0.0155f, bleed, 1.0f), 0.0f);
    }
    const auto r = t.decide();

    ASSERT_TRUE (r.succeeded);
    EXPECT_FALSE (r.rejectBleed);
    EXPECT_EQ (r.ownHits, 16);
    EXPECT_EQ (r.otherHits, 16);
    EXPECT_NEAR (r.thresholdDb, -16.0f, 0.05f); // 6 dB under the softest stroke, over the bleed
}

TEST (AutoSetupDecision, QuietHitsOfTheDrumsOwnShapeAreKept)
{
    // A group 14 dB under the rest, alike in shape: soft strokes or bleed of
    // a drum that sounds the same, nothing tells them apart, so they stay.
    Track t (-80.0f);
    strokes (t, tom, 0.5, 0.5, 16, { -6.0f, -8.0f, -10.0f });
    strokes (t, tom, 0.25, 0.5, 16, { -24.0f, -26.0f });
    const auto r = t.decide (fromUnderEverything());
    ASSERT_TRUE (r.succeeded);
    EXPECT_FALSE (r.rejectBleed);
    EXPECT_EQ (r.ownHits, 32);
    EXPECT_NEAR (r.thresholdDb, -32.0f, 0.05f);
}

TEST (AutoSetupDecision, ThresholdStaysClearOfTheFloor)
{
    Track t (-40.0f);
    strokes (t, tom, 0.5, 0.4, 20, { -6.0f, -20.0f, -28.0f });
    const auto r = t.decide (fromUnderEverything());
    ASSERT_TRUE (r.succeeded);
    EXPECT_NEAR (r.thresholdDb, -31.0f, 0.05f); // the floor and 9 dB, above 6 dB under -28
}

TEST (AutoSetupDecision, ClippedHitsGiveTheTopMaxLevel)
{
    Track t (-70.0f);
    strokes (t, kick, 0.5, 0.5, 16, { 3.5f, 2.0f, -12.0f });
    const auto r = t.decide();
    ASSERT_TRUE (r.succeeded);
    EXPECT_EQ (r.maxLevelDb, 0.0f);
    EXPECT_NEAR (r.thresholdDb, -18.0f, 0.05f);
}

TEST (AutoSetupDecision, HitsThatAreNotNumbersAreIgnored)
{
    Track t (-70.0f);
    strokes (t, kick, 0.5, 0.5, 16, { -6.0f, -12.0f });
    AutoHit bad;
    bad.timeSeconds = 3.3;
    bad.peak = std::numeric_limits<float>::quiet_NaN();
    t.add (bad);
    bad.timeSeconds = 3.4;
    bad.peak = std::numeric_limits<float>::infinity();
    t.add (bad);
    const auto r = t.decide();
    ASSERT_TRUE (r.succeeded);
    EXPECT_EQ (r.ownHits, 16);
    EXPECT_NEAR (r.maxLevelDb, -7.0f, 0.05f);
}

TEST (AutoSetupDecision, TakesTheShortestWindowThatSeparates)
{
    // The bleed's shape differs from the drum's only once the window is 8 ms
    // or longer (its attack looks alike).
    Track t (-80.0f);
    std::mt19937 rng { 3 };
    auto hitWith = [&] (double time, float dB, bool own)
    {
        AutoHit h;
        h.timeSeconds = time;
        h.peak = gainOf (dB);
        for (std::size_t w = 0; w < (std::size_t) autosetup::numWindows; ++w)
        {
            const bool differs = ! own && autosetup::windowsMs[w] >= 8.0f;
            h.profiles[w] = jitter (differs ? kick : snare, 0.03f, rng);
            h.measured[w] = true;
        }
        t.add (h);
    };
    for (int i = 0; i < 16; ++i)
        hitWith (0.5 * i, i % 2 == 0 ? -5.0f : -12.0f, true);
    for (int i = 0; i < 16; ++i)
        hitWith (0.5 * i + 0.25, -22.0f, false);
    const auto r = t.decide();
    ASSERT_TRUE (r.succeeded);
    EXPECT_TRUE (r.rejectBleed);
    EXPECT_EQ (r.fingerprintWindowMs, 8.0f);
    EXPECT_EQ (r.ownHits, 16);
}

TEST (AutoSetupDecision, RetriggerKeepsFlamsAndDropsRings)
{
    struct Case
    {
        const char* what;
        float userRetriggerMs;
        double secondStrokeAfter; // s
        float secondStrokeDb;
        bool isRing;
        float atMostMs, atLeastMs;
        float jumpDb = 100.0f; // of the second hit over what sounded before it
    };
    const Case cases[] = {
        // A flam 25 ms apart at a like level: the hold must end before it.
        { "flam", 35.0f, 0.025, -8.0f, false, 22.0f, 5.0f },
        // A ghost note 80 ms after an accent, 28 dB down: the bar must have
        // fallen that far by then.
        { "ghost after accent", 35.0f, 0.080, -34.0f, false, 25.0f, 5.0f },
        // Nothing close: the user's retrigger stands.
        { "far apart", 35.0f, 0.300, -8.0f, false, 35.0f, 35.0f },
        // The drum's own ring 25 ms on, 16 dB down: it must not retrigger.
        { "ring", 5.0f, 0.025, -22.0f, true, 250.0f, 13.0f },
        // A slow attack still rising 15 ms on starts a second, louder hit
        // that hardly rises over the first: the hold must cover it.
        { "attack still rising", 5.0f, 0.015, -4.0f, true, 250.0f, 16.0f, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Track t (-80.0f);
        for (int i = 0; i < 12; ++i)
        {
            const double at = 0.6 * i;
            t.hit (at, -6.0f, snare);
            t.hit (at + c.secondStrokeAfter, c.secondStrokeDb, snare, 0.03f, c.jumpDb);
            // Soft strokes of their own, so that the threshold lies under
            // all of the above.
            t.hit (at + 0.45, -36.0f, snare);
        }
        AutoSetupSettings current = fromUnderEverything();
        current.retriggerMs = c.userRetriggerMs;
        current.scanMs = 2.0f;
        const auto r = t.decide (current);
        ASSERT_TRUE (r.succeeded);
        EXPECT_LE (r.retriggerMs, c.atMostMs);
        EXPECT_GE (r.retriggerMs, c.atLeastMs);
        EXPECT_EQ (r.ownHits, c.isRing ? 24 : 36);
    }
}

TEST (AutoSetupDecision, WhatMayBeBleedAloneLeavesTheThresholdWhereItWas)
{
    // Hits all alike, none clearly over the threshold as set (-24 dB): may
    // be another drum's bleed, the drum itself not playing yet.
    Track t (-70.0f);
    strokes (t, tom, 0.3, 0.3, 30, { -30.0f, -33.0f, -35.0f });
    AutoSetupSettings current;
    current.thresholdDb = -24.0f;
    const auto r = t.decide (current);
    ASSERT_TRUE (r.succeeded);
    EXPECT_EQ (r.thresholdDb, -24.0f);
    EXPECT_NEAR (r.maxLevelDb, -18.0f, 0.05f); // kept 6 dB over it
}

TEST (AutoSetupDecision, WithoutAFingerprintTheThresholdNeverSinksUnderWhereItWas)
{
    // One drum's shape only, 30 dB of dynamics: nothing tells its soft
    // strokes from bleed of a drum that sounds alike, so the threshold may
    // rise to just under the softest of them but not sink under where it was.
    struct Case
    {
        float currentDb, expectedDb;
    };
    const Case cases[] = { { -60.0f, -39.0f }, { -45.0f, -39.0f }, { -30.0f, -30.0f }, { -20.0f, -20.0f } };
    for (const auto& c : cases)
    {
        Track t (-75.0f);
        strokes (t, tom, 0.25, 0.3, 30, { -3.0f, -9.0f, -15.0f, -21.0f, -27.0f, -33.0f });
        AutoSetupSettings current;
        current.thresholdDb = c.currentDb;
        const auto r = t.decide (current);
        ASSERT_TRUE (r.succeeded) << c.currentDb;
        EXPECT_FALSE (r.rejectBleed);
        EXPECT_NEAR (r.thresholdDb, c.expectedDb, 0.05f) << c.currentDb;
    }
}

TEST (AutoSetupDecision, UnlikeButAsLoudIsTheDrumPlayedAnotherWay)
{
    // Two kinds of stroke of about the same level and of two shapes (a
    // hi-hat closed and open): no bleed to reject, so the fingerprint stays
    // off and neither kind is dropped.
    Track t (-80.0f);
    strokes (t, hat, 0.25, 0.25, 20, { -10.0f, -14.0f, -18.0f });
    strokes (t, snare, 0.375, 0.5, 10, { -11.0f, -15.0f, -19.0f });
    const auto r = t.decide();
    ASSERT_TRUE (r.succeeded);
    EXPECT_FALSE (r.rejectBleed);
}

TEST (AutoSetupDecision, AFewOwnHitsMakeNoFingerprint)
{
    // Five strokes of the drum and plenty of bleed of another shape: too few
    // to learn the drum from, so the fingerprint stays off.
    Track t (-80.0f);
    strokes (t, snare, 0.5, 2.0, 5, { -4.0f, -6.0f });
    strokes (t, kick, 0.25, 0.5, 20, { -22.0f, -24.0f });
    const auto r = t.decide();
    ASSERT_TRUE (r.succeeded);
    EXPECT_FALSE (r.rejectBleed);
    EXPECT_EQ (r.ownHits, 5);
    EXPECT_NEAR (r.thresholdDb, -12.0f, 0.05f); // 6 dB under the softest stroke, over the bleed
}

TEST (AutoSetupDecision, SameInputSameResult)
{
    Track t (-80.0f);
    strokes (t, snare, 0.5, 1.0, 10, { -4.0f, -6.0f });
    strokes (t, kick, 0.0, 0.5, 20, { -20.0f, -22.0f });
    const auto a = t.decide(), b = t.decide();
    EXPECT_EQ (a.thresholdDb, b.thresholdDb);
    EXPECT_EQ (a.matchMin, b.matchMin);
    EXPECT_EQ (a.fingerprint, b.fingerprint);
}
