#pragma once

#include "dsp/DetectionFilter.h"
#include "dsp/OnsetDetector.h"

// What the detector needs of a chunk before it decides anything: the mono
// detection samples through the band limit (in place) and the detector's
// recursions on every sample (its two envelopes, and its retrigger bar as
// though no hit were reported in the chunk). Each is a recursion that waits
// on its own last result: run one after the other, their waits add up; run
// in one pass, the processor works on all of them at once. Every path leaves
// the same bits as the filter and the detector's own steps one sample at a
// time. (The fingerprint's bands are not here: they run per
// hit, over the history BandAnalyser keeps.)
class DetectionFrontEnd
{
public:
    using Path = DetectionFilter::Path;

    // Advances the filter's sections and the detector's envelopes over the n
    // samples of `io`, which are filtered in place, and writes the
    // detector's recursions after each sample into `ahead` (n values each;
    // the bar from the detector's own, decaying by barDecay a sample).
    static void run (DetectionFilter& filter, OnsetDetector& detector, float barDecay, float* io, int n,
                     const OnsetDetector::Ahead& ahead) noexcept;

    // The same on the code of one instruction set, so tests can hold every
    // one to the plain one; a path the machine lacks runs the plain code.
    static void runOn (Path path, DetectionFilter& filter, OnsetDetector& detector, float barDecay, float* io,
                       int n, const OnsetDetector::Ahead& ahead) noexcept;
};
