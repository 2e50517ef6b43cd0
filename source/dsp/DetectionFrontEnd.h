#pragma once

#include "dsp/BandAnalyser.h"
#include "dsp/DetectionFilter.h"
#include "dsp/OnsetDetector.h"

// What the detector needs of a chunk before it decides anything: the mono
// detection samples through the band limit (in place), the twelve band
// outputs, and the detector's two envelopes on every sample. None of them
// depends on a decision, and each is a recursion that waits on its own last
// result: run one after another, their waits add up; run in one pass, the
// processor works on all three at once. Every path leaves the same bits as
// the filter, the bands and the detector's own steps one sample at a time.
class DetectionFrontEnd
{
public:
    using Path = DetectionFilter::Path;

    // Advances the filter's sections, the bands' lanes and the detector's
    // envelopes over the n samples of `io`, which are filtered in place.
    // `bandsOut` takes n × numBands band outputs (band by band for each
    // sample), not yet rounded to single precision: BandAnalyser::accumulate
    // rounds the few it needs. `envelopesOut` takes 2n values, the detector's
    // fast and slow envelope after each sample.
    static void run (DetectionFilter& filter, BandAnalyser& bands, OnsetDetector& detector, float* io, int n,
                     double* bandsOut, float* envelopesOut) noexcept;

    // The same on the code of one instruction set, so tests can hold every
    // one to the plain one; a path the machine lacks runs the plain code.
    static void runOn (Path path, DetectionFilter& filter, BandAnalyser& bands, OnsetDetector& detector, float* io,
                       int n, double* bandsOut, float* envelopesOut) noexcept;
};
