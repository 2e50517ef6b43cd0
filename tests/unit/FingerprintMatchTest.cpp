/*
 * Checks the arithmetic that decides whether a hit sounds like a learned one. Summed band values
 * are scaled to a fingerprint of length 1, a hit's profile of 12 bands is compared with it by a
 * dot product, and the result is held against a minimum. That minimum can itself be derived from
 * the similarities of the learned hits. Each step is a function tested alone on small tables of
 * cases, with numbers simple enough to follow by hand.
 */
#include <gtest/gtest.h>

#include "dsp/FingerprintMatch.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
using Profile = std::array<float, 12>;

// Builds a profile of length 1 from the bands given and leaves the rest at 0, for example 3 and 4
// become 0.6 and 0.8. At least one value must be non-zero, or the division gives NaN. Name each
// band once, with an index below 12: a repeated band overwrites its value but is still added to
// the length.
Profile unit (std::initializer_list<std::pair<int, float>> bands)
{
    Profile p {};
    double s = 0.0;
    for (auto [k, v] : bands)
    {
        p[(size_t) k] = v;
        s += (double) v * v;
    }
    for (auto& v : p)
        v = (float) (v / std::sqrt (s));
    return p;
}
} // namespace

TEST (FingerprintMatch, Similarity)
{
    const Profile flat = unit ({ { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 }, { 8, 1 }, { 9, 1 }, { 10, 1 }, { 11, 1 } });
    const Profile low = unit ({ { 0, 3 }, { 1, 4 } });
    const Profile high = unit ({ { 10, 1 }, { 11, 2 } });

    struct Case
    {
        const char* what;
        Profile a, b;
        float expected, tolerance;
    };
    // Low is 0.6 and 0.8 in bands 0 and 1, so against band 1 alone the sum is 0.8. Low and high
    // share no band, so each product is 0 and no tolerance is needed.
    const Case cases[] = {
        { "identical shape", low, low, 1.0f, 1.0e-6f },
        { "identical flat shape, never above 1", flat, flat, 1.0f, 0.0f + 1.0e-6f },
        { "energy only where the fingerprint is 0", low, high, 0.0f, 0.0f },
        { "partly alike", low, unit ({ { 1, 1 } }), 0.8f, 1.0e-6f },
    };
    for (const auto& c : cases)
    {
        const float s = fingerprint::similarity (c.a.data(), c.b.data());
        EXPECT_NEAR (s, c.expected, c.tolerance) << c.what;
        // The tolerance above would let a value slightly over 1 pass, so the upper bound is
        // checked separately and exactly.
        EXPECT_LE (s, 1.0f) << c.what;
        EXPECT_GE (s, 0.0f) << c.what;
    }

    // Rounding can push the sum of a profile with itself past 1; the clamp keeps it at 1.
    Profile over {};
    // Its square is about 1.000001, so an unclamped result would fail the exact comparison.
    over[0] = 1.0000005f;
    EXPECT_EQ (fingerprint::similarity (over.data(), over.data()), 1.0f);
}

TEST (FingerprintMatch, LearnSumsBecomeAUnitFingerprint)
{
    // The length is 5, which gives 0.6 and 0.8. The output array starts uninitialised, so the
    // zeros expected in the other bands must have been written by the call.
    double sums[12] = { 3, 4 };
    float out[12];
    ASSERT_TRUE (fingerprint::fromLearnSums (sums, out));
    EXPECT_FLOAT_EQ (out[0], 0.6f);
    EXPECT_FLOAT_EQ (out[1], 0.8f);
    for (int k = 2; k < 12; ++k)
        EXPECT_EQ (out[k], 0.0f);

    // Nothing to point in a direction: the output is left alone.
    double zeros[12] {};
    // Sevens cannot come from a unit fingerprint, so any write to the output would show.
    float untouched[12] = { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 };
    EXPECT_FALSE (fingerprint::fromLearnSums (zeros, untouched));
    for (float v : untouched)
        EXPECT_EQ (v, 7.0f);
}

TEST (FingerprintMatch, HitDecision)
{
    const Profile fp = unit ({ { 0, 1 } });
    const Profile same = fp;
    // cos = 0.985 against fp.
    Profile close {};
    // The second band takes up the remaining length, about 0.173, so the profile has length 1 and
    // its product with fp is the first band alone.
    close[0] = 0.985f;
    close[1] = std::sqrt (1.0f - 0.985f * 0.985f);
    const Profile other = unit ({ { 5, 1 } });

    struct Case
    {
        const char* what;
        bool measured;
        Profile profile;
        bool learning, matchOn, hasFingerprint;
        float matchMin;
        bool accepted;
        float similarity;
        bool learned;
    };
    // A similarity of -1 means that no comparison was made, which is different from 0, a
    // comparison that found nothing in common. The case with 0.985 on both sides is dependable
    // because fp is exactly 1 in its single band, so the product is the very float it is compared
    // with. Learning takes precedence over matching: the unlike profile passes at 0.99 while
    // learning, but a silent window adds nothing to the learned sums.
    const Case cases[] = {
        { "identical shape passes even at Match 0.99", true, same, false, true, true, 0.99f, true, 1.0f, false },
        { "0.985 against Match 0.99 is rejected", true, close, false, true, true, 0.99f, false, 0.985f, false },
        { "0.985 against Match 0.985 passes (at least Match)", true, close, false, true, true, 0.985f, true, 0.985f, false },
        { "unlike shape is rejected at the lowest Match", true, other, false, true, true, 0.30f, false, 0.0f, false },
        { "silent window is rejected while matching", false, {}, false, true, true, 0.30f, false, -1.0f, false },
        { "no fingerprint: everything passes", true, other, false, true, false, 0.99f, true, -1.0f, false },
        { "Reject Bleed off: everything passes", true, other, false, false, true, 0.99f, true, -1.0f, false },
        { "learning passes and learns, whatever Reject Bleed says", true, other, true, true, true, 0.99f, true, -1.0f, true },
        { "learning does not learn a silent window", false, {}, true, true, true, 0.99f, true, -1.0f, false },
    };

    for (const auto& c : cases)
    {
        const auto d = fingerprint::decide (c.measured, c.profile.data(), c.learning, c.matchOn, c.hasFingerprint,
                                            fp.data(), c.matchMin);
        EXPECT_EQ (d.accepted, c.accepted) << c.what;
        EXPECT_NEAR (d.similarity, c.similarity, 1.0e-6f) << c.what;
        EXPECT_EQ (d.addToLearning, c.learned) << c.what;
    }
}

TEST (FingerprintMatch, LearningSetsMatchBelowTheLeastAlikeHitWithAMargin)
{
    struct Case
    {
        const char* what;
        std::vector<float> similarities;
        float expected;
    };
    const float nan = std::nanf ("");
    // The rule is the smallest similarity less 0.015, rounded down to a hundredth and held at 0.30
    // or above: 0.912 gives 0.897 and then 0.89. For 0.995, 0.985 and 0.315 the difference is a
    // whole hundredth, which float rounding may leave a hair too low, and it must not drop a step.
    // For 0.9849 the difference is 0.9699, which must not be lifted to 0.97. The NaN stands first,
    // where a minimum that starts from the first element would get stuck on it.
    const Case cases[] = {
        { "the least alike decides, 0.993 - 0.015 rounds down to 0.97", { 0.999f, 0.993f, 0.998f }, 0.97f },
        { "a whole hundredth after the margin stays on it", { 0.995f }, 0.98f },
        { "0.985 gives 0.97, not 0.96", { 0.985f, 0.99f }, 0.97f },
        { "just under a whole hundredth goes down", { 0.9849f }, 0.96f },
        { "identical hits: the highest Match below 1 - margin", { 1.0f, 1.0f }, 0.98f },
        { "a loose learning still lands on a step", { 0.912f, 0.95f }, 0.89f },
        { "never below the parameter's lowest", { 0.2f, 0.9f }, 0.30f },
        { "0.315 - 0.015 is the lowest itself", { 0.315f }, 0.30f },
        { "a similarity that is not a number is passed over", { nan, 0.96f }, 0.94f },
        { "one hit", { 0.97f }, 0.95f },
    };
    for (const auto& c : cases)
    {
        const float m = fingerprint::matchFromLearning (c.similarities.data(), (int) c.similarities.size());
        EXPECT_FLOAT_EQ (m, c.expected) << c.what;
        // An exact comparison: the result must be the float nearest to its hundredth, not just
        // close to it.
        EXPECT_EQ (m, (float) (std::round (m * 100.0f) / 100.0f)) << c.what << ": not on a hundredth";
        EXPECT_GE (m, fingerprint::lowestMatch) << c.what;
        EXPECT_LE (m, fingerprint::highestMatch) << c.what;
    }
}
