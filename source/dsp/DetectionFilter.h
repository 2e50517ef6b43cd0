#pragma once

#include "dsp/Biquad.h"

// The detector's band limit: a 24 dB/oct high-pass (two Butterworth sections)
// followed by a 24 dB/oct low-pass. Only what the detector hears goes through it.
class DetectionFilter
{
public:
    static constexpr double q1 = 0.5411961;
    static constexpr double q2 = 1.306563;

    void setSampleRate (double rate) noexcept { sampleRate = rate; }

    // Redesigns a pair only when its frequency moved (a NaN counts as moved).
    // Returns a bit mask of the redesigned pairs: 1 high-pass, 2 low-pass.
    int setDetectionCutoffs (float lowCut, float highCut) noexcept;

    // Clears the states and forgets the designed frequencies, so the next
    // setDetectionCutoffs designs all four sections.
    void reset() noexcept;

    inline float process (float input) noexcept
    {
        float y = sections[0].process (static_cast<double> (input));
        y = sections[1].process (static_cast<double> (y));
        y = sections[2].process (static_cast<double> (y));
        return sections[3].process (static_cast<double> (y));
    }

    // The same as `process` on each of n samples, in place. The four sections
    // are staggered by two samples each (section k works on sample i − 2k), so
    // within a step they do not wait for one another: the chain's latency
    // overlaps instead of adding up, and every section still sees its samples
    // in order with the same arithmetic. Being independent within a step, the
    // four sections then run as the four lanes of one vector of doubles.
    void processChunk (float* io, int n) noexcept;

    // The code processChunk can run: plain scalar sections, two 2-lane SSE2
    // vectors (every x86-64), one 4-lane AVX2 vector. Every one gives the
    // same bits; processChunk takes the fastest the machine has.
    enum class Path
    {
        plain,
        sse2,
        avx2
    };
    static bool machineSupports (Path path) noexcept;
    void processChunkOn (Path path, float* io, int n) noexcept;

    const Biquad& section (int index) const noexcept { return sections[index]; }
    float getDesignedLowCut() const noexcept { return designedLowCut; }
    float getDesignedHighCut() const noexcept { return designedHighCut; }

private:
    // The front end runs the sections in its own loop, along with the bands.
    friend class DetectionFrontEnd;

    Biquad sections[4];
    float designedLowCut = -1.0f;
    float designedHighCut = -1.0f;
    double sampleRate = 44100.0;
};
