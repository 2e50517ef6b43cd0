#pragma once

#include "dsp/Biquad.h"

#include <array>
#include <cstdint>
#include <vector>

// The spectral shape of a hit: twelve band-pass sections spread evenly on a
// log scale from 90 Hz to 11 kHz, whose squared outputs are summed from an
// onset until the hit is reported. Audio thread only, after prepare.
//
// The bands do not run on every sample. Their result is read once per hit,
// so the analyser keeps a history of the filtered detection signal and, when
// a hit is reported, runs each band over the stretch before its onset (its
// warm-up) and then over the hit's window. A band-pass section forgets what
// came before at the rate of its pole radius: after warmUpTimeConstants time
// constants (Q / (π · f0), 7.8 ms for the 90 Hz band) what the warm-up left
// out weighs less than a millionth, so the energies match those of sections
// that had run all along, for about 15 000 band samples a hit instead of
// twelve on every sample. Within the history since prepare a warm-up takes
// what there is, from the cleared state the sections start in.
class BandAnalyser
{
public:
    static constexpr int numBands = 12;
    static constexpr double bandQ = 2.2;
    static constexpr double lowestCentre = 90.0;
    static constexpr double highestCentre = 11000.0;

    // How many of its time constants a band runs before a hit's window.
    static constexpr double warmUpTimeConstants = 14.0;
    // The longest window the pipeline measures: the longest scan followed by
    // the longest fingerprint window.
    static constexpr double longestWindowSeconds = 0.010 + 0.030;

    // Centre of band k, held inside 1 Hz … 0.45 × sampleRate like every section.
    static double centreFrequency (int band, double sampleRate) noexcept;

    // Designs the bands for the rate, sizes the history for the warm-up and
    // the window (this may allocate: not for the audio thread's blocks), and
    // clears the history, the energies and the flag. The other two arguments
    // are for tests.
    void prepare (double sampleRate, double windowSeconds = longestWindowSeconds,
                  double timeConstants = warmUpTimeConstants);

    // Appends n filtered detection samples to the history. start and stop
    // then name a sample by its index within the last appended run.
    void append (const float* x, int n) noexcept;
    void push (float x) noexcept { append (&x, 1); }

    // An onset was accepted at sample `inRun` of the last run: zero the
    // energies and start a window after it. Without an argument: at the
    // last sample appended.
    void start (int inRun) noexcept;
    void start() noexcept { start (runLength - 1); }

    // The hit is reported at sample `inRun` of the last run: the window
    // closes there, that sample included, and the energies are measured.
    void stop (int inRun) noexcept;
    void stop() noexcept { stop (runLength - 1); }

    // Turns the energies into a profile of unit length; false when the window
    // held nothing to measure (the profile is then left unnormalised).
    bool measure (float profile[numBands]) const noexcept;

    // Band k as a section, with its state cleared.
    Biquad band (int k) const noexcept
    {
        const auto i = (std::size_t) k;
        return { b0[i], b1[i], b2[i], a1[i], a2[i], 0.0, 0.0 };
    }

    // Samples band k runs before a window.
    int warmUpSamples (int k) const noexcept { return warmUp[(std::size_t) k]; }

    // Measure with the code every x86-64 runs, whatever the machine offers,
    // so tests can hold the faster code to it.
    void usePortableCodeForTesting (bool portable) noexcept { portableOnly = portable; }

    std::array<double, numBands> bandEnergy {};
    bool accumulating = false;

private:
    alignas (32) std::array<double, numBands> b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    std::array<int, numBands> warmUp {};

    std::vector<float> history; // a power of two long
    int64_t historyMask = 0;
    int64_t appended = 0;   // samples appended since prepare
    int64_t runStart = 0;   // index of the first sample of the last run
    int runLength = 0;
    int64_t onset = -1;
    bool portableOnly = false;
};
