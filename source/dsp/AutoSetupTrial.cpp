#include "dsp/AutoSetupTrial.h"

#include "dsp/BlockSnapshot.h"
#include "dsp/DetectionFilter.h"
#include "dsp/FingerprintMatch.h"
#include "dsp/OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
// An own hit this soon after the stroke that began a group belongs to it.
constexpr double strokeSeconds = 0.040;
// A note belongs to the heard hit whose onset lies this far before it at
// most, or this far after it (a higher threshold crosses a little later).
constexpr double lateSeconds = 0.010, earlySeconds = 0.001;


} // namespace

namespace autosetup
{
std::vector<TrialNote> runTrial (const float* recording, int numSamples, double rate, const AutoSetupSettings& t)
{
    std::vector<TrialNote> notes;
    if (recording == nullptr || numSamples <= 0 || ! (rate >= 1.0 && rate <= 10.0e6))
        return notes;

    // The settings as a block takes them.
    RawParameters raw;
    raw.threshold = t.thresholdDb;
    raw.maxLevel = t.maxLevelDb;
    raw.scan = t.scanMs;
    raw.retrigger = t.retriggerMs;
    raw.lowCut = t.lowCutHz;
    raw.highCut = t.highCutHz;
    raw.onset = t.attackRiseDb;
    raw.fingerprint = t.rejectBleed ? 1.0f : 0.0f;
    raw.match = t.matchMin;
    raw.fpWindow = t.fingerprintWindowMs;
    const BlockSnapshot s = makeBlockSnapshot (raw, rate, false, 0);

    const OnsetSettings settings = detectorSettingsFor (s);

    DetectionFilter filter;
    filter.setSampleRate (rate);
    filter.reset();
    filter.setDetectionCutoffs (s.lowCut, s.effectiveHighCut);
    OnsetDetector detector;
    detector.prepare (rate);
    BandAnalyser bands;
    bands.prepare (rate);

    int onset = -1;
    for (int i = 0; i < numSamples; ++i)
    {
        const float in = recording[i];
        const float y = filter.process (std::isfinite (in) ? in : 0.0f);
        bands.push (y);
        float peak = 0.0f;
        const bool reported = detector.process (y, settings, peak);
        if (detector.onsetStarted)
        {
            bands.start();
            onset = i;
        }
        if (! reported)
            continue;
        bands.stop();
        Profile profile {};
        const bool measured = bands.measure (profile.data());
        const auto d = fingerprint::decide (measured, profile.data(), false, s.matchOn, t.hasFingerprint,
                                            t.fingerprint.data(), s.matchMin);
        if (d.accepted && onset >= 0)
            notes.push_back ({ onset / rate, peak });
    }
    return notes;
}

float judgeTrial (const std::vector<TrialNote>& notes, const Yardstick& y)
{
    const std::size_t n = std::min ({ y.onsets.size(), y.peaks.size(), y.kinds.size() });

    // Which heard hits are strokes a note should find: the drum's own, each
    // the first of its group. An own hit soon after another is that stroke
    // still sounding (a kick's body after its beater, a rattle) or the main
    // stroke of a flam: a note there is neither found nor false, since what
    // the retrigger lets through there is the decision's, not the trial's.
    std::vector<char> stroke (n, 0), follower (n, 0);
    double groupStart = -1.0e9;
    for (std::size_t j = 0; j < n; ++j)
    {
        if (y.kinds[j] != HitKind::own)
            continue;
        if (y.onsets[j] - groupStart < strokeSeconds)
        {
            follower[j] = 1;
            continue;
        }
        stroke[j] = 1;
        groupStart = y.onsets[j];
    }

    std::vector<char> found (n, 0);
    int truePositives = 0, falsePositives = 0;
    std::size_t first = 0;
    for (const auto& note : notes)
    {
        while (first < n && y.onsets[first] < note.onsetSeconds - lateSeconds)
            ++first;
        // The latest hit heard at or just before the note.
        std::size_t match = n;
        for (std::size_t j = first; j < n && y.onsets[j] <= note.onsetSeconds + earlySeconds; ++j)
            match = j;
        if (match < n && stroke[match] != 0 && found[match] == 0)
        {
            found[match] = 1;
            ++truePositives;
        }
        else if (match >= n || follower[match] == 0)
            ++falsePositives;
    }
    int strokes = 0;
    for (std::size_t j = 0; j < n; ++j)
        strokes += stroke[j];
    const int falseNegatives = strokes - truePositives;
    const int denominator = 2 * truePositives + falsePositives + falseNegatives;
    return denominator > 0 ? (float) (2 * truePositives) / (float) denominator : 1.0f;
}
} // namespace autosetup
