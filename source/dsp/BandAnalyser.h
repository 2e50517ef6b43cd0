#pragma once

#include "dsp/BandLanes.h"
#include "dsp/Biquad.h"

#include <array>
#include <cstddef>

// The spectral shape of a hit: twelve band-pass sections spread evenly on a
// log scale from 90 Hz to 11 kHz, whose squared outputs are summed from an
// onset until the hit is reported. Audio thread only.
class BandAnalyser
{
public:
    static constexpr int numBands = 12;
    static constexpr double bandQ = 2.2;
    static constexpr double lowestCentre = 90.0;
    static constexpr double highestCentre = 11000.0;

    // Centre of band k, held inside 1 Hz … 0.45 × sampleRate like every section.
    static double centreFrequency (int band, double sampleRate) noexcept;

    // Designs the bands for the rate and clears states, energies and the flag.
    void prepare (double sampleRate) noexcept;

    // Advances the twelve sections over `n` filtered detection samples and
    // writes their outputs, band by band for each sample, into `out`
    // (n × numBands values). The band states always advance, so a hit that
    // starts right after a quiet spell is measured from settled filters.
    // The sections run side by side over plain arrays, which the compiler
    // turns into vector code; each lane does exactly the arithmetic of
    // Biquad::process, so the results are the same to the bit.
    void advance (const float* x, int n, float* out) noexcept;

    // The same with the code every x86-64 runs, whatever the machine offers,
    // so tests can hold the faster paths to it.
    void advancePortableForTesting (const float* x, int n, float* out) noexcept;

    // Adds one sample's band outputs to the energies while a hit is measured.
    // Outputs kept as doubles (DetectionFrontEnd) are rounded to single
    // precision here, as every band's output is.
    template <typename T>
    inline void accumulate (const T* y) noexcept
    {
        if (accumulating)
            for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
            {
                const auto v = static_cast<double> (static_cast<float> (y[k]));
                bandEnergy[k] += v * v;
            }
    }

    // `accumulate` over n samples' band outputs in a row.
    template <typename T>
    inline void accumulateRun (const T* y, int n) noexcept
    {
        if (accumulating)
            for (int i = 0; i < n; ++i)
                for (std::size_t k = 0; k < (std::size_t) numBands; ++k)
                {
                    const auto v = static_cast<double> (static_cast<float> (y[(std::size_t) i * (std::size_t) numBands + k]));
                    bandEnergy[k] += v * v;
                }
    }

    // One sample: advance and accumulate.
    inline void push (float x) noexcept
    {
        float y[numBands];
        advance (&x, 1, y);
        accumulate (y);
    }

    void start() noexcept;
    void stop() noexcept { accumulating = false; }

    // Turns the energies into a profile of unit length; false when the window
    // held nothing to measure (the profile is then left unnormalised).
    bool measure (float profile[numBands]) const noexcept;

    // Where the lanes' coefficients and states live, for code that advances
    // them along with other work.
    bandlanes::Arrays lanes() noexcept;

    // Band k's lane as a section: its coefficients and its state now.
    Biquad band (int k) const noexcept
    {
        const auto i = (std::size_t) k;
        return { b0[i], b1[i], b2[i], a1[i], a2[i], z1[i], z2[i] };
    }

    std::array<double, numBands> bandEnergy {};
    bool accumulating = false;

private:
    alignas (32) std::array<double, numBands> b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, z1 {}, z2 {};
};
