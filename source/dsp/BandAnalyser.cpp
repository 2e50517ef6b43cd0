#include "dsp/BandAnalyser.h"

#include <algorithm>
#include <cmath>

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
