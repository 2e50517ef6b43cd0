#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "dsp/BlockSnapshot.h"

// Delays the original audio by the analysis window, so that it lines up with
// the notes and samples that come that much after each onset.
class AlignDelay
{
public:
    static constexpr int size = maxAlignDelay + 1;

    AlignDelay() : left ((std::size_t) size, 0.0f), right ((std::size_t) size, 0.0f) {}

    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        writePos = 0;
    }

    // The rings are written on every processed sample, so switching the delay
    // on finds the recent past already in place.
    inline void process (float inL, float inR, int delay, float& outL, float& outR) noexcept
    {
        left[(std::size_t) writePos] = inL;
        right[(std::size_t) writePos] = inR;
        const int readPos = (writePos - delay) & (size - 1);
        outL = left[(std::size_t) readPos];
        outR = right[(std::size_t) readPos];
        writePos = (writePos + 1) & (size - 1);
    }

private:
    std::vector<float> left, right;
    int writePos = 0;
};

// The latency Align Original reports: the scan, or the longer fingerprint
// window while Reject Bleed is on; 0 with Align Original off.
int alignLatencySamples (const RawParameters& p, double sampleRate) noexcept;
