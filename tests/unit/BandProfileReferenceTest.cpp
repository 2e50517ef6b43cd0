#include <gtest/gtest.h>

#include "dsp/BandAnalyser.h"
#include "common/ContinuousBands.h"
#include "dsp/FingerprintMatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
struct Hit
{
    int onset;  // the onset sample; the window starts after it
    int report; // the last sample of the window
};

// A kit on a noise floor: kicks, snares and hats at levels 40 dB apart,
// quiet hits 30, 60, 110 and 150 ms after loud ones (what a warm-up too short
// would carry into them), a hit right at the start, and hits whose onset
// follows the previous report by a sample.
struct Scene
{
    std::vector<float> x;
    std::vector<Hit> hits;
};

Scene makeScene (double rate, int window)
{
    const auto ms = [rate] (double v) { return (int) std::lround (v * 0.001 * rate); };
    Scene s;
    s.x.resize ((size_t) ms (3200.0));
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (auto& v : s.x)
        v = 1.0e-4f * u (rng);

    const auto add = [&] (int at, int kind, float level)
    {
        const int length = ms (kind == 0 ? 400.0 : kind == 1 ? 250.0 : 60.0);
        for (int i = 0; i < length && at + i < (int) s.x.size(); ++i)
        {
            const double t = i / rate;
            double v = 0.0;
            if (kind == 0) // kick: a falling low sine and a click
                v = std::sin (2.0 * M_PI * (55.0 * t + 40.0 * (1.0 - std::exp (-t * 30.0)) / 30.0)) * std::exp (-t * 9.0)
                    + (i < ms (2.0) ? 0.5 * u (rng) : 0.0);
            else if (kind == 1) // snare: a body and a rattle
                v = 0.6 * std::sin (2.0 * M_PI * 190.0 * t) * std::exp (-t * 25.0) + 0.7 * u (rng) * std::exp (-t * 18.0);
            else // hat: bright noise
                v = u (rng) * std::exp (-t * 90.0) * (i % 2 == 0 ? 1.0 : -1.0);
            s.x[(size_t) (at + i)] += level * (float) v;
        }
        s.hits.push_back ({ at - 1 + ms (0.3), at - 1 + ms (0.3) + window });
    };

    add (3, 1, 0.5f);                           // at the very start
    add (ms (200.0), 0, 0.9f);                  // loud kick
    add (ms (230.0), 1, 0.009f);                // ghost 30 ms later, 40 dB down
    add (ms (600.0), 0, 0.9f);
    add (ms (660.0), 2, 0.01f);
    add (ms (1000.0), 0, 0.9f);
    add (ms (1110.0), 1, 0.008f);               // at the edge of the warm-up
    add (ms (1400.0), 1, 0.9f);
    add (ms (1550.0), 0, 0.01f);
    add (ms (1900.0), 2, 0.7f);
    s.hits.push_back ({ s.hits.back().report + 1, s.hits.back().report + 1 + window }); // right after its report
    add (ms (2300.0), 1, 0.6f);
    s.hits.push_back ({ s.hits.back().report + 1, s.hits.back().report + 1 + window });
    add (ms (2700.0), 0, 0.02f);
    return s;
}

struct Deviation
{
    float profile = 0.0f, similarity = 0.0f;
    int measured = 0, compared = 0;
};

// Each hit of the scene measured per hit (the history appended in runs of
// 256, as the pipeline appends it) against the continuous bands, by their
// profiles and by their similarity to the fingerprints of a kick, a snare and
// a flat spectrum.
Deviation compare (double rate, int window, double timeConstants)
{
    const auto scene = makeScene (rate, window);
    BandAnalyser perHit;
    perHit.prepare (rate, BandAnalyser::longestWindowSeconds, timeConstants);
    ContinuousBands reference (rate);

    // A flat spectrum first; the kick and the snare join when measured.
    std::vector<std::array<float, 12>> fingerprints (1);
    fingerprints[0].fill (1.0f / std::sqrt (12.0f));
    Deviation d;
    size_t next = 0;
    const int n = (int) scene.x.size();
    for (int start = 0; start < n; start += 256)
    {
        const int chunk = std::min (256, n - start);
        perHit.append (scene.x.data() + start, chunk);
        for (int c = 0; c < chunk; ++c)
        {
            const int i = start + c;
            reference.push (scene.x[(size_t) i]);
            if (next < scene.hits.size() && i == scene.hits[next].onset)
            {
                perHit.start (c);
                reference.start();
            }
            if (next < scene.hits.size() && i == scene.hits[next].report)
            {
                perHit.stop (c);
                reference.accumulating = false;
                ++next;

                float mine[12], theirs[12];
                const bool measured = perHit.measure (mine);
                EXPECT_EQ (measured, reference.measure (theirs)) << "hit " << next;
                if (! measured)
                    continue;
                ++d.measured;
                for (size_t k = 0; k < 12; ++k)
                    d.profile = std::max (d.profile, std::fabs (mine[k] - theirs[k]));
                if (next == 2 || next == 8)
                {
                    fingerprints.emplace_back();
                    std::copy (theirs, theirs + 12, fingerprints.back().begin());
                }
                for (const auto& f : fingerprints)
                {
                    d.similarity = std::max (d.similarity, std::fabs (fingerprint::similarity (mine, f.data())
                                                                     - fingerprint::similarity (theirs, f.data())));
                    ++d.compared;
                }
            }
        }
    }
    EXPECT_EQ (next, scene.hits.size());
    return d;
}
} // namespace

TEST (BandProfileReference, EachHitMeasuresAsTheContinuousBandsWithinAMillionth)
{
    // Rates and windows the pipeline meets: the default scan (2 ms), the
    // default fingerprint window (12 ms), and the longest of either (40 ms).
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double windowMs : { 2.0, 12.0, 40.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, window " << windowMs << " ms");
            const auto d = compare (rate, (int) std::lround (windowMs * 0.001 * rate), BandAnalyser::warmUpTimeConstants);
            EXPECT_EQ (d.measured, 14);
            EXPECT_GT (d.compared, 30);
            EXPECT_LE (d.profile, 1.0e-5f);
            EXPECT_LE (d.similarity, 1.0e-5f);
        }
}

TEST (BandProfileReference, AWarmUpTooShortIsSeen)
{
    // The comparison above would pass anything if it could not tell: with a
    // warm-up of three time constants the quiet hits after loud ones carry
    // the loud ones into their profiles.
    const auto d = compare (48000.0, 576, 3.0);
    EXPECT_GT (d.profile, 1.0e-4f);
    EXPECT_GT (d.similarity, 1.0e-5f);
}

TEST (BandProfileReference, WarmUpsFollowTheBandsTimeConstants)
{
    // Q / (π f0) seconds a time constant: 7.8 ms for the 90 Hz band, so
    // about 110 ms of warm-up; every group of four bands takes the longest
    // its bands need, and no group needs more than the one below it.
    BandAnalyser a;
    for (const double rate : { 22050.0, 44100.0, 48000.0, 192000.0 })
    {
        a.prepare (rate);
        for (int k = 0; k < 12; ++k)
        {
            const auto s = a.band (k);
            const double perSample = -0.5 * std::log (s.a2);
            EXPECT_GE (a.warmUpSamples (k) * perSample, BandAnalyser::warmUpTimeConstants) << rate << " band " << k;
            if (k > 0)
            {
                EXPECT_LE (a.warmUpSamples (k), a.warmUpSamples (k - 1)) << rate << " band " << k;
            }
        }
    }
    a.prepare (48000.0);
    EXPECT_NEAR (a.warmUpSamples (0) / 48.0, 110.0, 3.0);
}
