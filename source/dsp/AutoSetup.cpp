#include "dsp/AutoSetup.h"

#include "dsp/AutoSetupTrial.h"

#include "dsp/FingerprintMatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
using Profile = std::array<float, (std::size_t) autosetup::numBands>;

// A hit must stand this far above the noise floor to count at all; the
// threshold keeps at least as much (the calibration's margin).
constexpr float floorMarginDb = 9.0f;
// The loudest hit must stand this far above the floor (as the calibration asks).
constexpr float usableRangeDb = 12.0f;
// Fewer own hits than this are no drum to set anything from.
constexpr int minOwnHits = 3;
// Fewer other hits than this are no evidence that the shape separates.
constexpr int minOtherHits = 5;
// A fingerprint rests on at least this many own hits.
constexpr int minOwnForFingerprint = 6;
// The hits on the far side of a split must be quieter than the own ones by
// this much (the level nine in ten of each side stay under), or the split is
// the drum's own strokes played another way, not bleed.
constexpr float otherQuieterDb = 3.0f;
constexpr double loudEndShare = 0.9;
// Where Match sits in the gap, from the least alike own hit (0) to the most
// alike other one (1): a little nearer the own hits, where the detection
// bench lost the fewest strokes for the least bleed.
constexpr float matchPosition = 0.4f;
// A window whose Match comes out tighter than this is taken only when no
// other separates: ten seconds hold a few dozen of the drum's strokes, and
// over a whole take its own strokes stray further from their fingerprint
// than those did (the pipeline's profile of a stroke also moves a little
// with the threshold that starts its window).
constexpr float loosestTightMatch = 0.98f;
// The seed of the drum's own fingerprint: the hits within this of the loudest.
// At least seedMin of the loudest make the seed whatever their levels: one
// click far louder than the drum (a DC offset stepping in at the start of
// the take) is no fingerprint.
constexpr float seedRangeDb = 6.0f;
constexpr int seedMin = 4, seedMax = 8;
// A hit this much quieter than the one just before it, and this soon after,
// is that hit's own ring, not a stroke.
constexpr float ringDropDb = 15.0f;
constexpr double ringSeconds = 0.030;
// A new stroke rises at least this far over what sounded just before it.
constexpr float newStrokeJumpDb = 6.0f;
constexpr double continuationSeconds = 0.060;
// The hold must outlast a continuation by this factor.
constexpr double continuationHoldExcess = 1.2;
// Own and other are told apart by their distance (1 − similarity) to the
// fingerprint: the nearest other hit must be this many times as far as the
// farthest own one, and at least this far in absolute terms (soft strokes
// of the drum itself are a little darker than the loud ones).
constexpr float minSeparationRatio = 2.5f;
constexpr float minOtherDistance = 0.015f;
// Own hits farther than this from their fingerprint are not one drum.
constexpr float maxOwnDistance = 0.08f;
// Distances are never taken as smaller than this: own hits bunch so close
// to 1 that their spread would otherwise make any gap look wide.
constexpr float distanceFloor = 0.002f;
// A window whose separation (as a log ratio) is this share of the best
// window's still counts: the shortest of those is taken.
constexpr float windowShareOfBest = 0.75f;
// A narrower filter must separate this much better (log ratio) to be taken.
constexpr float filterGainRequired = 1.5f;
// The threshold sits this far under the softest own hit, and this far over
// the loudest other hit when the fingerprint does not reject them.
constexpr float ownMarginDb = 6.0f;
constexpr float otherMarginDb = 2.0f;
// When other hits are at least as many as own ones and this close in level,
// no drum stands out.
constexpr float dominanceDb = 3.0f;
// Retrigger: a new stroke must find the bar at most this share of its peak;
// a ring must find it at least its peak times this.
constexpr float strokeBarShare = 0.5f;
constexpr float ringBarExcess = 1.3f;
// The hold must outlast the own strokes' attacks by this factor (most of
// them: this share), and never be shorter than the floor.
constexpr double attackHoldFactor = 1.5;
constexpr double attackShare = 0.9;
constexpr double shortestRetriggerMs = 10.0;

float toDb (float linear) noexcept
{
    return 20.0f * std::log10 (std::max (linear, 1.0e-9f));
}

// A hit that hardly rises over what was sounding just before it, soon after
// another: the same stroke still going (a slow attack, a rattle), not a new one.
bool isContinuationOf (const AutoHit& h, const AutoHit& before) noexcept
{
    return h.timeSeconds - before.timeSeconds < continuationSeconds && h.jumpDb < newStrokeJumpDb;
}

// A hit much quieter than the one just before it, and soon after it: that
// hit's ring, or a continuation of it.
bool isRingOf (const AutoHit& h, const AutoHit& before) noexcept
{
    return isContinuationOf (h, before)
           || (h.timeSeconds - before.timeSeconds < ringSeconds && toDb (h.peak) < toDb (before.peak) - ringDropDb);
}

float roundTo (float v, float step) noexcept
{
    return std::round (v / step) * step;
}

bool normalise (const std::vector<const Profile*>& profiles, Profile& out) noexcept
{
    double sums[autosetup::numBands] {};
    for (const auto* p : profiles)
        for (int k = 0; k < autosetup::numBands; ++k)
            sums[k] += (double) (*p)[(std::size_t) k];
    return fingerprint::fromLearnSums (sums, out.data());
}

struct Split
{
    bool separates = false;
    std::vector<bool> own;  // per candidate hit
    Profile fingerprint {};
    int fingerprintHits = 0;
    float leastOwn = -1.0f, mostOther = -1.0f;
    float matchMin = 0.8f;
    float score = 0.0f; // log of the separation ratio, 0 when it does not separate
};

// Own and other by shape, on the profiles of one window. `hits` are the
// indices of the hits taken into account, loudest first.
Split splitByShape (const std::vector<AutoHit>& all, const std::vector<int>& hits, int window)
{
    Split s;
    const auto w = (std::size_t) window;
    std::vector<int> measured;
    for (int i : hits)
        if (all[(std::size_t) i].measured[w])
            measured.push_back (i);
    s.own.assign (hits.size(), true);
    if ((int) measured.size() < minOwnHits)
        return s;

    // Seed: the loudest measured hits.
    const float loudest = all[(std::size_t) measured.front()].peak;
    std::vector<const Profile*> seed;
    // Only the loudest: on a close mic those are the drum's own, even where
    // it plays little and the bleed much.
    for (int i : measured)
        if ((int) seed.size() < seedMax
            && ((int) seed.size() < seedMin || toDb (all[(std::size_t) i].peak) >= toDb (loudest) - seedRangeDb))
            seed.push_back (&all[(std::size_t) i].profiles[w]);
    Profile fp {};
    if (! normalise (seed, fp))
        return s;
    // Without a clean split this stands for the drum: the loudest hits.
    const Profile seedFingerprint = fp;

    std::vector<float> distance (measured.size());
    std::vector<bool> ownMeasured (measured.size(), true);
    bool separates = false;
    float leastOwn = 1.0f, mostOther = 0.0f, ratio = 1.0f;
    for (int round = 0; round < 4; ++round)
    {
        for (std::size_t j = 0; j < measured.size(); ++j)
            distance[j] = 1.0f - fingerprint::similarity (all[(std::size_t) measured[j]].profiles[w].data(), fp.data());

        std::vector<std::size_t> order (measured.size());
        std::iota (order.begin(), order.end(), (std::size_t) 0);
        std::stable_sort (order.begin(), order.end(), [&] (std::size_t a, std::size_t b) { return distance[a] < distance[b]; });

        // The widest gap (as a ratio) that leaves enough own hits on the
        // near side, the seed's majority among them.
        const std::size_t seedCount = seed.size();
        std::size_t bestCut = order.size();
        float bestRatio = 1.0f;
        for (std::size_t cut = (std::size_t) minOwnHits; cut < order.size(); ++cut)
        {
            std::size_t seedsNear = 0;
            for (std::size_t j = 0; j < cut; ++j)
                seedsNear += order[j] < seedCount ? 1u : 0u;
            if (2 * seedsNear < seedCount + 1)
                continue;
            const float nearD = std::max (distance[order[cut - 1]], distanceFloor);
            const float farD = distance[order[cut]];
            if (farD < minOtherDistance || nearD > maxOwnDistance)
                continue;
            const float r = farD / nearD;
            if (r > bestRatio)
            {
                bestRatio = r;
                bestCut = cut;
            }
        }

        separates = bestCut < order.size() && bestRatio >= minSeparationRatio
                    && order.size() - bestCut >= (std::size_t) minOtherHits && bestCut >= (std::size_t) minOwnForFingerprint;
        std::fill (ownMeasured.begin(), ownMeasured.end(), ! separates);
        if (separates)
            for (std::size_t j = 0; j < bestCut; ++j)
                ownMeasured[order[j]] = true;
        if (separates)
        {
            leastOwn = 1.0f - distance[order[bestCut - 1]];
            mostOther = 1.0f - distance[order[bestCut]];
            ratio = bestRatio;
        }

        // Refine from the own hits, as learning averages its hits.
        std::vector<const Profile*> ownProfiles;
        for (std::size_t j = 0; j < measured.size(); ++j)
            if (ownMeasured[j])
                ownProfiles.push_back (&all[(std::size_t) measured[j]].profiles[w]);
        Profile refined {};
        if (! normalise (ownProfiles, refined) || refined == fp)
        {
            s.fingerprintHits = (int) ownProfiles.size();
            break;
        }
        fp = refined;
        s.fingerprintHits = (int) ownProfiles.size();
    }

    s.fingerprint = fp;
    std::fill (s.own.begin(), s.own.end(), true);
    if (! separates)
    {
        s.fingerprint = seedFingerprint;
        s.fingerprintHits = (int) seed.size();
        float least = 1.0f;
        for (float d : distance)
            least = std::min (least, 1.0f - d);
        s.leastOwn = least;
        return s;
    }

    // Match: a hundredth in the gap (see matchPosition).
    const float nearD = std::max (1.0f - leastOwn, distanceFloor);
    const float farD = 1.0f - mostOther;
    const float middle = 1.0f - (nearD + matchPosition * (farD - nearD));
    float match = std::clamp (roundTo (middle, 0.01f), fingerprint::lowestMatch, fingerprint::highestMatch);
    if (match > leastOwn)
        match = std::floor (leastOwn * 100.0f + 1.0e-4f) / 100.0f;
    if (match <= mostOther || match < fingerprint::lowestMatch || match > leastOwn)
        return s; // no setting of the parameter falls in the gap

    std::size_t j = 0;
    for (std::size_t h = 0; h < hits.size(); ++h)
    {
        const bool isMeasured = j < measured.size() && measured[j] == hits[h];
        // A hit with nothing in the window is rejected by the fingerprint.
        s.own[h] = isMeasured && ownMeasured[j];
        if (isMeasured)
            ++j;
    }
    {
        // Bleed is quieter than the drum: hits unlike the loud ones but as
        // loud are strokes of the drum played another way (an open hi-hat).
        std::vector<float> ownDb, otherDb;
        for (std::size_t h = 0; h < hits.size(); ++h)
            (s.own[h] ? ownDb : otherDb).push_back (toDb (all[(std::size_t) hits[h]].peak));
        // The loud end of each side is compared: the drum's own side holds
        // its ghost notes too, as quiet as the bleed or quieter.
        auto loudEnd = [] (std::vector<float> v)
        {
            const auto k = (std::size_t) std::floor (loudEndShare * (double) (v.size() - 1));
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) k, v.end());
            return v[k];
        };
        if (! ownDb.empty() && ! otherDb.empty() && loudEnd (otherDb) > loudEnd (ownDb) - otherQuieterDb)
        {
            std::fill (s.own.begin(), s.own.end(), true);
            return s;
        }
    }
    s.separates = true;
    s.leastOwn = leastOwn;
    s.mostOther = mostOther;
    s.matchMin = match;
    s.score = std::log (ratio);
    return s;
}

struct Decision
{
    AutoSetupResult result;
    float score = 0.0f;
    std::vector<autosetup::HitKind> kinds; // per heard hit, once own and other are told apart
};

// Windows in samples, as the pipeline makes them.
int windowSamples (float ms, double rate) noexcept
{
    return (int) std::lround (ms * 0.001 * rate);
}

Decision decideOne (const AutoHeard& heard, const AutoSetupSettings& current)
{
    const double rate = heard.sampleRate > 0.0 && std::isfinite (heard.sampleRate) ? heard.sampleRate : 48000.0;
    Decision d;
    AutoSetupResult& r = d.result;
    r.valid = true;
    r.secondsHeard = heard.seconds;
    r.floorDb = heard.floorDb;
    r.lowCutHz = heard.lowCutHz;
    r.highCutHz = heard.highCutHz;
    r.filtersChanged = heard.lowCutHz != current.lowCutHz || heard.highCutHz != current.highCutHz;
    r.thresholdDb = current.thresholdDb;
    r.maxLevelDb = current.maxLevelDb;
    r.retriggerMs = current.retriggerMs;
    r.fingerprintWindowMs = current.fingerprintWindowMs;
    r.rejectBleed = current.rejectBleed;
    r.matchMin = current.matchMin;

    // What stands above the floor, and is no ring of the hit before it.
    const float floorDb = heard.floorDb;
    std::vector<int> candidates;
    float loudestPeak = 0.0f;
    int previous = -1;
    for (std::size_t i = 0; i < heard.hits.size(); ++i)
    {
        const AutoHit& h = heard.hits[i];
        if (! (h.peak > 0.0f) || ! std::isfinite (h.peak))
            continue;
        if (toDb (h.peak) < floorDb + floorMarginDb)
        {
            loudestPeak = std::max (loudestPeak, h.peak);
            continue;
        }
        const bool ring = previous >= 0 && isRingOf (h, heard.hits[(std::size_t) previous]);
        if (! ring)
        {
            candidates.push_back ((int) i);
            loudestPeak = std::max (loudestPeak, h.peak);
        }
        previous = (int) i;
    }
    r.hitsHeard = (int) candidates.size();
    r.loudestDb = loudestPeak > 0.0f ? toDb (loudestPeak) : -100.0f;

    if (heard.hits.empty() || loudestPeak <= 0.0f)
    {
        r.failure = AutoSetupFailure::silence;
        return d;
    }
    if (r.loudestDb - floorDb < usableRangeDb)
    {
        r.failure = AutoSetupFailure::floorTooHot;
        return d;
    }
    if ((int) candidates.size() < minOwnHits)
    {
        r.failure = AutoSetupFailure::tooFewHits;
        r.ownHits = (int) candidates.size();
        return d;
    }

    std::vector<int> byLevel = candidates;
    std::stable_sort (byLevel.begin(), byLevel.end(),
                      [&] (int a, int b) { return heard.hits[(std::size_t) a].peak > heard.hits[(std::size_t) b].peak; });

    // The shortest window that still separates about as well as the best,
    // among those whose Match leaves the drum some room if any do.
    std::vector<Split> splits;
    for (int w = 0; w < autosetup::numWindows; ++w)
        splits.push_back (splitByShape (heard.hits, byLevel, w));
    int chosen = -1;
    for (const bool allowTight : { false, true })
    {
        const auto usable = [&] (const Split& sp)
        { return sp.separates && (allowTight || sp.matchMin <= loosestTightMatch + 1.0e-4f); };
        float best = 0.0f;
        for (const auto& sp : splits)
            if (usable (sp))
                best = std::max (best, sp.score);
        for (int w = 0; w < autosetup::numWindows && best > 0.0f && chosen < 0; ++w)
            if (usable (splits[(std::size_t) w]) && splits[(std::size_t) w].score >= windowShareOfBest * best)
                chosen = w;
        if (chosen >= 0)
            break;
    }

    std::vector<bool> own (byLevel.size(), true);
    if (chosen >= 0)
    {
        const Split& s = splits[(std::size_t) chosen];
        own = s.own;
        r.rejectBleed = true;
        r.matchMin = s.matchMin;
        r.fingerprintWindowMs = autosetup::windowsMs[(std::size_t) chosen];
        r.fingerprint = s.fingerprint;
        r.fingerprintHits = s.fingerprintHits;
        r.leastOwnSimilarity = s.leastOwn;
        r.mostOtherSimilarity = s.mostOther;
        d.score = s.score;
    }
    else
    {
        // No Match separates them cleanly: the threshold must do it alone.
        // Hits clearly unlike the drum are other; the rest, soft strokes and
        // bleed that looks like the drum alike, are taken as the drum's.
        r.rejectBleed = false;
        const Split& s = splits[(std::size_t) autosetup::numWindows - 1];
        const auto w = (std::size_t) autosetup::numWindows - 1;
        std::vector<float> ownDistances;
        for (std::size_t j = 0; j < byLevel.size(); ++j)
        {
            const AutoHit& h = heard.hits[(std::size_t) byLevel[j]];
            const float dist = h.measured[w] ? 1.0f - fingerprint::similarity (h.profiles[w].data(), s.fingerprint.data()) : 1.0f;
            own[j] = dist < minOtherDistance;
            if (own[j])
                ownDistances.push_back (dist);
        }
        // Loud hits that are not alike one another: no one drum is there.
        std::size_t seedAlike = 0, seedCount = 0;
        for (std::size_t j = 0; j < byLevel.size() && seedCount < (std::size_t) seedMax; ++j)
            if ((int) seedCount < seedMin || toDb (heard.hits[(std::size_t) byLevel[j]].peak) >= r.loudestDb - seedRangeDb)
            {
                ++seedCount;
                seedAlike += own[j] ? 1u : 0u;
            }
        if (2 * seedAlike < seedCount + 1)
        {
            r.failure = AutoSetupFailure::noDominantDrum;
            return d;
        }
        float least = 1.0f;
        for (float dist : ownDistances)
            least = std::min (least, 1.0f - dist);
        r.leastOwnSimilarity = least;
    }

    d.kinds.assign (heard.hits.size(), autosetup::HitKind::ignored);
    for (std::size_t j = 0; j < byLevel.size(); ++j)
        d.kinds[(std::size_t) byLevel[j]] = own[j] ? autosetup::HitKind::own : autosetup::HitKind::other;

    float loudestOwn = 0.0f, softestOwn = std::numeric_limits<float>::max(), loudestOther = 0.0f;
    for (std::size_t j = 0; j < byLevel.size(); ++j)
    {
        const float p = heard.hits[(std::size_t) byLevel[j]].peak;
        if (own[j])
        {
            ++r.ownHits;
            loudestOwn = std::max (loudestOwn, p);
            softestOwn = std::min (softestOwn, p);
        }
        else
        {
            ++r.otherHits;
            loudestOther = std::max (loudestOther, p);
        }
    }
    if (r.ownHits < minOwnHits)
    {
        r.failure = AutoSetupFailure::tooFewHits;
        return d;
    }
    r.softestOwnDb = toDb (softestOwn);
    r.loudestOtherDb = r.otherHits > 0 ? toDb (loudestOther) : -100.0f;
    if (r.otherHits >= r.ownHits && r.loudestOtherDb >= toDb (loudestOwn) - dominanceDb)
    {
        r.failure = AutoSetupFailure::noDominantDrum;
        return d;
    }


    // Levels: Max Level as the calibration sets it, the threshold under the
    // softest own hit, over the floor and, without the fingerprint, over the
    // bleed; never closer than 6 dB to Max Level.
    r.maxLevelDb = std::clamp (roundTo (toDb (loudestOwn) - 1.0f, 0.1f), -40.0f, 0.0f);
    float threshold = r.softestOwnDb - ownMarginDb;
    const float aboveFloor = floorDb + floorMarginDb;
    if (! r.rejectBleed && r.otherHits > 0)
    {
        // Hits unlike the drum were heard and the fingerprint cannot keep
        // them out: the soft hits that look like the drum may be bleed of a
        // drum that sounds alike, so the threshold goes no lower than it was.
        threshold = std::max ({ threshold, r.loudestOtherDb + otherMarginDb, current.thresholdDb });
        if (threshold > r.softestOwnDb)
            threshold = std::max (current.thresholdDb, std::min (threshold, r.softestOwnDb));
    }
    threshold = std::max (threshold, aboveFloor);
    threshold = std::min (threshold, r.maxLevelDb - 6.0f);
    if (! r.rejectBleed)
    {
        // Without a fingerprint that tells them apart, soft hits of the
        // drum's shape may as well be bleed of a drum that sounds alike (or
        // all that was heard may be bleed, the drum not playing yet): the
        // threshold may rise over what it takes for bleed, never sink under
        // where it was.
        threshold = std::max (threshold, current.thresholdDb);
        r.maxLevelDb = std::max (r.maxLevelDb, std::min (threshold + 6.0f, 0.0f));
    }
    r.thresholdDb = std::clamp (roundTo (threshold, 0.1f), -60.0f, 0.0f);

    // Retrigger: the bar a reported hit leaves must have fallen under every
    // own stroke that follows it, and stand over every ring.
    const float scanMs = std::clamp (current.scanMs, 0.5f, 10.0f);
    const float windowMs = r.rejectBleed ? std::max (scanMs, r.fingerprintWindowMs) : scanMs;
    const double analysis = (double) std::max (1, windowSamples (windowMs, rate)) / rate;
    double longest = 250.0, shortest = shortestRetriggerMs;
    {
        // An attack still rising after the window would start a second hit.
        std::vector<double> rises;
        for (std::size_t j = 0; j < byLevel.size(); ++j)
            if (own[j])
                rises.push_back (heard.hits[(std::size_t) byLevel[j]].riseSeconds);
        std::sort (rises.begin(), rises.end());
        if (! rises.empty())
        {
            const double rise = rises[(std::size_t) std::floor (attackShare * (double) (rises.size() - 1))];
            shortest = std::max (shortest, 1000.0 * attackHoldFactor * (rise - analysis));
        }
    }
    int last = -1;
    const float thresholdPeak = std::pow (10.0f, r.thresholdDb / 20.0f);
    std::vector<char> isOwn (heard.hits.size(), 0);
    for (std::size_t j = 0; j < byLevel.size(); ++j)
        isOwn[(std::size_t) byLevel[j]] = own[j] ? 1 : 0;
    for (std::size_t i = 0; i < heard.hits.size(); ++i)
    {
        const AutoHit& h = heard.hits[i];
        if (! (h.peak >= thresholdPeak))
            continue;
        if (last >= 0)
        {
            const AutoHit& before = heard.hits[(std::size_t) last];
            const double free = h.timeSeconds - before.timeSeconds - analysis;
            const double dropLog = std::log ((double) before.peak / (double) h.peak);
            if (free > 0.0)
            {
                if (isContinuationOf (h, before))
                    shortest = std::max (shortest, 1000.0 * free * continuationHoldExcess);
                else if (isRingOf (h, before))
                    shortest = std::max (shortest, 1000.0 * free * ringBarExcess / dropLog);
                else if (isOwn[i] != 0)
                {
                    double limit = 0.9 * free;
                    const double needed = std::max (0.0, dropLog) - std::log ((double) strokeBarShare);
                    limit = std::min (limit, free / needed);
                    longest = std::min (longest, 1000.0 * limit);
                }
            }
        }
        last = (int) i;
    }
    double retrigger = std::clamp ((double) current.retriggerMs, 5.0, 250.0);
    retrigger = std::max (retrigger, std::min (shortest, 250.0));
    retrigger = std::min (retrigger, std::max (longest, shortestRetriggerMs));
    r.retriggerMs = (float) std::clamp (std::round (retrigger), 5.0, 250.0);

    r.succeeded = true;
    r.failure = AutoSetupFailure::none;
    return d;
}
} // namespace

AutoSetupResult decideAutoSetup (const std::vector<AutoHeard>& heard, const AutoSetupSettings& current,
                                 autosetup::Yardstick* yardstick, std::size_t favoured)
{
    if (heard.empty())
    {
        AutoSetupResult r;
        r.valid = true;
        r.failure = AutoSetupFailure::silence;
        return r;
    }

    const Decision asSet = decideOne (heard.front(), current);
    Decision best = asSet;
    std::size_t chosen = 0;
    if (favoured > 0 && favoured < heard.size())
    {
        // The favoured setting is taken wherever it separates; the others,
        // the filters as set among them, must then separate clearly better.
        Decision f = decideOne (heard[favoured], current);
        if (f.result.succeeded && f.result.rejectBleed)
        {
            best = std::move (f);
            chosen = favoured;
        }
    }
    for (std::size_t c = 0; c < heard.size(); ++c)
    {
        if (c == chosen || c == favoured)
            continue;
        Decision d = c == 0 ? asSet : decideOne (heard[c], current);
        if (d.result.succeeded && d.result.rejectBleed
            && (! best.result.succeeded || d.score > best.score * filterGainRequired + 1.0e-6f))
        {
            best = std::move (d);
            chosen = c;
        }
    }
    if (yardstick != nullptr)
    {
        *yardstick = {};
        const auto& hits = heard[chosen].hits;
        if (best.kinds.size() == hits.size())
            for (std::size_t i = 0; i < hits.size(); ++i)
            {
                yardstick->onsets.push_back (hits[i].timeSeconds);
                yardstick->peaks.push_back (hits[i].peak);
                yardstick->kinds.push_back (best.kinds[i]);
            }
    }
    return best.result;
}
