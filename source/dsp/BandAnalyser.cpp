#include "dsp/BandAnalyser.h"

#include "dsp/MachineFeatures.h"
#include <algorithm>
#include <cmath>
#include <cstring>

double BandAnalyser::centreFrequency (int band, double sampleRate) noexcept
{
    const double f = lowestCentre * std::pow (highestCentre / lowestCentre, (double) band / (double) (numBands - 1));
    return std::clamp (f, 1.0, std::max (1.0, 0.45 * sampleRate));
}

namespace
{
// Bands go through the vector code four at a time (two at a time on the
// portable code, in the same pairs), and every band of a four starts where
// the longest-ringing of them must: on the vector its lanes run anyway, and
// the code of either width then does the same arithmetic on the same samples.
constexpr int bandsPerGroup = 4;
static_assert (BandAnalyser::numBands % bandsPerGroup == 0);

int warmUpFor (double a2, double timeConstants) noexcept
{
    // The section's poles have radius √a2: its memory shrinks by that factor
    // a sample, by e after one time constant.
    if (! (a2 > 0.0 && a2 < 1.0))
        return 0;
    const double perSample = -0.5 * std::log (a2);
    return (int) std::min (std::ceil (timeConstants / perSample), 1.0e8);
}
} // namespace

void BandAnalyser::prepare (double sampleRate, double windowSeconds, double timeConstants)
{
    for (int k = 0; k < numBands; ++k)
    {
        const auto i = (size_t) k;
        Biquad section;
        designBiquad (section, sampleRate, centreFrequency (k, sampleRate), bandQ, BiquadType::BandPass);
        b0[i] = section.b0;
        b1[i] = section.b1;
        b2[i] = section.b2;
        a1[i] = section.a1;
        a2[i] = section.a2;
    }
    // Each four takes the longest warm-up among its bands, and never less
    // than a four above it: near the top of a low rate a higher band can
    // ring longer than a lower one, and the groups join the run in order.
    int longer = 0;
    for (int g = numBands / bandsPerGroup - 1; g >= 0; --g)
    {
        for (int k = g * bandsPerGroup; k < (g + 1) * bandsPerGroup; ++k)
            longer = std::max (longer, warmUpFor (a2[(size_t) k], timeConstants));
        for (int k = g * bandsPerGroup; k < (g + 1) * bandsPerGroup; ++k)
            warmUp[(size_t) k] = longer;
    }

    // The longest warm-up and window, and room for the samples the pipeline
    // appends ahead of its decisions.
    const double window = std::ceil (std::max (0.0, windowSeconds) * sampleRate);
    const double needed = (double) warmUp[0] + std::min (window, 1.0e8) + 8192.0;
    size_t capacity = 1;
    while ((double) capacity < needed)
        capacity *= 2;
    if (history.size() < capacity)
        history.resize (capacity);
    std::fill (history.begin(), history.end(), 0.0f);
    historyMask = (int64_t) history.size() - 1;

    appended = runStart = 0;
    runLength = 0;
    onset = -1;
    bandEnergy.fill (0.0);
    accumulating = false;
}

void BandAnalyser::append (const float* x, int n) noexcept
{
    n = std::max (0, n);
    runStart = appended;
    runLength = n;
    const auto capacity = (int64_t) history.size();
    if (capacity == 0)
    {
        appended += n;
        return;
    }

    // Only the last `capacity` samples can be kept.
    int64_t at = appended;
    if (n > capacity)
    {
        x += n - capacity;
        at += n - capacity;
        n = (int) capacity;
    }
    const auto pos = (size_t) (at & historyMask);
    const size_t first = std::min ((size_t) n, history.size() - pos);
    std::memcpy (history.data() + pos, x, first * sizeof (float));
    std::memcpy (history.data(), x + first, ((size_t) n - first) * sizeof (float));
    appended = at + n;
}

void BandAnalyser::start (int inRun) noexcept
{
    bandEnergy.fill (0.0);
    accumulating = true;
    onset = runStart + inRun;
}

namespace
{
template <int W> struct Vectors;
template <> struct Vectors<2>
{
    typedef double D __attribute__ ((vector_size (16)));
    typedef float F __attribute__ ((vector_size (8)));
};
template <> struct Vectors<4>
{
    typedef double D __attribute__ ((vector_size (32)));
    typedef float F __attribute__ ((vector_size (16)));
};

struct Job
{
    const double *b0, *b1, *b2, *a1, *a2;
    const float* history;
    int64_t mask;
    int64_t from[BandAnalyser::numBands]; // where each band's warm-up starts
    int64_t windowStart, end;             // the window: windowStart … end
    double* energy;
};

// The bands in groups of W lanes. Each lane does what Biquad::process does;
// in the warm-up, where no output is wanted, a step is written on the states
// alone (z1' = ((b1 − a1·b0)·x + z2) − a1·z1, z2' = (b2 − a2·b0)·x − a2·z1),
// which halves the chain from one sample to the next.
template <int W>
struct Groups
{
    using D = typename Vectors<W>::D;
    using F = typename Vectors<W>::F;
    static constexpr int count = BandAnalyser::numBands / W;

    static constexpr auto n = (std::size_t) count;
    D c0[n], c1[n], c2[n], d1[n], d2[n], e1[n], e2[n];
    D s1[n] {}, s2[n] {};

    __attribute__ ((always_inline)) inline explicit Groups (const Job& job) noexcept
    {
        for (int g = 0; g < count; ++g)
        {
            std::memcpy (&c0[g], job.b0 + g * W, sizeof (D));
            std::memcpy (&c1[g], job.b1 + g * W, sizeof (D));
            std::memcpy (&c2[g], job.b2 + g * W, sizeof (D));
            std::memcpy (&d1[g], job.a1 + g * W, sizeof (D));
            std::memcpy (&d2[g], job.a2 + g * W, sizeof (D));
            e1[g] = c1[g] - d1[g] * c0[g];
            e2[g] = c2[g] - d2[g] * c0[g];
        }
    }

    // The vectors go by reference: a 256-bit vector returned by value from
    // a function compiled without AVX changes the calling convention.
    // gcc makes the shuffle one broadcast; clang lacks that builtin and is
    // only used for the fuzzing build.
    static __attribute__ ((always_inline)) inline void broadcast (float x, D& v) noexcept
    {
#if defined(__clang__)
        for (int k = 0; k < W; ++k)
            v[k] = static_cast<double> (x);
#else
        typedef long long Index __attribute__ ((vector_size (sizeof (D))));
        v = __builtin_shuffle (D { static_cast<double> (x) }, Index {});
#endif
    }

    // A warm-up step of groups 0 … active − 1.
    template <int active>
    __attribute__ ((always_inline)) inline void warmStep (float x) noexcept
    {
        D in;
        broadcast (x, in);
        warmStepOn<active> (in);
    }

    template <int active>
    __attribute__ ((always_inline)) inline void warmStepOn (const D& in) noexcept
    {
#pragma GCC unroll 8
        for (int g = 0; g < active; ++g)
        {
            const D z1 = (e1[g] * in + s2[g]) - d1[g] * s1[g];
            s2[g] = e2[g] * in - d2[g] * s1[g];
            s1[g] = z1;
        }
    }

    // A step of the window: every group, outputs rounded to single
    // precision and their squares summed in double.
    __attribute__ ((always_inline)) inline void windowStep (float x, D* energy) noexcept
    {
        D in;
        broadcast (x, in);
#pragma GCC unroll 8
        for (int g = 0; g < count; ++g)
        {
            const D o = c0[g] * in + s1[g];
            s1[g] = c1[g] * in - d1[g] * o + s2[g];
            s2[g] = c2[g] * in - d2[g] * o;
            const D y = __builtin_convertvector (__builtin_convertvector (o, F), D);
            energy[g] += y * y;
        }
    }
};

// fn (x, n) on the history's samples from … to − 1, in the stretches in
// which they lie one after another in memory.
template <typename Fn>
__attribute__ ((always_inline)) inline void forEachStretch (const Job& job, int64_t from, int64_t to, Fn&& fn) noexcept
{
    while (from < to)
    {
        const int64_t at = from & job.mask;
        const int64_t length = std::min (to - from, job.mask + 1 - at);
        fn (job.history + at, length);
        from += length;
    }
}

// fn on each of the history's samples from … to − 1.
template <typename Fn>
__attribute__ ((always_inline)) inline void forEachSample (const Job& job, int64_t from, int64_t to, Fn&& fn) noexcept
{
    forEachStretch (job, from, to, [&] (const float* x, int64_t n)
    {
        for (int64_t i = 0; i < n; ++i)
            fn (x[i]);
    });
}

// The warm-up steps of groups 0 … active − 1 over n samples in a row. Most
// of a hit's work is the lowest group's long warm-up, one vector alone, so
// its overhead counts: on the four-lane vectors four samples are widened to
// double in one conversion and each taken from it with one shuffle, and the
// loop turns once for the four. The same values reach the same arithmetic.
template <int W, int active>
__attribute__ ((always_inline)) inline void warmRun (Groups<W>& groups, const float* x, int64_t n) noexcept
{
    int64_t i = 0;
#if ! defined(__clang__)
    if constexpr (W == 4)
    {
        using D = typename Groups<W>::D;
        typedef float Floats4 __attribute__ ((vector_size (16)));
        typedef long long Index __attribute__ ((vector_size (32)));
        for (; i + 4 <= n; i += 4)
        {
            Floats4 four;
            std::memcpy (&four, x + i, sizeof (four));
            const D wide = __builtin_convertvector (four, D);
            groups.template warmStepOn<active> (__builtin_shuffle (wide, Index { 0, 0, 0, 0 }));
            groups.template warmStepOn<active> (__builtin_shuffle (wide, Index { 1, 1, 1, 1 }));
            groups.template warmStepOn<active> (__builtin_shuffle (wide, Index { 2, 2, 2, 2 }));
            groups.template warmStepOn<active> (__builtin_shuffle (wide, Index { 3, 3, 3, 3 }));
        }
    }
#endif
    for (; i < n; ++i)
        groups.template warmStep<active> (x[i]);
}

// Phase P runs groups 0 … P from where group P starts to where group P + 1
// does (the window, after the last): the groups join as their warm-ups begin.
template <int W, int P>
__attribute__ ((always_inline)) inline void warmPhases (Groups<W>& groups, const Job& job) noexcept
{
    constexpr int count = Groups<W>::count;
    const int64_t to = P + 1 < count ? job.from[(P + 1) * W] : job.windowStart;
    forEachStretch (job, job.from[P * W], to,
                    [&] (const float* x, int64_t n) { warmRun<W, P + 1> (groups, x, n); });
    if constexpr (P + 1 < count)
        warmPhases<W, P + 1> (groups, job);
}

template <int W>
__attribute__ ((always_inline)) inline void measureOn (const Job& job) noexcept
{
    Groups<W> groups (job);
    warmPhases<W, 0> (groups, job);

    typename Groups<W>::D energy[Groups<W>::n] {};
    forEachSample (job, job.windowStart, job.end + 1, [&] (float x) { groups.windowStep (x, energy); });
    std::memcpy (job.energy, energy, sizeof (energy));
}

void measurePortable (const Job& job) noexcept
{
    measureOn<2> (job);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx2"))) void measureAvx2 (const Job& job) noexcept
{
    measureOn<4> (job);
}
#endif
} // namespace

void BandAnalyser::stop (int inRun) noexcept
{
    if (! accumulating)
        return;
    accumulating = false;
    bandEnergy.fill (0.0);

    // Only what the history still holds can be run: before prepare nothing,
    // and never more than its length back.
    const int64_t oldest = std::max ((int64_t) 0, appended - (int64_t) history.size());
    Job job { b0.data(), b1.data(), b2.data(), a1.data(), a2.data(), history.data(), historyMask, {}, 0, 0,
              bandEnergy.data() };
    job.windowStart = std::max (onset + 1, oldest);
    job.end = std::min (runStart + inRun, appended - 1);
    if (job.end < job.windowStart)
        return;
    for (size_t k = 0; k < (size_t) numBands; ++k)
        job.from[k] = std::max (oldest, job.windowStart - warmUp[k]);

#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2 && ! portableOnly)
        return measureAvx2 (job);
#endif
    measurePortable (job);
}

bool BandAnalyser::measure (float profile[numBands]) const noexcept
{
    // The fourth root of the energy (the square root of an amplitude) keeps
    // quiet bands in the picture, so two drums that share their loudest band
    // still differ in the rest of their shape.
    double sum = 0.0;
    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        const double v = std::pow (std::max (0.0, bandEnergy[k]), 0.25);
        profile[k] = static_cast<float> (v);
        sum += v * v;
    }

    if (! (sum >= 1.0e-12))
        return false;

    const auto n = static_cast<float> (1.0 / std::sqrt (sum));
    for (size_t k = 0; k < (size_t) numBands; ++k)
        profile[k] = n * profile[k];
    return true;
}
