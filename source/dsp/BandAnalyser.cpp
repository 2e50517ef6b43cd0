#include "dsp/BandAnalyser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

double BandAnalyser::centreFrequency (int band, double sampleRate) noexcept
{
    const double f = lowestCentre * std::pow (highestCentre / lowestCentre, (double) band / (double) (numBands - 1));
    return std::clamp (f, 1.0, std::max (1.0, 0.45 * sampleRate));
}

void BandAnalyser::prepare (double sampleRate) noexcept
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
        z1[i] = z2[i] = 0.0;
    }
    bandEnergy.fill (0.0);
    accumulating = false;
}

namespace
{
// The twelve lanes in vectors of W doubles. Each lane does exactly the
// arithmetic of Biquad::process, in the same order and without fused
// multiply-adds, so every instruction set gives the same bits.
typedef double DoubleX2 __attribute__ ((vector_size (16)));
typedef float FloatX2 __attribute__ ((vector_size (8)));
typedef double DoubleX4 __attribute__ ((vector_size (32)));
typedef float FloatX4 __attribute__ ((vector_size (16)));

typedef long long IndexX2 __attribute__ ((vector_size (16)));
typedef long long IndexX4 __attribute__ ((vector_size (32)));

template <int W> struct Lanes;
template <> struct Lanes<2> { using Vec = DoubleX2; using Out = FloatX2; using Index = IndexX2; static constexpr int groups = 6; };
template <> struct Lanes<4> { using Vec = DoubleX4; using Out = FloatX4; using Index = IndexX4; static constexpr int groups = 3; };

// `x` in every lane, as it is (a -0 stays -0). gcc makes it one broadcast;
// clang lacks that builtin and is only used for the fuzzing build.
template <typename Vec, typename Index>
__attribute__ ((always_inline)) inline Vec broadcast (double x) noexcept
{
#if defined(__clang__)
    Vec v {};
    for (int k = 0; k < (int) (sizeof (Vec) / sizeof (double)); ++k)
        v[k] = x;
    return v;
#else
    return __builtin_shuffle (Vec { x }, Index {});
#endif
}

template <int W, typename Input>
__attribute__ ((always_inline)) inline void advanceLanes (const double* b0, const double* b1, const double* b2,
                                                          const double* a1, const double* a2, double* z1, double* z2,
                                                          Input&& input, int n, float* out) noexcept
{
    using L = Lanes<W>;
    using Vec = typename L::Vec;
    using Out = typename L::Out;
    constexpr int G = L::groups;

    Vec c0[G], c1[G], c2[G], d1[G], d2[G], s1[G], s2[G];
    for (int g = 0; g < G; ++g)
    {
        std::memcpy (&c0[g], b0 + g * W, sizeof (Vec));
        std::memcpy (&c1[g], b1 + g * W, sizeof (Vec));
        std::memcpy (&c2[g], b2 + g * W, sizeof (Vec));
        std::memcpy (&d1[g], a1 + g * W, sizeof (Vec));
        std::memcpy (&d2[g], a2 + g * W, sizeof (Vec));
        std::memcpy (&s1[g], z1 + g * W, sizeof (Vec));
        std::memcpy (&s2[g], z2 + g * W, sizeof (Vec));
    }

    for (int i = 0; i < n; ++i)
    {
        // Lane 0's sample in every lane, as it is: adding it to a zero vector
        // would cost an addition per sample and turn a -0 into +0.
        const Vec in = broadcast<Vec, typename L::Index> (static_cast<double> (input (i)));
        float* const y = out + (std::size_t) i * (std::size_t) BandAnalyser::numBands;
        for (int g = 0; g < G; ++g)
        {
            const Vec o = c0[g] * in + s1[g];
            s1[g] = c1[g] * in - d1[g] * o + s2[g];
            s2[g] = c2[g] * in - d2[g] * o;
            const Out f = __builtin_convertvector (o, Out);
            std::memcpy (y + g * W, &f, sizeof (Out));
        }
    }

    for (int g = 0; g < G; ++g)
    {
        std::memcpy (z1 + g * W, &s1[g], sizeof (Vec));
        std::memcpy (z2 + g * W, &s2[g], sizeof (Vec));
    }
}

struct Coefficients
{
    const double *b0, *b1, *b2, *a1, *a2;
    double *z1, *z2;
};

struct FromArray
{
    const float* x;
    inline float operator() (int i) const noexcept { return x[i]; }
};

template <int W, typename Input>
__attribute__ ((always_inline)) inline void run (const Coefficients& c, Input input, int n, float* out) noexcept
{
    advanceLanes<W> (c.b0, c.b1, c.b2, c.a1, c.a2, c.z1, c.z2, input, n, out);
}

template <typename Input>
void runPortable (const Coefficients& c, Input input, int n, float* out) noexcept
{
    run<2> (c, input, n, out);
}

#if defined(__x86_64__) || defined(__i386__)
template <typename Input>
__attribute__ ((target ("avx2"))) void runAvx2 (const Coefficients& c, Input input, int n, float* out) noexcept
{
    run<4> (c, input, n, out);
}

// Decided once, before the first block: the machine does not change under us.
const bool hasAvx2 = __builtin_cpu_supports ("avx2");
#else
constexpr bool hasAvx2 = false;
#endif

template <typename Input>
void runFastest (const Coefficients& c, Input input, int n, float* out) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2)
        return runAvx2 (c, input, n, out);
#endif
    runPortable (c, input, n, out);
}
} // namespace

void BandAnalyser::advance (const float* x, int n, float* out) noexcept
{
    runFastest (Coefficients { b0.data(), b1.data(), b2.data(), a1.data(), a2.data(), z1.data(), z2.data() },
                FromArray { x }, n, out);
}

void BandAnalyser::advanceFiltered (DetectionFilter& filter, float* x, int n, float* out) noexcept
{
    filter.processChunk (x, n);
    advance (x, n, out);
}

void BandAnalyser::advancePortableForTesting (const float* x, int n, float* out) noexcept
{
    runPortable (Coefficients { b0.data(), b1.data(), b2.data(), a1.data(), a2.data(), z1.data(), z2.data() },
                 FromArray { x }, n, out);
}

void BandAnalyser::start() noexcept
{
    bandEnergy.fill (0.0);
    accumulating = true;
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
