#pragma once

#include "dsp/BandAnalyser.h"

#include <array>
#include <cstddef>

// The fingerprint's bands as they ran before they were run per hit: twelve
// sections advanced on every sample from their cleared state, their rounded
// outputs squared and summed from the sample after an onset to the report,
// that one included. The reference the per-hit measurement is held to.
struct ContinuousBands
{
    std::array<Biquad, BandAnalyser::numBands> sections;
    std::array<double, BandAnalyser::numBands> energy {};
    bool accumulating = false;

    explicit ContinuousBands (double rate)
    {
        for (int k = 0; k < BandAnalyser::numBands; ++k)
            designBiquad (sections[(std::size_t) k], rate, BandAnalyser::centreFrequency (k, rate), BandAnalyser::bandQ,
                          BiquadType::BandPass);
    }

    void push (float x)
    {
        for (std::size_t k = 0; k < sections.size(); ++k)
        {
            const float y = sections[k].process (x);
            if (accumulating)
                energy[k] += (double) y * (double) y;
        }
    }

    void start()
    {
        energy.fill (0.0);
        accumulating = true;
    }

    bool measure (float profile[BandAnalyser::numBands]) const
    {
        BandAnalyser a;
        a.bandEnergy = energy;
        return a.measure (profile);
    }
};
