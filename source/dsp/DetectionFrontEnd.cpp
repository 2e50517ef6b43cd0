/*
 * Runs the band limit and the detector's recursions over a chunk in one loop. runOn bundles the
 * arguments into a Job, and the chosen runner builds an AfterFilter from the detector's state and
 * passes it to the staggered loop, which hands it each filtered sample. Afterwards finish stores
 * the envelopes back, so the next chunk continues from them.
 */
#include "dsp/DetectionFrontEnd.h"

#include "dsp/MachineFeatures.h"
#include "dsp/StaggeredSections.h"

#include <cmath>

namespace
{
struct Job
{
    Biquad* sections;
    OnsetDetector& detector;
    float barDecay;
    float* io;
    int n;
    const OnsetDetector::Ahead& ahead;
};

typedef float FloatX4 __attribute__ ((vector_size (16)));

// Takes each sample as it leaves the filter: the envelopes advance on it
// within the same step of the filter's loop, and the bar beside them.
struct AfterFilter
{
    float* const fastOut;
    float* const slowOut;
    float* const barOut;
    // Working copies: the detector's own fields stay unchanged until finish.
    float bar;
    const float barDecay;
    // Both envelopes side by side (fast, slow, and two idle lanes): one
    // comparison, one choice, one step for the two.
    FloatX4 envelopes;
    const FloatX4 attack, release;

    __attribute__ ((always_inline)) inline explicit AfterFilter (const Job& job) noexcept
        : fastOut (job.ahead.fast),
          slowOut (job.ahead.slow),
          barOut (job.ahead.bar),
          bar (job.detector.retriggerBar),
          barDecay (job.barDecay),
          envelopes { job.detector.fastEnv, job.detector.slowEnv, 0.0f, 0.0f },
          attack { job.detector.fastAttack, job.detector.slowAttack, 0.0f, 0.0f },
          release { job.detector.fastRelease, job.detector.slowRelease, 0.0f, 0.0f }
    {
    }

    // Needs the samples in rising order of j, since each result starts from the one before.
    __attribute__ ((always_inline)) inline void operator() (int j, float y) noexcept
    {
        // OnsetDetector::followEnvelope on both lanes, to the bit.
        const float a = std::fabs (y);
        const FloatX4 magnitude { a, a, a, a };
        // Each lane chooses for itself: with y = -0.6, a fast envelope at 0.7 releases while a
        // slow one at 0.4 attacks.
        const FloatX4 rate = magnitude > envelopes ? attack : release;
        envelopes = envelopes + (magnitude - envelopes) * rate;
        fastOut[j] = envelopes[0];
        slowOut[j] = envelopes[1];
        // Decays before storing: from a bar of 0.8 and a decay of 0.5, the first two entries are
        // 0.4 and 0.2.
        barOut[j] = bar *= barDecay;
    }
};

// Leaves the bar out, because sink.bar has decayed over the whole chunk as if no hit came. The
// detector takes its bar from the `ahead` array instead, at the last sample it has run.
__attribute__ ((always_inline)) inline void finish (const Job& job, const AfterFilter& sink) noexcept
{
    job.detector.fastEnv = sink.envelopes[0];
    job.detector.slowEnv = sink.envelopes[1];
}

void runPlain (const Job& job) noexcept
{
    AfterFilter sink (job);
    staggered::runPlain (job.sections, job.io, job.n, sink);
    finish (job, sink);
}

#if defined(__SSE2__)
void runSse2 (const Job& job) noexcept
{
    AfterFilter sink (job);
    staggered::runSse2 (job.sections, job.io, job.n, sink);
    finish (job, sink);
}

__attribute__ ((target ("avx2"))) void runAvx2 (const Job& job) noexcept
{
    AfterFilter sink (job);
    staggered::runAvx2 (job.sections, job.io, job.n, sink);
    finish (job, sink);
}
#endif
} // namespace

void DetectionFrontEnd::run (DetectionFilter& filter, OnsetDetector& detector, float barDecay, float* io, int n,
                             const OnsetDetector::Ahead& ahead) noexcept
{
    runOn (machine::hasAvx2 ? Path::avx2 : Path::sse2, filter, detector, barDecay, io, n, ahead);
}

void DetectionFrontEnd::runOn (Path path, DetectionFilter& filter, OnsetDetector& detector, float barDecay,
                               float* io, int n, const OnsetDetector::Ahead& ahead) noexcept
{
    // An empty chunk leaves filter, detector and arrays untouched.
    if (n <= 0)
        return;
    if (! DetectionFilter::machineSupports (path))
        path = Path::plain;

    const Job job { filter.sections, detector, barDecay, io, n, ahead };
    switch (path)
    {
#if defined(__SSE2__)
        case Path::avx2: runAvx2 (job); break;
        case Path::sse2: runSse2 (job); break;
#else
        case Path::avx2:
        case Path::sse2:
#endif
        case Path::plain: runPlain (job); break;
    }
}
