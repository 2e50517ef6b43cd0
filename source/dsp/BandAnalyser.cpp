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
template <int W>
__attribute__ ((always_inline)) inline void run (const bandlanes::Arrays& arrays, const float* x, int n, float* out) noexcept
{
    bandlanes::Lanes<W, BandAnalyser::numBands> lanes (arrays);
    for (int i = 0; i < n; ++i)
        lanes.step (x[i], out + (std::size_t) i * (std::size_t) BandAnalyser::numBands);
    lanes.keep();
}

void runPortable (const bandlanes::Arrays& arrays, const float* x, int n, float* out) noexcept
{
    run<2> (arrays, x, n, out);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx2"))) void runAvx2 (const bandlanes::Arrays& arrays, const float* x, int n, float* out) noexcept
{
    run<4> (arrays, x, n, out);
}
#endif
} // namespace

bandlanes::Arrays BandAnalyser::lanes() noexcept
{
    return { b0.data(), b1.data(), b2.data(), a1.data(), a2.data(), z1.data(), z2.data() };
}

void BandAnalyser::advance (const float* x, int n, float* out) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    if (machine::hasAvx2)
        return runAvx2 (lanes(), x, n, out);
#endif
    runPortable (lanes(), x, n, out);
}

void BandAnalyser::advancePortableForTesting (const float* x, int n, float* out) noexcept
{
    runPortable (lanes(), x, n, out);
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
