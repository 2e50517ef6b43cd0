#include "dsp/AutoSetup.h"

#include "dsp/AutoSetupTrial.h"

#include "dsp/Calibration.h"
#include "dsp/DetectionFilter.h"
#include "dsp/OnsetDetector.h"
#include "dsp/ScopeColumn.h"

#include <algorithm>
#include <cmath>

namespace
{
// The listener's own retrigger: the user's, or shorter so that it hears
// flams and doubles, though long enough that a slow attack still rising
// does not start a second hit; the decision works out what the track needs.
constexpr double listenerLongestHoldSeconds = 0.015;
// How far after an onset the attack's top is looked for.
constexpr double riseSearchSeconds = 0.030;

int samplesFor (double seconds, double rate) noexcept
{
    return std::max (1, (int) std::lround (seconds * rate));
}

// Narrower filters are worth trying where the drum's own energy leaves out
// a good part of the band: this much of it may lie outside.
constexpr double outsideShare = 0.05;
// A cut sits this far outside the drum's own band.
constexpr double cutRoom = 1.6;
// And moves by at least this factor, or it is not worth a try.
constexpr double worthMoving = 1.5;
// Where a widening takes the cuts: the detection filter's own defaults; and
// the highest low cut that is widened.
constexpr float wideLowCutHz = 60.0f, wideHighCutHz = 14000.0f, highestWidenedLowCutHz = 1000.0f;
} // namespace

AutoHeard listenOffline (const float* recording, int numSamples, double rate, const AutoSetupSettings& current,
                         float lowCutHz, float highCutHz)
{
    AutoHeard heard;
    heard.lowCutHz = lowCutHz;
    heard.highCutHz = highCutHz;
    if (recording == nullptr || numSamples <= 0 || ! (rate >= 1.0 && rate <= 10.0e6))
        return heard;
    heard.sampleRate = rate;
    heard.seconds = numSamples / rate;

    // Through the band limit, as the detector hears it; anything not a
    // number is heard as silence.
    std::vector<float> y (recording, recording + numSamples);
    for (auto& v : y)
        if (! std::isfinite (v))
            v = 0.0f;
    DetectionFilter filter;
    filter.setSampleRate (rate);
    filter.reset();
    filter.setDetectionCutoffs (lowCutHz, std::max (highCutHz, lowCutHz * 1.3f));
    filter.processChunk (y.data(), numSamples);

    // The floor: 5 ms column peaks, as the calibration takes them.
    LevelHistogram histogram;
    const int columnLength = ScopeColumnBuilder::lengthForRate (rate);
    for (int start = 0; start + columnLength <= numSamples; start += columnLength)
    {
        float peak = 0.0f;
        for (int i = start; i < start + columnLength; ++i)
            peak = std::max (peak, std::fabs (y[(std::size_t) i]));
        histogram.addColumn (peak);
    }
    heard.floorDb = histogram.floorDb();

    OnsetDetector detector;
    detector.prepare (rate);
    OnsetSettings settings;
    settings.thresholdGain = autosetup::detectorThresholdGain;
    const int scanSamples = samplesFor (std::clamp ((double) current.scanMs, 0.5, 10.0) * 0.001, rate);
    settings.scanSamples = scanSamples;
    settings.extendSamples = 0;
    const double hold = std::min (std::clamp ((double) current.retriggerMs, 5.0, 250.0) * 0.001, listenerLongestHoldSeconds);
    settings.holdSamples = samplesFor (hold, rate);
    settings.barDecay = (float) std::exp (-1.0 / (hold * rate));
    settings.riseRatio = std::pow (10.0f, std::clamp (current.attackRiseDb, 1.0f, 12.0f) / 20.0f);

    std::vector<int> onsets;
    int onset = -1;
    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        const bool reported = detector.process (y[(std::size_t) i], settings, peak);
        if (detector.onsetStarted)
            onset = i;
        if (reported && onset >= 0)
        {
            AutoHit h;
            h.timeSeconds = onset / rate;
            h.peak = peak;
            const int end = std::min (numSamples, onset + samplesFor (riseSearchSeconds, rate));
            int top = onset;
            for (int k = onset; k < end; ++k)
                if (std::fabs (y[(std::size_t) k]) > std::fabs (y[(std::size_t) top]))
                    top = k;
            h.riseSeconds = (top - onset) / rate;
            float before = 0.0f;
            for (int k = std::max (0, onset - samplesFor (0.003, rate)); k < std::max (0, onset - samplesFor (0.001, rate)); ++k)
                before = std::max (before, std::fabs (y[(std::size_t) k]));
            h.jumpDb = before > 0.0f ? 20.0f * std::log10 (std::max (peak, 1.0e-9f) / before) : 100.0f;
            heard.hits.push_back (h);
            onsets.push_back (onset);
        }
    }

    // Every hit's profile over every window, measured as the pipeline
    // measures it: from the sample after the onset to the end of the
    // analysis window, the bands warmed up on what came before.
    std::array<int, (std::size_t) autosetup::numWindows> windows {};
    int longest = 0;
    for (std::size_t w = 0; w < windows.size(); ++w)
    {
        windows[w] = std::max (scanSamples, (int) std::lround (autosetup::windowsMs[w] * 0.001 * rate));
        longest = std::max (longest, windows[w]);
    }
    BandAnalyser bands;
    bands.prepare (rate, (double) longest / rate + 0.001);
    const int warmUp = bands.warmUpSamples (0);
    for (std::size_t j = 0; j < heard.hits.size(); ++j)
    {
        const int t0 = onsets[j];
        const int from = std::max (0, t0 - warmUp - 1);
        const int to = std::min (numSamples, t0 + longest + 1);
        bands.append (y.data() + from, to - from);
        AutoHit& h = heard.hits[j];
        for (std::size_t w = 0; w < windows.size(); ++w)
        {
            if (t0 + windows[w] >= to)
                continue; // the recording ends inside the window
            bands.start (t0 - from);
            bands.stop (t0 - from + windows[w]);
            h.measured[w] = bands.measure (h.profiles[w].data());
        }
    }
    return heard;
}

namespace
{
// The drum's own band profile as energies: the fingerprint when the first
// decision found one, else the loudest hits' shape over the longest window.
std::array<double, (std::size_t) autosetup::numBands> ownEnergies (const AutoHeard& heard, const AutoSetupResult& first)
{
    std::array<double, (std::size_t) autosetup::numBands> e {};
    if (first.rejectBleed)
    {
        for (std::size_t k = 0; k < e.size(); ++k)
            e[k] = std::pow ((double) first.fingerprint[k], 4.0);
        return e;
    }
    float loudest = 0.0f;
    for (const auto& h : heard.hits)
        loudest = std::max (loudest, h.peak);
    const std::size_t w = (std::size_t) autosetup::numWindows - 1;
    for (const auto& h : heard.hits)
        if (h.measured[w] && h.peak >= 0.5f * loudest)
            for (std::size_t k = 0; k < e.size(); ++k)
                e[k] += std::pow ((double) h.profiles[w][k], 4.0);
    return e;
}
} // namespace

namespace
{
// A candidate must agree with the drum's strokes this much better than the
// settings as they are, or they stay: the listening is ten seconds of the
// track, and a change that only just wins there is no evidence.
constexpr float clearGain = 0.02f;
// Nor is a change that lets more through (a lower threshold, a fingerprint,
// a shorter retrigger) taken when it agrees less than this with the strokes
// heard: where no setting finds what the listening took for the drum's
// soft strokes, what it took for them is in doubt. A threshold raised over
// hits unlike the drum only keeps out what the rest was told apart from.
constexpr float trustedAgreement = 0.8f;

AutoSetupResult decideWithFilters (const float* recording, int numSamples, double rate,
                                   const AutoSetupSettings& current, autosetup::Yardstick& yardstick)
{
    std::vector<AutoHeard> heard;
    heard.push_back (listenOffline (recording, numSamples, rate, current, current.lowCutHz, current.highCutHz));
    const AutoSetupResult first = decideAutoSetup (heard, current, &yardstick);
    if (! first.succeeded)
        return first;

    // A preset's band keeps the bleed's level down but takes with it what
    // tells the drum's shape from its neighbours' (a snare's body from the
    // kick's, a floor tom's from the rack tom's): the whole band is tried as
    // well, and taken wherever it separates, unless the filters as set
    // separate clearly better (through the band as set the kick's bleed
    // can look as alike to the snare as its ghost notes). A low cut in the
    // cymbals' range stays: under it lie the louder drums it is there to keep
    // out (a hi-hat's).
    const float wideLow = current.lowCutHz <= highestWidenedLowCutHz ? std::min (current.lowCutHz, wideLowCutHz)
                                                                      : current.lowCutHz;
    const float wideHigh = std::max (current.highCutHz, wideHighCutHz);
    std::size_t whole = 0;
    if (wideLow * (float) worthMoving <= current.lowCutHz || current.highCutHz * (float) worthMoving <= wideHigh)
    {
        whole = heard.size();
        heard.push_back (listenOffline (recording, numSamples, rate, current, wideLow, wideHigh));
    }

    // Narrower filters make every profile more alike: they are tried only
    // where the filters as set do not separate the drum from the rest.
    if (! first.rejectBleed)
    {
        // Where the drum's own energy lies, and the cuts just outside it.
        const auto e = ownEnergies (heard.front(), first);
        double total = 0.0;
        for (double v : e)
            total += v;
        if (total > 0.0)
        {
            int lowBand = 0, highBand = autosetup::numBands - 1;
            for (double below = 0.0;
                 lowBand < autosetup::numBands - 1 && (below += e[(std::size_t) lowBand]) < outsideShare * total;)
                ++lowBand;
            for (double above = 0.0; highBand > 0 && (above += e[(std::size_t) highBand]) < outsideShare * total;)
                --highBand;
            const double lowCut =
                std::round (std::clamp (BandAnalyser::centreFrequency (lowBand, rate) / cutRoom, 20.0, 5000.0));
            const double highCut =
                std::round (std::clamp (BandAnalyser::centreFrequency (highBand, rate) * cutRoom, 100.0, 20000.0));
            const bool raiseLow = lowCut >= current.lowCutHz * worthMoving;
            const bool lowerHigh = highCut * worthMoving <= current.highCutHz && highCut > lowCut * 2.0;
            if (raiseLow)
                heard.push_back (listenOffline (recording, numSamples, rate, current, (float) lowCut, current.highCutHz));
            if (lowerHigh)
                heard.push_back (listenOffline (recording, numSamples, rate, current, current.lowCutHz, (float) highCut));
            if (raiseLow && lowerHigh)
                heard.push_back (listenOffline (recording, numSamples, rate, current, (float) lowCut, (float) highCut));
        }
    }
    return heard.size() > 1 ? decideAutoSetup (heard, current, &yardstick, whole) : first;
}

// The settings the detection runs with once `r` is applied over `current`.
AutoSetupSettings applied (const AutoSetupSettings& current, const AutoSetupResult& r)
{
    AutoSetupSettings s = current;
    s.thresholdDb = r.thresholdDb;
    s.maxLevelDb = r.maxLevelDb;
    s.retriggerMs = r.retriggerMs;
    s.lowCutHz = r.lowCutHz;
    s.highCutHz = r.highCutHz;
    s.rejectBleed = r.rejectBleed;
    s.matchMin = r.matchMin;
    s.fingerprintWindowMs = r.fingerprintWindowMs;
    if (r.rejectBleed)
    {
        s.fingerprint = r.fingerprint;
        s.hasFingerprint = true;
    }
    return s;
}
} // namespace

AutoSetupResult runAutoSetup (const float* recording, int numSamples, double rate, const AutoSetupSettings& current)
{
    autosetup::Yardstick yardstick;
    AutoSetupResult r = decideWithFilters (recording, numSamples, rate, current, yardstick);
    if (! r.succeeded)
        return r;

    // What the decision would set, and the parts of it taken alone, each
    // tried on the recording against the settings as they are: the one
    // that agrees best with the strokes heard wins, the settings as they
    // are unless another clearly does better.
    const AutoSetupSettings proposed = applied (current, r);
    AutoSetupSettings levelsOnly = current;
    levelsOnly.thresholdDb = proposed.thresholdDb;
    AutoSetupSettings holdKept = proposed;
    holdKept.retriggerMs = current.retriggerMs;
    AutoSetupSettings bleedKept = proposed;
    bleedKept.rejectBleed = current.rejectBleed;
    bleedKept.matchMin = current.matchMin;
    bleedKept.fingerprintWindowMs = current.fingerprintWindowMs;
    bleedKept.fingerprint = current.fingerprint;
    bleedKept.hasFingerprint = current.hasFingerprint;
    bleedKept.lowCutHz = current.lowCutHz;
    bleedKept.highCutHz = current.highCutHz;
    // A threshold the decision lowered under the fingerprint it learned does
    // not go lower without it: what it let through may be bleed the
    // fingerprint was to keep out.
    for (auto* s : { &levelsOnly, &bleedKept })
        if (! s->rejectBleed)
            s->thresholdDb = std::max (s->thresholdDb, current.thresholdDb);

    const auto judge = [&] (const AutoSetupSettings& s)
    { return autosetup::judgeTrial (autosetup::runTrial (recording, numSamples, rate, s), yardstick); };
    const float before = judge (current);
    // Fewest changes first: a later one must do better to be taken.
    const AutoSetupSettings* trials[] = { &levelsOnly, &bleedKept, &holdKept, &proposed };
    const AutoSetupSettings* best = nullptr;
    float bestScore = before + clearGain;
    for (const auto* t : trials)
    {
        const float score = judge (*t);
        const bool stricterOnly = t == &levelsOnly && t->thresholdDb > current.thresholdDb;
        if (score > bestScore + 1.0e-6f && (score >= trustedAgreement || stricterOnly))
        {
            bestScore = score;
            best = t;
        }
    }

    r.agreementBefore = before;
    if (best == nullptr)
    {
        // Nothing better found: everything stays as it was.
        r.keptCurrent = true;
        r.agreementAfter = before;
        r.thresholdDb = current.thresholdDb;
        r.maxLevelDb = current.maxLevelDb;
        r.retriggerMs = current.retriggerMs;
        r.lowCutHz = current.lowCutHz;
        r.highCutHz = current.highCutHz;
        r.filtersChanged = false;
        r.rejectBleed = current.rejectBleed;
        r.matchMin = current.matchMin;
        r.fingerprintWindowMs = current.fingerprintWindowMs;
        r.fingerprint = {};
        r.fingerprintHits = 0;
        return r;
    }

    r.agreementAfter = bestScore;
    r.nothingFoundBefore = ! (before > 0.0f);
    r.thresholdDb = best->thresholdDb;
    r.retriggerMs = best->retriggerMs;
    r.lowCutHz = best->lowCutHz;
    r.highCutHz = best->highCutHz;
    r.filtersChanged = best->lowCutHz != current.lowCutHz || best->highCutHz != current.highCutHz;
    if (best->rejectBleed != proposed.rejectBleed || best->matchMin != proposed.matchMin
        || best->fingerprintWindowMs != proposed.fingerprintWindowMs || best == &levelsOnly || best == &bleedKept)
    {
        // The fingerprint as it was stays in force.
        r.rejectBleed = current.rejectBleed;
        r.matchMin = current.matchMin;
        r.fingerprintWindowMs = current.fingerprintWindowMs;
        r.fingerprint = {};
        r.fingerprintHits = 0;
    }
    return r;
}
